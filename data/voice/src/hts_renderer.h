// Renders words with the HTS voice at its own rate, the pitch held flat:
// after the state sequence is made, every state's log-F0 mean becomes
// ln F (deltas 0), so that every voiced frame sounds at exactly F and the
// voice keeps its own voiced/unvoiced pattern. Returns the samples, the
// phoneme spans from the state durations and the pitch marks replayed
// from the excitation's pulse counter. One renderer per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "voice_script.h"

namespace kelva::voice_data {

struct PhoneSpan {
    std::string name;
    size_t start = 0;  // samples
    size_t end = 0;
};

struct Rendering {
    unsigned rate = 0;
    std::vector<double> samples;
    std::vector<PhoneSpan> phones;
    std::vector<double> marks;  // centres of the excitation pulses, in samples
};

// The pulse centres the excitation makes from per-frame periods (rate / F0
// in samples, 0 for an unvoiced frame): a counter steps by one sample and
// fires when it reaches the period, which moves linearly from frame to
// frame while the voicing goes on and starts full (firing at once) where
// it begins. Each pulse is centred filterDelay samples later by the
// excitation's low-pass filter.
std::vector<double> ReplayPulseMarks(const std::vector<double>& framePeriods, size_t framePeriod,
                                     double filterDelay);

class HtsRenderer {
  public:
    // Loads the voice; throws std::runtime_error when it cannot.
    explicit HtsRenderer(const std::string& voicePath);
    ~HtsRenderer();
    HtsRenderer(const HtsRenderer&) = delete;
    HtsRenderer& operator=(const HtsRenderer&) = delete;

    // volumeDb lowers the level (renders peak near full scale otherwise).
    // Throws std::runtime_error when the engine refuses the labels.
    Rendering Render(const Word& word, double f0, double volumeDb);

  private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace kelva::voice_data
