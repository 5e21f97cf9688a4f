// The unit command stream of a chunk: what the unit builders write and the
// waveform stage plays, in order. Silences, recorded stretches played at a
// target length and recorded pitch periods placed at target period lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelva::synthe {

enum class UnitCommandCode : uint8_t {
    Stretch = 0x81,              // a stretch of the second class (noise)
    StretchAfterClosure = 0x82,  // a stretch of the first class (a burst)
    Period = 0x84,               // one recorded period at one target period length
    Periods = 0x88,              // one recorded period at several target period lengths
    Silence = 0xE0,
};

// Amplitudes are in 1/1024; 1024 plays the recording unchanged.
inline constexpr int kUnityAmplitude = 1024;
inline constexpr uint32_t kMaxSilenceSamples = 0xFFFF;
inline constexpr size_t kMaxPeriodsPerCommand = 256;

struct UnitCommand {
    UnitCommandCode code = UnitCommandCode::Silence;
    uint16_t amplitude = 0;
    uint32_t waveOffset = 0;  // bytes of 16-bit samples into the waveform data
    // The two halves of the recorded stretch or period; their sum is its
    // recorded length.
    uint16_t head = 0, tail = 0;
    uint32_t length = 0;            // silence, stretch target or the one target period
    std::vector<uint16_t> periods;  // Periods: the target period lengths
    // The voice unit the samples come from, -1 for none: where it changes
    // between periods the waveform stage blends one recording into the next.
    int32_t unit = -1;
    bool operator==(const UnitCommand&) const = default;

    // The samples the command lasts at the output.
    uint64_t Samples() const;
};

class UnitCommandStream {
  public:
    void Reset() {
        commands_.clear();
        unit_ = -1;
    }
    // The voice unit that the commands written from now on come from.
    void SetUnit(int32_t unit) { unit_ = unit; }
    const std::vector<UnitCommand>& Commands() const { return commands_; }
    bool Empty() const { return commands_.empty(); }
    uint64_t TotalSamples() const;

    // Each returns the samples written. Silences longer than one command
    // can hold are written as several.
    uint64_t Silence(uint64_t samples);
    uint64_t Stretch(UnitCommandCode code, uint16_t amplitude, uint32_t waveOffset,
                     uint32_t recorded, uint32_t target);
    uint64_t Period(uint16_t amplitude, uint32_t waveOffset, uint32_t recorded, uint16_t target);
    // Several target periods of one recorded period, as one or more
    // Periods commands.
    uint64_t Periods(uint16_t amplitude, uint32_t waveOffset, uint32_t recorded,
                     const std::vector<uint16_t>& targets);
    // Appends target periods to the last command when it is a Periods
    // command with room, else starts new ones of the same recording.
    uint64_t AppendPeriods(const std::vector<uint16_t>& targets);

  private:
    UnitCommand Make(UnitCommandCode code, uint16_t amplitude, uint32_t waveOffset,
                     uint32_t recorded, uint32_t length) const;

    std::vector<UnitCommand> commands_;
    int32_t unit_ = -1;
};

}  // namespace kelva::synthe
