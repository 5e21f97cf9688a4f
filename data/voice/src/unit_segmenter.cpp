/*
 * Cuts a rendering into voice-file segments, one per phoneme span and in the same order. Silences
 * and closures keep only a length, a voiceless stop is split where its burst begins, and other
 * phonemes are divided by the pulse marks into voiced and unvoiced runs that become parts. Samples
 * stay doubles until a part is made, then are rounded to 16 bits, and the amplitude is the RMS of
 * those. Samples, spans and marks must share one rate, and the options' f0 must match the marks.
 */
#include "unit_segmenter.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include "voice_script.h"

namespace kelva::voice_data {

using synthe::VoiceFileBuilder;
using synthe::voice_format::PartKind;

namespace {

// Positions count from the start of the rendering, end excluded; in a voiced run the periods add
// up to end - start.
struct Run {
    bool voiced;
    size_t start, end;              // samples
    std::vector<uint16_t> periods;  // voiced runs
};

bool IsVoicelessStop(const std::string& p) {
    static const std::set<std::string> stops = {"k", "t", "p", "ky", "py", "ch", "ts"};
    return stops.count(p) > 0;
}

// Phonemes that units should be able to hand over inside: the unit planner
// joins two recordings of a phoneme only when both are periods alone or
// both are noise with at most one periods part.
bool IsPeriodic(const std::string& p) {
    static const std::set<std::string> periodic = {"a",  "i",  "u", "e", "o",  "N", "r",
                                                   "ry", "w",  "y", "n", "ny", "m", "my",
                                                   "b",  "by", "d", "g", "gy"};
    return periodic.count(p) > 0;
}

double Rms(const std::vector<int16_t>& s) {
    double sum = 0;
    for (int16_t v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / s.size());
}

// A closure of no samples becomes 1, and one too long for 16 bits becomes 65535.
uint16_t ClosureLength(size_t n) {
    return static_cast<uint16_t>(std::clamp<size_t>(n, 1, 65535));
}

// Voiced runs from the marks, and the unvoiced stretches between them.
std::vector<Run> Runs(const Rendering& w, size_t s, size_t e, const SegmenterOptions& o,
                      size_t maxRuns) {
    const double lead = o.periodLead * w.rate;
    const double expected = w.rate / o.f0;
    std::vector<double> starts;
    for (double m : w.marks) {
        double q = m - lead;
        if (q >= static_cast<double>(s) && q <= static_cast<double>(e)) starts.push_back(q);
    }
    std::vector<Run> voiced;
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        double gap = starts[k + 1] - starts[k];
        // At 22050 Hz and the default f0 a period is about 74.4 samples and the limit 119, so one
        // missing pulse (a gap near 149) ends the run.
        if (gap > 1.6 * expected) continue;
        size_t a = static_cast<size_t>(std::lround(starts[k]));
        size_t b = static_cast<size_t>(std::lround(starts[k + 1]));
        if (b <= a) continue;
        // Both borders are rounded from the same marks, so neighbouring periods meet exactly and
        // this equality can join them.
        if (!voiced.empty() && voiced.back().end == a) {
            voiced.back().end = b;
            voiced.back().periods.push_back(static_cast<uint16_t>(b - a));
        } else {
            voiced.push_back({true, a, b, {static_cast<uint16_t>(b - a)}});
        }
    }
    // A lone period is no voiced stretch.
    std::erase_if(voiced, [](const Run& r) { return r.periods.size() < 2; });
    std::vector<Run> runs;
    size_t at = s;
    const size_t minNoise = static_cast<size_t>(o.minNoise * w.rate);
    for (const Run& v : voiced) {
        // At 22050 Hz minNoise is 66 samples; a shorter stretch is dropped, not merged, so the
        // runs may cover less than the span.
        if (v.start > at + minNoise) runs.push_back({false, at, v.start, {}});
        runs.push_back(v);
        at = v.end;
    }
    if (e > at + minNoise) runs.push_back({false, at, e, {}});
    // A builder plays at most three parts, and never noise on both sides of
    // periods: the shorter end goes.
    auto tooMany = [&] {
        return runs.size() > maxRuns || (runs.size() == 3 && !runs[0].voiced && !runs[2].voiced);
    };
    while (tooMany()) {
        auto len = [](const Run& r) { return r.end - r.start; };
        // Only the ends are removed, so what stays keeps its order; on a tie the front goes.
        if (len(runs.front()) <= len(runs.back()))
            runs.erase(runs.begin());
        else
            runs.pop_back();
    }
    return runs;
}

// Where the burst of a stop begins: the energy rises again after the
// quietest millisecond of the closure.
size_t BurstStart(const Rendering& w, size_t s, size_t e, const SegmenterOptions& o) {
    const size_t win = std::max<size_t>(1, w.rate / 1000);
    std::vector<double> energy;
    for (size_t a = s; a + win <= e; a += win) {
        double sum = 0;
        for (size_t i = a; i < a + win; ++i) sum += w.samples[i] * w.samples[i];
        energy.push_back(sum / win);
    }
    const size_t minBurst = static_cast<size_t>(o.minBurst * w.rate);
    // The latest start that still leaves minBurst, 110 samples at 22050 Hz; a shorter span falls
    // back to its own start.
    size_t latest = e > s + minBurst ? e - minBurst : s;
    if (energy.empty()) return latest;
    // The last fifth of the windows is not searched, so a fading tail is not taken for the
    // closure; with fewer than five windows all are searched.
    size_t quiet =
        std::min_element(energy.begin(), energy.end() - energy.size() / 5) - energy.begin();
    double loud = *std::max_element(energy.begin() + quiet, energy.end());
    // Stops at 5% of the peak energy, about 13 dB below it. The peak lies at or after the quietest
    // window, so the scan ends inside the vector, even when all is zero.
    size_t k = quiet;
    while (k < energy.size() && energy[k] < 0.05 * loud) ++k;
    size_t b = s + k * win;
    // At least one sample is left to the closure; raising the upper bound to s + 1 keeps the
    // clamp's bounds in order for very short spans.
    return std::clamp(b, s + 1, std::max(latest, s + 1));
}

}  // namespace

std::vector<int16_t> ToPcm16(const std::vector<double>& samples, size_t start, size_t end) {
    std::vector<int16_t> out;
    end = std::min(end, samples.size());
    for (size_t i = start; i < end; ++i)
        out.push_back(static_cast<int16_t>(std::clamp(std::lround(samples[i]), -32768L, 32767L)));
    return out;
}

std::vector<VoiceFileBuilder::Segment> SegmentWord(const Rendering& w, const SegmenterOptions& o) {
    std::vector<VoiceFileBuilder::Segment> out;
    for (size_t i = 0; i < w.phones.size(); ++i) {
        const PhoneSpan& ph = w.phones[i];
        const Phone* phone = FindPhone(ph.name);
        if (!phone) throw std::invalid_argument("no voice code for the phoneme " + ph.name);
        // Both ends get the same cap, so a span with start <= end keeps s <= e and the unsigned e
        // - s cannot wrap.
        const size_t s = std::min(ph.start, w.samples.size());
        const size_t e = std::min(ph.end, w.samples.size());
        const std::string next = i + 1 < w.phones.size() ? w.phones[i + 1].name : "sil";
        VoiceFileBuilder::Segment seg;
        seg.code = phone->code;
        // A Q before another consonant, such as s, goes on to the runs below and can become noise.
        if (ph.name == "sil" || (ph.name == "cl" && IsVoicelessStop(next))) {
            size_t len = ph.name == "sil" ? std::min<size_t>(e - s, o.maxSilence * w.rate) : e - s;
            seg.parts.push_back(VoiceFileBuilder::Closure(ClosureLength(len)));
            out.push_back(std::move(seg));
            continue;
        }
        if (IsVoicelessStop(ph.name)) {
            size_t b = BurstStart(w, s, e, o);
            auto burst = ToPcm16(w.samples, b, e);
            // Measured on the burst alone, since the quiet closure would pull the level down.
            seg.amplitude = static_cast<uint16_t>(std::min(65535.0, Rms(burst)));
            seg.parts.push_back(VoiceFileBuilder::Closure(ClosureLength(b - s)));
            seg.parts.push_back(VoiceFileBuilder::Stretch(PartKind::Stretch1, std::move(burst)));
            out.push_back(std::move(seg));
            continue;
        }
        // Periodic phonemes keep their longest voiced stretch alone; the
        // others at most noise and one periods part.
        std::vector<Run> runs = Runs(w, s, e, o, 2);
        if (IsPeriodic(ph.name)) {
            const Run* longest = nullptr;
            for (const Run& r : runs)
                if (r.voiced && (!longest || r.end - r.start > longest->end - longest->start))
                    longest = &r;
            // The braces copy the run before the assignment replaces the vector that longest
            // points into.
            if (longest) runs = {*longest};
        }
        std::vector<int16_t> voicedSamples, allSamples;
        for (const Run& r : runs) {
            auto pcm = ToPcm16(w.samples, r.start, r.end);
            allSamples.insert(allSamples.end(), pcm.begin(), pcm.end());
            if (r.voiced) {
                // Must come before the move on the next line, which gives the samples away.
                voicedSamples.insert(voicedSamples.end(), pcm.begin(), pcm.end());
                seg.parts.push_back(VoiceFileBuilder::Periods(std::move(pcm), r.periods));
            } else {
                seg.parts.push_back(VoiceFileBuilder::Stretch(PartKind::Stretch2, std::move(pcm)));
            }
        }
        // With no run left the span becomes a closure and its amplitude 0, which MakeVoice leaves
        // out of its level medians.
        if (seg.parts.empty()) seg.parts.push_back(VoiceFileBuilder::Closure(ClosureLength(e - s)));
        // Voiced samples alone set the level when there are some, so noise beside a vowel does not
        // shift it.
        double level = Rms(voicedSamples.empty() ? allSamples : voicedSamples);
        seg.amplitude = static_cast<uint16_t>(std::min(65535.0, level));
        out.push_back(std::move(seg));
    }
    return out;
}

}  // namespace kelva::voice_data
