/*
 * Writes mono WAV files with 16-bit linear or 8-bit mu-law samples, either in one go or piece by
 * piece. WriteWav builds the whole file in memory and hands it to ReplaceFile. WavStream is used
 * in the order Open, Append as often as needed, Finish: Open writes a header with a data size of
 * 0, Append counts the bytes, and Finish overwrites the header with the real sizes and commits the
 * file.
 */
#include "platform/wav_writer.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "platform/mapped_file.h"

namespace kelva::platform {

namespace {
constexpr uint16_t kLinearPcm = 1;
constexpr uint16_t kMuLaw = 7;
// 4 bytes of "WAVE", 8 + 16 of the fmt chunk and 8 of the data chunk's head; "RIFF" and its size
// field add 8 more to make 44.
constexpr uint32_t kHeaderAfterRiff = 36;  // "WAVE", the fmt chunk and the data chunk's head
constexpr size_t kHeaderSize = 44;

// The 44-byte header of a file of dataBytes (at most kMaxWavData) samples.
std::vector<uint8_t> Header(uint64_t dataBytes, uint32_t sampleRate, int bits) {
    using kelva::platform::AppendLe16;
    using kelva::platform::AppendLe32;
    const uint16_t blockAlign = static_cast<uint16_t>(bits / 8);
    std::vector<uint8_t> wav;
    wav.reserve(kHeaderSize);
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 1000 bytes of samples give 1036 in a file of
    // 1044.
    AppendLe32(wav, static_cast<uint32_t>(kHeaderAfterRiff + dataBytes));
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    AppendLe32(wav, 16);
    // Any width but 16 is labelled mu-law, so both callers refuse widths other than 8 and 16
    // beforehand.
    AppendLe16(wav, bits == 16 ? kLinearPcm : kMuLaw);
    AppendLe16(wav, 1);  // mono
    AppendLe32(wav, sampleRate);
    // Bytes per second: 8000 samples of 16 bits give 8000 * 2 = 16000.
    AppendLe32(wav, sampleRate * blockAlign);
    AppendLe16(wav, blockAlign);
    AppendLe16(wav, static_cast<uint16_t>(bits));
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    AppendLe32(wav, static_cast<uint32_t>(dataBytes));
    return wav;
}

}  // namespace

bool WriteWav(const std::string& path, std::span<const uint8_t> pcm, uint32_t sampleRate, int bits,
              std::string& error) {
    if (bits != 8 && bits != 16) {
        error = "unsupported sample width";
        return false;
    }
    if (pcm.size() > kMaxWavData) {
        error = "too much PCM for one WAV file";
        return false;
    }
    std::vector<uint8_t> wav = Header(pcm.size(), sampleRate, bits);
    wav.reserve(pcm.size() + kHeaderSize);
    wav.insert(wav.end(), pcm.begin(), pcm.end());
    std::error_code ec;
    std::string_view bytes(reinterpret_cast<const char*>(wav.data()), wav.size());
    if (!kelva::platform::ReplaceFile(path, bytes, ec)) {
        error = ec.message();
        return false;
    }
    return true;
}

struct WavStream::File {
    std::unique_ptr<kelva::platform::MappedFile> file;
};

WavStream::WavStream() = default;
// Defined here, where File is a complete type, because the owning pointer must be able to delete
// it.
WavStream::~WavStream() = default;

bool WavStream::Open(const std::string& path, uint32_t sampleRate, int bits, std::string& error,
                     uint64_t maxData) {
    if (bits != 8 && bits != 16) {
        error = "unsupported sample width";
        return false;
    }
    std::error_code ec;
    auto file = kelva::platform::MappedFile::CreateReplacement(path, ec);
    // This first header holds the place of the final one, which has the same 44 bytes, so samples
    // can be appended straight after it.
    const std::vector<uint8_t> header = Header(0, sampleRate, bits);
    if (!file || !file->Append(header.data(), header.size(), ec)) {
        error = ec.message();
        return false;
    }
    file_ = std::make_unique<File>(File{std::move(file)});
    rate_ = sampleRate;
    bits_ = bits;
    data_ = 0;
    maxData_ = std::min(maxData, kMaxWavData);
    return true;
}

bool WavStream::Append(std::span<const uint8_t> pcm, std::string& error) {
    if (!file_) {
        error = "no file is open";
        return false;
    }
    // data_ never exceeds maxData_, so the subtraction cannot wrap as a sum could. With a limit of
    // 100 and 90 written, 10 more bytes fit and 11 are refused.
    if (pcm.size() > maxData_ - data_) {
        error = "the audio would pass the WAV format's limit of 4 GB";
        return false;
    }
    std::error_code ec;
    if (!file_->file->Append(pcm.data(), pcm.size(), ec)) {
        error = ec.message();
        return false;
    }
    data_ += pcm.size();
    return true;
}

bool WavStream::Finish(std::string& error) {
    if (!file_) {
        error = "no file is open";
        return false;
    }
    std::error_code ec;
    const std::vector<uint8_t> header = Header(data_, rate_, bits_);
    // The header must be right before the commit puts the file in place. If either step fails,
    // file_ stays set; after success it is cleared, and Append and Finish report that no file is
    // open.
    if (!file_->file->WriteAt(0, header.data(), header.size(), ec) ||
        !file_->file->CommitReplacement(ec)) {
        error = ec.message();
        return false;
    }
    file_.reset();
    return true;
}

}  // namespace kelva::platform
