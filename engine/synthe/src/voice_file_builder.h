// Writes voice dictionary files: the one writer of the format, for test
// voices and for the voice generator. Units are added with their segments
// and samples; the builder lays out the sections, encodes the waveform and
// builds the phoneme-context index from the units. Not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "voice_file_format.h"

namespace kelva::synthe {

class VoiceFileBuilder {
  public:
    struct Part {
        voice_format::PartKind kind = voice_format::PartKind::Closure;
        uint16_t closureLength = 0;           // closure: length in samples
        std::vector<int16_t> samples;         // stretches and periods
        std::vector<uint16_t> periodLengths;  // periods: lengths summing to samples.size()
    };
    struct Segment {
        uint8_t code = voice_format::kSilence;
        uint16_t amplitude = 0;
        std::vector<Part> parts;  // 1 to 3
    };

    static Part Closure(uint16_t length);
    static Part Stretch(voice_format::PartKind kind, std::vector<int16_t> samples);
    static Part Periods(std::vector<int16_t> samples, std::vector<uint16_t> periodLengths);

    VoiceFileBuilder& SampleRate(uint32_t rate);
    VoiceFileBuilder& VoiceBits(uint8_t bits);
    // Coded encodings take the decoder's leak coefficient.
    VoiceFileBuilder& Encoding(voice_format::WaveEncoding encoding, uint16_t leak = 0);
    VoiceFileBuilder& PitchLevels(const std::array<double, voice_format::kPitchLevelCount>& hz);
    VoiceFileBuilder& CreationDate(std::string_view text);  // "Www Mmm dd hh:mm:ss yyyy"
    // The vowel amplitude model of a, i, u, e, o and N as the voice's own
    // levels: stored x 20 in a byte each, so at most 5100; 0 keeps the
    // built-in value.
    VoiceFileBuilder& AmplitudeModel(
        const std::array<double, voice_format::kAmplitudeModelPhonemes>& intercepts,
        const std::array<double, voice_format::kAmplitudeModelPhonemes>& slopes);
    // Silent samples after the last unit, so that a period stretched past
    // its recording still reads waveform.
    VoiceFileBuilder& TailPadding(uint32_t samples);

    // Adds a unit; returns its number. Throws std::invalid_argument for a
    // malformed unit and std::length_error past the format's limits.
    size_t AddUnit(const std::vector<Segment>& segments);
    size_t UnitCount() const { return units_.size(); }

    // The whole file. Throws std::length_error when the index outgrows
    // the format.
    std::vector<uint8_t> Build() const;
    // Writes the file (CP932 path) so that a crash leaves the old file or
    // the new one. Throws std::runtime_error on failure.
    void Write(const std::string& path) const;

  private:
    struct BuiltSegment {
        uint8_t code;
        uint16_t amplitude;
        uint32_t recordOffset;
    };
    struct Unit {
        std::vector<BuiltSegment> segments;
        uint32_t samples;
    };

    void AppendSamples(const std::vector<int16_t>& samples);
    std::vector<uint8_t> BuildIndex() const;

    uint32_t sampleRate_ = 16000;
    uint8_t voiceBits_ = 2;
    voice_format::WaveEncoding encoding_ = voice_format::WaveEncoding::Linear16;
    uint16_t leak_ = 0;
    std::array<uint16_t, voice_format::kPitchLevelCount> pitchLevels_{};
    std::string creationDate_ = "Thu Jan 01 00:00:00 2026";
    std::array<uint8_t, voice_format::kAmplitudeModelPhonemes> amplitudeIntercepts_{};
    std::array<uint8_t, voice_format::kAmplitudeModelPhonemes> amplitudeSlopes_{};
    uint32_t tailPadding_ = 1024;
    std::vector<Unit> units_;
    std::vector<uint8_t> segmentRecords_;
    std::vector<int16_t> wave_;         // all samples, encoded at Build()
    std::vector<uint32_t> partStarts_;  // sample index where each coded run starts
};

}  // namespace kelva::synthe
