// Measures how a voice speaks phonetic strings, one per line of a file
// (UTF-8): per sentence the phonemes with the units chosen for them, and
// over all sentences the pitch periods of the output against the planned
// contour, the built phoneme lengths against the plan, the peak level and
// the phonemes that fell back to silence.
//   kelva_voice_check VOICE.dic SENTENCES.txt [--verbose] [--wav-folder DIR]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "chunk_pipeline.h"
#include "pcm_buffer.h"
#include "platform/cp932.h"
#include "synthesis_settings.h"
#include "voice_dictionary.h"
#include "voice_file_registry.h"

using namespace kelva::synthe;

namespace {

// Takes a copy because it sorts. An even count gives the upper of the two middle values, so 1, 2,
// 3, 4 gives 3; an empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The period in samples of one frame of voiced output by normalised
// autocorrelation around the expected period; 0 when it is not periodic.
double MeasuredPeriod(const std::vector<int16_t>& pcm, size_t at, size_t window, double expected) {
    // Gives up near the end of the output: the longest lag read is about 1.3 times the expected
    // period plus 2, which stays within the two periods required here.
    if (at + window + 2 * expected + 2 >= pcm.size()) return 0;
    // An expected period of 100 searches lags 70 to 131. A lag of two periods would match just as
    // well, but at 200 it lies outside the range.
    int lo = std::max(2, static_cast<int>(expected * 0.7)),
        hi = static_cast<int>(expected * 1.3) + 1;
    double best = 0;
    int bestLag = 0;
    std::vector<double> r(hi + 2, 0);
    // Computes one lag beyond each end of the range, so that the peak test and the parabola find
    // both neighbours.
    for (int lag = lo - 1; lag <= hi + 1; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = at; i < at + window; ++i) {
            double x = pcm[i], y = pcm[i + lag];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        // Dividing by both energies makes the value independent of loudness, with 1 for a perfect
        // repeat. A window of pure zeros counts as no match, which avoids a division by zero.
        r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    }
    // Only a local peak counts, so a slope that is still rising at the end of the range is not
    // taken for a period.
    for (int lag = lo; lag <= hi; ++lag)
        if (r[lag] > best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            best = r[lag];
            bestLag = lag;
        }
    // Without a peak, best is still 0 and the function returns here, before bestLag - 1 could be
    // used as an index.
    if (best < 0.8) return 0;
    // Parabolic refinement between the neighbouring lags.
    double a = r[bestLag - 1], b = r[bestLag], c = r[bestLag + 1];
    // The vertex of the parabola through the three points gives a fraction of a lag: 0.90, 0.96,
    // 0.94 make d = -0.08 and an offset of 0.5 * -0.04 / -0.08 = 0.25. Three equal values make d
    // zero and leave the lag as it is.
    double d = a - 2 * b + c;
    return bestLag + (d != 0 ? 0.5 * (a - c) / d : 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s VOICE.dic SENTENCES.txt [--verbose] [--wav-folder DIR]\n",
                     argv[0]);
        return 2;
    }
    bool verbose = false;
    for (int i = 3; i < argc; ++i)
        if (std::string(argv[i]) == "--verbose") verbose = true;
    VoiceDictionary voice(argv[1], VoiceFileRegistry::Process());
    UnitChunkPipeline pipeline(voice);
    const uint32_t rate = voice.SampleRate();

    std::ifstream in(argv[2]);
    std::string line;
    std::vector<double> periodErrors, lengthErrors;
    size_t spoken = 0, silenced = 0, sentences = 0, frames = 0, voicedFrames = 0;
    int peak = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        ++sentences;
        std::string text = kelva::platform::FromUtf8(line);
        // New settings for each line keep one sentence's voice commands from reaching the next.
        SynthesisSettings settings(voice.VoiceBits());
        std::string_view rest = text;
        while (!rest.empty()) {
            ChunkPlan plan;
            if (!pipeline.PlanNextChunk(rest, settings, plan)) break;
            // The consumed text is removed before the result is looked at, so a chunk that is
            // reported and skipped still moves the loop forward.
            rest.remove_prefix(std::min(rest.size(), plan.chunk.consumed));
            if (plan.result != PlanResult::Planned) {
                std::printf("%s: a chunk without plan\n", line.c_str());
                continue;
            }
            PcmBuffer pcm(16);
            if (!pipeline.Render(plan, pcm)) {
                std::printf("%s: a chunk not rendered\n", line.c_str());
                continue;
            }
            std::vector<uint8_t> bytes(pcm.Pending());
            pcm.Take(bytes.data(), bytes.size());
            std::vector<int16_t> s(bytes.size() / 2);
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));

            const UnitPlan& u = plan.units;
            // Start of the current phoneme in the chunk's samples. It grows by the built length,
            // not the planned one, and for silences and silenced phonemes too, or later
            // measurements would be taken at the wrong place.
            uint64_t t = 0;
            for (size_t i = 0; i < u.phonemes.size(); ++i) {
                const PlannedPhoneme& p = u.phonemes[i];
                if (p.silenced)
                    std::printf("silenced: %d after %d before %d\n", p.code,
                                i ? u.phonemes[i - 1].code : -1,
                                i + 1 < u.phonemes.size() ? u.phonemes[i + 1].code : -1);
                bool isSilence = p.code == 54 || p.code == 94;
                if (!isSilence && !p.leftOut) {
                    ++spoken;
                    if (p.silenced) ++silenced;
                    // The error is relative to the plan: 1050 samples built for 1000 planned give
                    // 0.05. A planned length of 0 has no such ratio.
                    if (p.length > 0)
                        lengthErrors.push_back(std::abs(static_cast<double>(p.built) - p.length) /
                                               p.length);
                }
                if (verbose)
                    std::printf("  %2d u%d k%d len %u built %llu ratio %.2f%s%s\n", p.code,
                                p.first.unit, p.kind, p.length,
                                static_cast<unsigned long long>(p.built), p.first.ratio,
                                p.silenced ? " SILENCED" : "", p.asSilence ? " (silence)" : "");
                // Periods of the vowel classes and voiced consonants, away
                // from their edges, against the contour.
                bool voiced = (p.code >= 55 && p.code <= 59) || p.code == 62 ||
                              (p.code >= 64 && p.code <= 71);
                if (voiced && !p.silenced) {
                    const size_t frame = rate * 8 / 1000;
                    // Steps in frames of 8 ms, 176 samples at 22050 Hz, leaving out the first
                    // frame and the end. A phoneme of 1000 samples at t = 0 is measured at 176,
                    // 352 and 528.
                    for (uint64_t a = t + frame; a + 2 * frame < t + p.built; a += frame) {
                        // The periods glide with the unrounded contour.
                        size_t f = std::min<size_t>(a / frame, u.smoothF0.size() - 1);
                        double expected = static_cast<double>(rate) / u.smoothF0[f];
                        ++frames;
                        double got = MeasuredPeriod(s, a, frame, expected);
                        // A frame with no clear period adds no error, but it stays in the frame
                        // count, so the summary shows how many were measured.
                        if (got <= 0) continue;
                        ++voicedFrames;
                        periodErrors.push_back(std::abs(got - expected) / expected);
                    }
                }
                t += p.built;
            }
        }
    }
    // The peak is raised to at least 1 because the logarithm of 0 is not finite: total silence
    // prints about -90.3 dBFS, and a peak of 16384 about -6.0.
    std::printf(
        "%zu sentences: period error median %.2f %% (90th %.2f %%) over %zu of %zu frames; "
        "phoneme length error median %.2f %%; peak %.1f dBFS; %zu of %zu phonemes "
        "silenced\n",
        sentences, 100 * Median(periodErrors),
        [&] {
            // Sorts a copy and takes the element nine tenths of the way in: index 9, the largest,
            // for ten values.
            auto v = periodErrors;
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : 100 * v[v.size() * 9 / 10];
        }(),
        voicedFrames, frames, 100 * Median(lengthErrors),
        20 * std::log10(std::max(peak, 1) / 32768.0), silenced, spoken);
    return 0;
}
