/*
 * Turns the first 256 bytes of a voice file into a VoiceHeader and throws at the first broken
 * rule. The size test has to come first, because the loads work on bare pointers and cannot check
 * bounds themselves. The marks follow, then the fields are copied, and last the section offsets
 * are tested against the file size.
 */
#include "voice_header.h"

#include <string>

#include "byte_reader.h"

namespace kelva::synthe {

using namespace voice_format;

namespace {

void Require(bool ok, const char* rule) {
    if (!ok) throw VoiceFileError(rule);
}

// The section [offset, offset + length) after the header must lie in the file.
void RequireSection(std::span<const uint8_t> file, uint32_t offset, uint64_t length,
                    const char* what) {
    // The sum is 64-bit so that a large offset cannot wrap, and the length is compared with what
    // remains instead of being added. In a 1000-byte file, offset 700 starts at 956 and leaves 44
    // bytes: length 44 passes, 45 throws.
    uint64_t start = kHeaderSize + static_cast<uint64_t>(offset);
    if (start > file.size() || length > file.size() - start)
        throw VoiceFileError(std::string(what) + " lies outside the file");
}

}  // namespace

VoiceHeader ReadVoiceHeader(std::span<const uint8_t> file) {
    Require(file.size() >= kHeaderSize, "the file is shorter than its header");
    auto u8 = [&](size_t at) { return file[at]; };
    auto u32 = [&](size_t at) { return LoadU32(file.data() + at); };

    // Checked in this order, as the format defines them.
    Require(u8(kSignatureAt) == kSignature, "bad signature");
    Require((u8(kFlagsAt) & kLittleEndianFlag) != 0, "not little-endian");
    Require(u8(kFormatLevelAt) == kFormatLevel, "bad format level");
    Require(u8(kVersionAt) >= kMinVersion, "version too old");
    Require(u8(kLayoutMark1At) == kLayoutMark1, "bad layout mark at 84");
    Require(u32(kSampleRateAt) != 0, "sample rate 0");
    Require(u8(kLayoutMark2At) == kLayoutMark2, "bad layout mark at 85");
    uint8_t encoding = u8(kEncodingAt);
    Require(encoding == 0 || encoding == 1 || encoding == 3, "unknown waveform encoding");

    VoiceHeader h;
    h.voiceBits = u8(kFlagsAt) & kVoiceBitsMask;
    h.version = u8(kVersionAt);
    h.indexOffset = u32(kIndexOffsetAt);
    h.unitListOffset = u32(kUnitListOffsetAt);
    h.unitListLength = u32(kUnitListLengthAt);
    h.amplitudeOffset = u32(kAmplitudeOffsetAt);
    h.amplitudeLength = u32(kAmplitudeLengthAt);
    h.segmentOffset = u32(kSegmentOffsetAt);
    h.segmentLength = u32(kSegmentLengthAt);
    h.waveOffset = u32(kWaveOffsetAt);
    h.sampleRate = u32(kSampleRateAt);
    h.encoding = static_cast<WaveEncoding>(encoding);
    for (int i = 0; i < kPitchLevelCount; ++i)
        h.pitchLevels[i] = LoadU16(file.data() + kPitchLevelsAt + 2 * i);
    h.leak = LoadU16(file.data() + kLeakAt);
    // Copied without a test; for coded encodings WaveDecoder's constructor checks it against the
    // waveform data.
    h.decodeBufferSize = u32(kDecodeBufferSizeAt);
    for (int i = 0; i < kAmplitudeModelPhonemes; ++i) {
        h.amplitudeIntercepts[i] = u8(kAmplitudeInterceptsAt + i);
        h.amplitudeSlopes[i] = u8(kAmplitudeSlopesAt + i);
    }

    // VoiceHeader holds no length for the index or the waveform data, so just their starts are
    // tested; a start exactly at the end of the file passes.
    RequireSection(file, h.indexOffset, 0, "context index");
    RequireSection(file, h.unitListOffset, h.unitListLength, "unit phoneme lists");
    RequireSection(file, h.amplitudeOffset, h.amplitudeLength, "unit amplitude lists");
    RequireSection(file, h.segmentOffset, h.segmentLength, "segment records");
    RequireSection(file, h.waveOffset, 0, "waveform data");
    return h;
}

}  // namespace kelva::synthe
