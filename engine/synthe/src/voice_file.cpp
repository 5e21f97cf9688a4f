/*
 * Cuts a voice file's bytes into sections at the offsets its header gives and hands each reader
 * its own span.
 */
#include "voice_file.h"

namespace kelva::synthe {

using namespace voice_format;

namespace {

std::span<const uint8_t> Section(std::span<const uint8_t> file, uint32_t offset) {
    return file.subspan(kHeaderSize + offset);  // placement checked with the header
}

uint64_t WaveBytes16(const VoiceHeader& h, std::span<const uint8_t> wave) {
    // Coded encodings hold one byte per 16-bit sample.
    return h.encoding == WaveEncoding::Linear16 ? wave.size() : 2ull * wave.size();
}

}  // namespace

// Members initialise in the order the class declares them, which must stay as it is: the other
// sections need header_, and units_ needs waveData_.
VoiceFile::VoiceFile(std::span<const uint8_t> file)
    : header_(ReadVoiceHeader(file)),
      waveData_(Section(file, header_.waveOffset)),
      units_(Section(file, header_.unitListOffset).first(header_.unitListLength),
             Section(file, header_.amplitudeOffset).first(header_.amplitudeLength),
             Section(file, header_.segmentOffset).first(header_.segmentLength),
             WaveBytes16(header_, waveData_)),
      index_(Section(file, header_.indexOffset), [this](uint32_t unit) {
          // Gives the index a unit's segment count, or -1 for a unit number past the end.
          return unit < units_.UnitCount() ? static_cast<int>(units_.SegmentCount(unit)) : -1;
      }) {}

}  // namespace kelva::synthe
