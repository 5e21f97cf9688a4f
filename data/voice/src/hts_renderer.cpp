/*
 * Renders a word at a constant pitch with the HTS engine and returns the samples, the sample range
 * of each phoneme and the pulse positions. Render lets the engine choose the states from the
 * labels, overwrites their pitch, and only then generates parameters and speech. The pulse marks
 * aren't read from the engine but recomputed by ReplayPulseMarks from the pitch of each frame. The
 * engine keeps state between these steps, so one renderer can't serve two renderings at once.
 */
#include "hts_renderer.h"

#include <cmath>
#include <stdexcept>

#include "hts_labels.h"

extern "C" {
#include <HTS_engine.h>
}

namespace kelva::voice_data {

namespace {
constexpr size_t kLogF0Stream = 1;
// Half the 31 taps of the voice's excitation filter.
constexpr double kPulseDelay = 15;
}  // namespace

// Counts samples and sets a mark whenever a full period has passed; a period of 0 means an
// unvoiced frame. With the delay added, marks may lie past the last sample.
std::vector<double> ReplayPulseMarks(const std::vector<double>& framePeriods, size_t framePeriod,
                                     double filterDelay) {
    std::vector<double> marks;
    double current = 0, counter = 0;
    for (size_t f = 0; f < framePeriods.size(); ++f) {
        double p = framePeriods[f];
        double step = 0;
        if (current != 0 && p != 0) {
            // Between voiced frames the period glides: from 100 to 108 over 80 samples it grows by
            // 0.1 per sample.
            step = (p - current) / static_cast<double>(framePeriod);
        } else {
            current = p;
            // A full counter makes the first sample of a voiced stretch a pulse. A constant period
            // of 100 then gives pulses at 0, 99 and 199, before the delay.
            counter = p;
        }
        for (size_t j = 0; j < framePeriod; ++j) {
            if (current != 0) {
                counter += 1.0;
                if (counter >= current) {
                    marks.push_back(static_cast<double>(f * framePeriod + j) + filterDelay);
                    // Subtracting keeps the fraction left over, so periods that aren't whole
                    // numbers don't drift.
                    counter -= current;
                }
                current += step;
            }
        }
        // Drops the rounding error of the summed steps, and stops the pulses after an unvoiced
        // frame.
        current = p;
    }
    return marks;
}

struct HtsRenderer::Engine {
    HTS_Engine engine;
};

HtsRenderer::HtsRenderer(const std::string& voicePath) : engine_(std::make_unique<Engine>()) {
    HTS_Engine_initialize(&engine_->engine);
    char* voices[] = {const_cast<char*>(voicePath.c_str())};
    if (!HTS_Engine_load(&engine_->engine, voices, 1)) {
        // The destructor doesn't run when the constructor throws, so the engine has to be cleared
        // here.
        HTS_Engine_clear(&engine_->engine);
        engine_.reset();
        throw std::runtime_error("cannot load the HTS voice " + voicePath);
    }
    // A flat contour has no variance for the global-variance term to keep.
    HTS_Engine_set_gv_weight(&engine_->engine, kLogF0Stream, 0.0);
}

HtsRenderer::~HtsRenderer() {
    if (engine_) HTS_Engine_clear(&engine_->engine);
}

Rendering HtsRenderer::Render(const Word& word, double f0, double volumeDb) {
    HTS_Engine* e = &engine_->engine;
    std::vector<std::string> labels = WordLabels(word);
    std::vector<char*> lines;
    for (std::string& l : labels) lines.push_back(l.data());
    HTS_Engine_set_volume(e, volumeDb);
    // Readies the engine for the next word on every way out, including the throws below. The
    // results are copied into r before it runs.
    struct Refresh {
        HTS_Engine* e;
        ~Refresh() { HTS_Engine_refresh(e); }
    } refresh{e};
    if (!HTS_Engine_generate_state_sequence_from_strings(e, lines.data(), lines.size()))
        throw std::runtime_error("the engine refused the labels of a word");
    const size_t states = HTS_Engine_get_total_state(e);
    const double lf0 = std::log(f0);
    // The states exist only after the call above, and their means must be set before the
    // parameters are generated. Zero means for the two dynamic features keep the contour flat.
    for (size_t s = 0; s < states; ++s) {
        HTS_Engine_set_state_mean(e, kLogF0Stream, s, 0, lf0);
        HTS_Engine_set_state_mean(e, kLogF0Stream, s, 1, 0.0);
        HTS_Engine_set_state_mean(e, kLogF0Stream, s, 2, 0.0);
    }
    if (!HTS_Engine_generate_parameter_sequence(e) || !HTS_Engine_generate_sample_sequence(e))
        throw std::runtime_error("the engine could not render a word");

    Rendering r;
    r.rate = static_cast<unsigned>(HTS_Engine_get_sampling_frequency(e));
    const size_t fperiod = HTS_Engine_get_fperiod(e);
    const size_t n = HTS_Engine_get_nsamples(e);
    r.samples.resize(n);
    for (size_t i = 0; i < n; ++i) r.samples[i] = HTS_Engine_get_generated_speech(e, i);

    const size_t perPhone = HTS_Engine_get_nstate(e);
    const std::vector<std::string> names = WordPhonemes(word);
    // The loop below finds a phoneme's states by p * perPhone, which holds only if these counts
    // agree.
    if (states != perPhone * names.size())
        throw std::runtime_error("the engine's states do not match the word's phonemes");
    size_t at = 0;
    for (size_t p = 0; p < names.size(); ++p) {
        size_t frames = 0;
        for (size_t s = 0; s < perPhone; ++s)
            frames += HTS_Engine_get_state_duration(e, p * perPhone + s);
        // The end is exclusive and equals the next phoneme's start: 14 frames of 80 samples from
        // the beginning give 0 to 1120.
        r.phones.push_back({names[p], at * fperiod, (at + frames) * fperiod});
        at += frames;
    }

    const size_t frames = HTS_Engine_get_total_frame(e);
    // Periods are in samples, so 200 Hz at a rate of 48000 gives 240; frames left at 0 count as
    // unvoiced in ReplayPulseMarks.
    std::vector<double> periods(frames, 0.0);
    for (size_t f = 0; f < frames; ++f) {
        double v = HTS_Engine_get_generated_parameter(e, kLogF0Stream, f, 0);
        // Unvoiced frames hold the engine's log zero.
        if (v > -1e9) periods[f] = r.rate / std::exp(v);
    }
    r.marks = ReplayPulseMarks(periods, fperiod, kPulseDelay);
    return r;
}

}  // namespace kelva::voice_data
