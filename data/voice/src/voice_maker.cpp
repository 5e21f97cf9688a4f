#include "voice_maker.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

#include "hts_renderer.h"
#include "resampler.h"
#include "voice_script.h"

namespace kelva::voice_data {

using synthe::VoiceFileBuilder;
namespace vf = synthe::voice_format;

namespace {

// The five pitch levels, Hz; the middle one is the default base.
const std::array<double, vf::kPitchLevelCount> kPitchLevels = {167, 183, 200, 221, 242};

Rendering ToRate(const Rendering& r, unsigned rate) {
    Rendering out;
    out.rate = rate;
    out.samples = Resample(r.samples, r.rate, rate);
    auto map = [&](size_t t) {
        return static_cast<size_t>(std::lround(MapTime(static_cast<double>(t), r.rate, rate)));
    };
    for (const PhoneSpan& p : r.phones) out.phones.push_back({p.name, map(p.start), map(p.end)});
    for (double m : r.marks) out.marks.push_back(MapTime(m, r.rate, rate));
    return out;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

}  // namespace

VoiceFileBuilder MakeVoice(const VoiceMakerOptions& o, VoiceMakerReport& report,
                           const std::function<void(size_t, size_t)>& progress) {
    const std::vector<Word> script = DesignScript(o.tiny);
    Coverage coverage = MeasureCoverage(script);
    report.wantedTriples = coverage.wanted;
    report.coveredTriples = coverage.covered;

    std::vector<std::vector<VoiceFileBuilder::Segment>> units(script.size());
    std::vector<double> seconds(script.size()), peaks(script.size());
    std::atomic<size_t> nextWord{0}, done{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    SegmenterOptions segmenter;
    segmenter.f0 = o.f0;
    auto work = [&] {
        try {
            HtsRenderer renderer(o.htsVoice);
            for (size_t i; (i = nextWord++) < script.size();) {
                Rendering r = ToRate(renderer.Render(script[i], o.f0, o.volumeDb), o.rate);
                seconds[i] = static_cast<double>(r.samples.size()) / r.rate;
                for (double s : r.samples) peaks[i] = std::max(peaks[i], std::abs(s) / 32768.0);
                units[i] = SegmentWord(r, segmenter);
                ++done;
            }
        } catch (...) {
            std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
            nextWord = script.size();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1u, o.threads); ++t) threads.emplace_back(work);
    if (progress) {
        while (done < script.size()) {
            {
                std::lock_guard lock(failureLock);
                if (failure) break;
            }
            progress(done, script.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    for (auto& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
    if (progress) progress(script.size(), script.size());

    VoiceFileBuilder builder;
    // The recorded speaker is a woman: voice bits 1 (voice type 2), so that
    // the text's female-voice commands apply to her and the male ones not.
    builder.SampleRate(o.rate).VoiceBits(1).Encoding(vf::WaveEncoding::Linear16);
    // The base (level 3) sits a third below the recorded pitch, so that the
    // phrase and accent rises of a sentence centre on the speaker's own
    // pitch (a median near 296 Hz, as the HTS voice speaks sentences).
    builder.PitchLevels(kPitchLevels);
    builder.CreationDate("Thu Dec 17 00:00:00 2026");
    // The amplitude model centred on the voice's own vowel levels at the
    // pitch its sentences are spoken at (the recorded pitch, that far above
    // the base), with the built-in slopes: a vowel at that pitch keeps its
    // recorded level instead of being raised by the rise of the contour.
    const double aboveBase = std::log(o.f0 / kPitchLevels[2]);
    const uint8_t classes[vf::kAmplitudeModelPhonemes] = {vf::kVowelA, vf::kVowelI, vf::kVowelU,
                                                          vf::kVowelE, vf::kVowelO, vf::kMoraicN};
    std::array<std::vector<double>, vf::kAmplitudeModelPhonemes> levels;
    std::array<std::vector<double>, 2> devoicedLevels;
    for (const auto& unit : units)
        for (const auto& seg : unit) {
            for (int k = 0; k < vf::kAmplitudeModelPhonemes; ++k)
                if (seg.code == classes[k] && seg.amplitude) levels[k].push_back(seg.amplitude);
            if ((seg.code == vf::kDevoicedI || seg.code == vf::kDevoicedU) && seg.amplitude)
                devoicedLevels[seg.code - vf::kDevoicedI].push_back(seg.amplitude);
        }
    std::array<double, vf::kAmplitudeModelPhonemes> intercepts{},
        slopes = {3414.1, 1522.4, 1598.0, 2552.3, 2617.3, 1397.7};
    for (int k = 0; k < vf::kAmplitudeModelPhonemes; ++k)
        intercepts[k] = std::max(20.0, Median(levels[k]) - slopes[k] * aboveBase);
    builder.AmplitudeModel(intercepts, slopes);
    // The devoiced vowels' model is built in (a file cannot give it): their
    // recorded levels are stated on its scale, so that the median recording
    // at the sentence pitch keeps its level instead of being raised fivefold.
    const double devoicedTarget[2] = {std::clamp(100 + 800 * aboveBase, 200.0, 500.0),
                                      std::clamp(100 + 800 * aboveBase, 100.0, 400.0)};
    for (int d = 0; d < 2; ++d) {
        if (devoicedLevels[d].empty()) continue;
        const double scale = devoicedTarget[d] / Median(devoicedLevels[d]);
        for (auto& unit : units)
            for (auto& seg : unit)
                if (seg.code == vf::kDevoicedI + d && seg.amplitude)
                    seg.amplitude = static_cast<uint16_t>(
                        std::clamp(std::lround(seg.amplitude * scale), 1L, 65535L));
    }

    for (size_t i = 0; i < units.size(); ++i) {
        builder.AddUnit(units[i]);
        report.seconds += seconds[i];
        report.peak = std::max(report.peak, peaks[i]);
    }
    report.units = builder.UnitCount();
    return builder;
}

}  // namespace kelva::voice_data
