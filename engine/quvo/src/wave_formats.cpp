/*
 * Turns the fixed-size header at the front of a voice file into a QUVO_WAVEDICINFO, and translates
 * between wave formats and single capability bits. ReadVoiceHeader loads the bytes and
 * ParseVoiceHeader decodes them; GetWaveOutCaps passes the resulting format to CapabilityOf to get
 * a bit. CheckFormat takes the opposite way, expanding that bit with MakeWaveFormat and comparing
 * the result with the caller's format. Both directions use the one capability table, so a rate
 * added there serves both.
 */
#include "wave_formats.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "file_stream.h"
#include "last_error.h"

namespace kelva::quvo {

namespace {

// Equal in value to the flag below but tested differently: byte 0 must be exactly this, while byte
// 1 is only masked.
constexpr uint8_t kSignature = 0x80;
constexpr uint8_t kLittleEndianFlag = 0x80;
constexpr size_t kRateAt = 48;
constexpr size_t kDateAt = 52;
// 24 characters and the terminating zero.
constexpr size_t kDateSize = 25;
constexpr size_t kPitchLevelsAt = 88;
// A stored 6400 becomes 100; the fraction of a Hz is dropped.
constexpr int kPitchLevelShift = 6;  // stored as Hz x 64
constexpr DWORD kInfoSize = 128;

// One sampling rate with its four formats; 22050 Hz, 16-bit, mono is flags[1][0] = 0x40. Each flag
// is a single bit found once in the table, which lets MakeWaveFormat search by flag alone.
struct CapabilityRow {
    uint32_t rate;
    uint32_t flags[2][2];  // [16-bit][stereo]
};
// In the order the lookup goes through the rates.
constexpr CapabilityRow kCapabilities[] = {
    {11025, {{0x1, 0x2}, {0x4, 0x8}}},
    {22050, {{0x10, 0x20}, {0x40, 0x80}}},
    {44100, {{0x100, 0x200}, {0x400, 0x800}}},
    {8000, {{0x1000000, 0x2000000}, {0x4000000, 0x8000000}}},
    {16000, {{0x10000000, 0x20000000}, {0x40000000, 0x80000000}}},
};

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads the decimal digits of text[at, at + n) into value.
bool Digits(std::string_view text, size_t at, size_t n, WORD& value) {
    value = 0;
    // The caller keeps at + n within the text, as indexing is unchecked. Four digits at most are
    // asked for, so the value fits a WORD.
    for (size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = static_cast<WORD>(value * 10 + (text[i] - '0'));
    }
    return true;
}

// The match is exact, including case, and index is left alone when no name fits.
template <size_t N>
bool NameIndex(const char* const (&names)[N], std::string_view name, WORD& index) {
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i]) {
            index = static_cast<WORD>(i);
            return true;
        }
    }
    return false;
}

// "Www Mmm dd hh:mm:ss yyyy" and a terminating zero.
bool ParseCreationDate(const uint8_t* bytes, SYSTEMTIME& date) {
    // The view has a fixed length of 25, so every index below is in range whatever the bytes hold.
    // "Tue Mar 05 14:07:09 2002" gives day of week 2, month 3 and day 5; a day padded with a space
    // is refused.
    std::string_view text(reinterpret_cast<const char*>(bytes), kDateSize);
    date = SYSTEMTIME{};
    WORD month = 0;
    if (!NameIndex(kDayNames, text.substr(0, 3), date.wDayOfWeek) ||
        !NameIndex(kMonthNames, text.substr(4, 3), month))
        return false;
    // SYSTEMTIME counts months from 1, the name table from 0.
    date.wMonth = static_cast<WORD>(month + 1);
    if (text[3] != ' ' || text[7] != ' ' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        text[19] != ' ' || text[24] != '\0')
        return false;
    return Digits(text, 8, 2, date.wDay) && Digits(text, 11, 2, date.wHour) &&
           Digits(text, 14, 2, date.wMinute) && Digits(text, 17, 2, date.wSecond) &&
           Digits(text, 20, 4, date.wYear);
}

// The top byte is cast before its shift because a promoted int would run into the sign bit from
// 0x80 up. Bytes 40 1F 00 00 read as 8000 in little-endian order.
uint32_t Read32(const uint8_t* p, bool littleEndian) {
    if (littleEndian) return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

uint16_t Read16(const uint8_t* p, bool littleEndian) {
    return static_cast<uint16_t>(littleEndian ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
}

}  // namespace

bool ReadVoiceHeader(const char* path, QUVO_WAVEDICINFO& info, PitchLevels* pitchLevels,
                     bool* littleEndian) {
    if (!path) return Fail(QUVO_ERR_ARGUMENT);
    FileStream file;
    if (!file.open(path, kStreamRead | kStreamShareRead)) return Fail(QUVO_ERR_WAVEDIC_OPEN);
    uint64_t size = 0;
    if (!file.size(size)) return Fail(QUVO_ERR_SYSTEM);
    // A file too short for a header counts as a bad header, whereas a failed or short read below
    // counts as a system error.
    if (size < kVoiceHeaderSize) return Fail(QUVO_ERR_WAVEDIC_HEADER);
    uint8_t header[kVoiceHeaderSize];
    size_t got = 0;
    if (!file.read(header, kVoiceHeaderSize, &got) || got != kVoiceHeaderSize)
        return Fail(QUVO_ERR_SYSTEM);
    return ParseVoiceHeader(header, info, pitchLevels, littleEndian);
}

bool ParseVoiceHeader(std::span<const uint8_t> header, QUVO_WAVEDICINFO& info,
                      PitchLevels* pitchLevels, bool* littleEndian) {
    // The size is tested first, so an empty span never reaches header[0].
    if (header.size() < kVoiceHeaderSize || header[0] != kSignature)
        return Fail(QUVO_ERR_WAVEDIC_HEADER);
    const uint8_t flags = header[1];
    const bool little = (flags & kLittleEndianFlag) != 0;
    // Filled locally and copied out at the end: a refused header leaves the caller's info, pitch
    // levels and byte order untouched.
    QUVO_WAVEDICINFO out{};
    out.size = kInfoSize;
    // Swaps the two lowest bits: flags 0x81 gives 2, and 0x82 gives 1.
    out.voiceFlags = ((flags >> 1) & 1u) | ((flags & 1u) << 1);
    // Byte 3 goes to the high word and byte 2 to the low word, the halves DescribeVoice prints
    // after V and L.
    out.version = static_cast<DWORD>(header[3]) << 16 | header[2];
    if (!ParseCreationDate(header.data() + kDateAt, out.created))
        return Fail(QUVO_ERR_WAVEDIC_HEADER);
    const uint32_t rate = Read32(header.data() + kRateAt, little);
    // Only the rate comes from the header; the rest is fixed as 16-bit mono PCM, 2 bytes a sample,
    // so 22050 Hz means 44100 bytes a second.
    out.format.wFormatTag = WAVE_FORMAT_PCM;
    out.format.nChannels = 1;
    out.format.nSamplesPerSec = rate;
    out.format.nAvgBytesPerSec = rate * 2;
    out.format.nBlockAlign = 2;
    out.format.wBitsPerSample = 16;
    out.format.cbSize = 0;
    if (pitchLevels) {
        for (size_t i = 0; i < pitchLevels->size(); ++i)
            (*pitchLevels)[i] = static_cast<uint16_t>(
                Read16(header.data() + kPitchLevelsAt + 2 * i, little) >> kPitchLevelShift);
    }
    if (littleEndian) *littleEndian = little;
    info = out;
    return true;
}

bool MakeWaveFormat(int tag, uint32_t capability, WAVEFORMATEX& format) {
    if (tag != WAVE_FORMAT_PCM && tag != WAVE_FORMAT_MULAW) return Fail(QUVO_ERR_ARGUMENT);
    for (const auto& row : kCapabilities) {
        for (int wide = 0; wide < 2; ++wide) {
            for (int stereo = 0; stereo < 2; ++stereo) {
                // Compared for equality, not masked, so a capability with several bits set matches
                // no row and fails.
                if (row.flags[wide][stereo] != capability) continue;
                format = WAVEFORMATEX{};
                format.wFormatTag = static_cast<WORD>(tag);
                format.nChannels = static_cast<WORD>(stereo + 1);
                format.nSamplesPerSec = row.rate;
                format.wBitsPerSample = static_cast<WORD>(wide ? 16 : 8);
                // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes a block, hence 88200 bytes a second
                // at 22050 Hz.
                format.nBlockAlign =
                    static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
                format.nAvgBytesPerSec = row.rate * format.nBlockAlign;
                format.cbSize = 0;
                return true;
            }
        }
    }
    return Fail(QUVO_ERR_ARGUMENT);
}

bool CapabilityOf(int tag, uint32_t rate, unsigned bits, unsigned channels, uint32_t& capability) {
    int wide;
    if (bits == 8) {
        wide = 0;
    } else if (bits == 16 && tag == WAVE_FORMAT_PCM) {
        wide = 1;
    } else if (bits == 16 && tag == WAVE_FORMAT_MULAW) {
        wide = 0;  // mu-law carries 16-bit samples in 8 bits
    } else {
        return Fail(QUVO_ERR_WAVE_FORMAT);
    }
    if (channels != 1 && channels != 2) return Fail(QUVO_ERR_WAVE_FORMAT);
    for (const auto& row : kCapabilities) {
        if (row.rate == rate) {
            // channels is 1 or 2 by now, so the column is 0 or 1. A 16-bit mono voice at 11025 Hz
            // yields 0x4 for PCM and 0x1 for mu-law.
            capability = row.flags[wide][channels - 1];
            return true;
        }
    }
    return Fail(QUVO_ERR_WAVE_FORMAT);
}

bool GetWaveOutCaps(const char* path, int tag, int& voiceFlags, uint32_t& capability) {
    QUVO_WAVEDICINFO info;
    // Both outputs are set only on success; the error is the one left by the step that failed.
    if (!ReadVoiceHeader(path, info, nullptr)) return false;
    if (!CapabilityOf(tag, info.format.nSamplesPerSec, info.format.wBitsPerSample,
                      info.format.nChannels, capability))
        return false;
    voiceFlags = static_cast<int>(info.voiceFlags);
    return true;
}

bool CheckFormat(const char* path, const WAVEFORMATEX* format) {
    if (!path || !format) return Fail(QUVO_ERR_ARGUMENT);
    int voiceFlags = 0;
    uint32_t capability = 0;
    if (!GetWaveOutCaps(path, format->wFormatTag, voiceFlags, capability)) return false;
    // The loop ends when the shift pushes the bit out of the 32-bit word and leaves 0.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (!(capability & bit)) continue;
        WAVEFORMATEX candidate;
        if (!MakeWaveFormat(format->wFormatTag, bit, candidate)) continue;
        // The whole structure must match, derived fields included: a correct rate with a wrong
        // nBlockAlign or nAvgBytesPerSec is refused, as is a cbSize other than 0.
        if (candidate.cbSize == format->cbSize &&
            std::memcmp(&candidate, format, sizeof(WAVEFORMATEX)) == 0)
            return true;
    }
    return Fail(QUVO_ERR_WAVE_FORMAT);
}

std::string DescribeVoice(const QUVO_WAVEDICINFO& info) {
    const WAVEFORMATEX& f = info.format;
    // A format without channels would otherwise divide by zero below.
    const unsigned channels = f.nChannels ? f.nChannels : 1;
    const SYSTEMTIME& d = info.created;
    char text[96];
    // Yields, for example, "QUVOWAVEDIC(128):22050Hz 16Bit V03L01 2002.03.05 14:07:09"; snprintf
    // would cut a longer text to fit the buffer.
    std::snprintf(
        text, sizeof text, "QUVOWAVEDIC(%d):%uHz %uBit V%02uL%02u %04u.%02u.%02u %02u:%02u:%02u",
        static_cast<int>(kInfoSize), static_cast<unsigned>(f.nSamplesPerSec),
        f.wBitsPerSample / channels, static_cast<unsigned>(info.version >> 16),
        static_cast<unsigned>(info.version & 0xFFFF), unsigned{d.wYear}, unsigned{d.wMonth},
        unsigned{d.wDay}, unsigned{d.wHour}, unsigned{d.wMinute}, unsigned{d.wSecond});
    return text;
}

}  // namespace kelva::quvo
