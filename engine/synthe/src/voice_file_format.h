// The layout of a voice dictionary file: one recorded voice, its
// phoneme-context index, its units and their waveform data. All numbers
// are little-endian; section offsets count from the end of the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace kelva::synthe {

// Raised while reading a voice file that breaks the format; the text says
// which rule. Callers turn it into the voice-file error.
class VoiceFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace voice_format {

inline constexpr size_t kHeaderSize = 256;

// Header fields by byte offset.
inline constexpr size_t kSignatureAt = 0;
inline constexpr size_t kFlagsAt = 1;
inline constexpr size_t kFormatLevelAt = 2;
inline constexpr size_t kVersionAt = 3;
inline constexpr size_t kIndexOffsetAt = 8;
inline constexpr size_t kUnitListOffsetAt = 16;
inline constexpr size_t kUnitListLengthAt = 20;
inline constexpr size_t kAmplitudeOffsetAt = 24;
inline constexpr size_t kAmplitudeLengthAt = 28;
inline constexpr size_t kSegmentOffsetAt = 32;
inline constexpr size_t kSegmentLengthAt = 36;
inline constexpr size_t kWaveOffsetAt = 40;
inline constexpr size_t kSampleRateAt = 48;
inline constexpr size_t kCreationDateAt = 52;
inline constexpr size_t kCreationDateSize = 25;
inline constexpr size_t kLayoutMark1At = 84;
inline constexpr size_t kLayoutMark2At = 85;
inline constexpr size_t kEncodingAt = 86;
inline constexpr size_t kPitchLevelsAt = 88;
inline constexpr size_t kLeakAt = 98;
inline constexpr size_t kDecodeBufferSizeAt = 100;
inline constexpr size_t kAmplitudeInterceptsAt = 104;
inline constexpr size_t kAmplitudeSlopesAt = 110;

inline constexpr uint8_t kSignature = 0x80;
inline constexpr uint8_t kLittleEndianFlag = 0x80;
inline constexpr uint8_t kVoiceBitsMask = 0x03;
inline constexpr uint8_t kFormatLevel = 3;
inline constexpr uint8_t kMinVersion = 2;
inline constexpr uint8_t kLayoutMark1 = 2;
inline constexpr uint8_t kLayoutMark2 = 5;
inline constexpr int kPitchLevelCount = 5;
inline constexpr int kAmplitudeModelPhonemes = 6;  // a, i, u, e, o, N
inline constexpr double kPitchLevelScale = 64.0;   // stored as F0 in Hz x 64

enum class WaveEncoding : uint8_t {
    Linear16 = 0,        // signed 16-bit samples
    MuLaw = 1,           // one mu-law code per sample, then the leak filter
    MuLawReordered = 3,  // as MuLaw with the code bits in reverse order
};

// Phoneme codes: the columns of the context index and the phonemes of
// the unit lists.
inline constexpr uint8_t kSilence = 54;
inline constexpr uint8_t kVowelA = 55;
inline constexpr uint8_t kVowelI = 56;
inline constexpr uint8_t kVowelU = 57;
inline constexpr uint8_t kVowelE = 58;
inline constexpr uint8_t kVowelO = 59;
inline constexpr uint8_t kDevoicedI = 60;
inline constexpr uint8_t kDevoicedU = 61;
inline constexpr uint8_t kMoraicN = 62;
inline constexpr uint8_t kGeminateQ = 63;
inline constexpr uint8_t kFirstConsonant = 64;  // r
inline constexpr uint8_t kConsonantN = 68;
inline constexpr uint8_t kConsonantM = 70;
inline constexpr uint8_t kConsonantT = 85;
inline constexpr uint8_t kConsonantS = 88;
inline constexpr uint8_t kConsonantK = 92;
inline constexpr uint8_t kLastConsonant = 93;  // p
inline constexpr uint8_t kEndOfText = 94;
inline constexpr uint8_t kFirstCode = kSilence;
inline constexpr int kCodeCount = 41;        // 54 to 94
inline constexpr int kConsonantCount = 30;   // 64 to 93
inline constexpr int kFirstLevelRowsA = 10;  // silence and the vowel classes, 54 to 63
inline constexpr int kColumnsB = 7;          // a, i, u, e, o, devoiced i, devoiced u

constexpr bool IsPhonemeCode(int code) {
    return code >= kSilence && code <= kEndOfText;
}
constexpr bool IsConsonant(int code) {
    return code >= kFirstConsonant && code <= kLastConsonant;
}

// Context index entries: the top two bits are the kind, the low 14 bits a
// list number (leaf) or a row (descent).
inline constexpr uint16_t kEntryKindMask = 0xC000;
inline constexpr uint16_t kEntryValueMask = 0x3FFF;
inline constexpr uint16_t kEntryEmpty = 0x0000;
inline constexpr uint16_t kEntryLeaf = 0x4000;
inline constexpr uint16_t kEntryDescendA = 0x8000;
inline constexpr uint16_t kEntryDescendB = 0xC000;

// Stored cumulative list ends past the wrap list are the true end less this.
inline constexpr uint32_t kListEndWrap = 65500;

inline constexpr size_t kMaxUnits = 1024;

// A unit's segment word: phoneme code - 54 in bits 26-31, the byte offset
// of the segment's first part within the segment records in bits 0-25.
inline constexpr int kSegmentCodeShift = 26;
inline constexpr uint32_t kSegmentOffsetMask = (1u << 26) - 1;

// A part's head: bit 31 another part follows, bits 29-30 the kind, bits
// 0-28 the waveform offset (kind 0: bits 0-15 the length).
inline constexpr uint32_t kPartMoreFlag = 1u << 31;
inline constexpr int kPartKindShift = 29;
inline constexpr uint32_t kPartOffsetMask = (1u << 29) - 1;
inline constexpr uint32_t kPartClosureLengthMask = 0xFFFF;
inline constexpr int kMaxPartsPerSegment = 3;  // what the segment descriptor can hold

enum class PartKind : uint8_t {
    Closure = 0,   // no samples, a length only
    Stretch1 = 1,  // a stretch of samples
    Stretch2 = 2,  // a stretch of samples of the second class
    Periods = 3,   // consecutive pitch periods
};

}  // namespace voice_format
}  // namespace kelva::synthe
