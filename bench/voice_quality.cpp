// How natural two engines' speech of the same sentences sounds, by measures
// that a listener hears: pitch level, pitch steps, digital silence inside
// speech, level jumps, onsets and loudness. bench/voice_quality.sh speaks the
// sentences with both engines and runs this on the two folders:
//   voice_quality OURS_DIR PEER_DIR COUNT
// reads OURS_DIR/NN.wav and PEER_DIR/NN.wav (NN = 01 .. COUNT, mono 16-bit)
// and prints one row per sentence and engine and the totals over all of them.
// Both engines' files are measured by the same code:
//  - F0: normalised autocorrelation over 25 ms, every 10 ms, lags for 70 to
//    600 Hz with parabolic refinement; a frame is voiced when the best
//    correlation is at least 0.7 and its level within 35 dB of the loudest
//    frame of the file;
//  - flat steps: consecutive voiced frames whose F0 differs by less than
//    0.05 semitone, as a share of all steps between voiced frames;
//  - speech: from the first to the last 10 ms frame within 50 dB of the
//    loudest frame; exact zeros are counted inside it, and a run of zeros
//    longer than 5 ms counts as inside a voiced stretch when the frames
//    10 ms before and after it are voiced;
//  - level jumps: changes of more than 6 dB between consecutive voiced 10 ms
//    frames (a voiced stretch should swell and fade, not jump), per second
//    of speech;
//  - onset: the peak of the first 5 ms of the file in dBFS;
//  - loudness: RMS in dBFS over the frames within 30 dB of the loudest.
// VOICE_QUALITY_TRACK=1 prints every frame (number, level in dBFS, F0 or 0)
// to standard error.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Wave {
    int rate = 0;
    std::vector<double> x;  // samples scaled to -1 .. 1
    std::vector<int16_t> raw;
};

uint32_t Le(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

bool ReadWave(const std::string& path, Wave& w) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return false;
    size_t at = 12;
    bool format = false;
    while (at + 8 <= b.size()) {
        std::string id(b.begin() + at, b.begin() + at + 4);
        size_t size = Le(&b[at + 4], 4), body = at + 8;
        if (body + size > b.size()) size = b.size() - body;
        if (id == "fmt " && size >= 16) {
            if (Le(&b[body], 2) != 1 || Le(&b[body + 2], 2) != 1 || Le(&b[body + 14], 2) != 16)
                return false;
            w.rate = static_cast<int>(Le(&b[body + 4], 4));
            format = true;
        } else if (id == "data" && format) {
            for (size_t i = 0; i + 1 < size; i += 2) {
                auto s = static_cast<int16_t>(Le(&b[body + i], 2));
                w.raw.push_back(s);
                w.x.push_back(s / 32768.0);
            }
            return w.rate > 0;
        }
        at = body + size + (size & 1);
    }
    return false;
}

double Db(double power) {
    return 10 * std::log10(std::max(power, 1e-12));
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

struct Measures {
    std::vector<double> f0;  // voiced frames' F0
    int steps = 0, flatSteps = 0;
    double speechSeconds = 0;
    long speechSamples = 0, zeroSamples = 0;
    double longestVoicedZeroMs = 0;
    int voicedZeroRuns = 0;        // zero runs over 5 ms inside voiced stretches
    int jumps = 0, edgeJumps = 0;  // edge: within 30 ms of an unvoiced frame
    double onsetDb = -120;
    double loudPower = 0;
    long loudFrames = 0;
};

Measures Measure(const Wave& w) {
    Measures m;
    const int hop = w.rate / 100, window = w.rate / 40;
    const int minLag = w.rate / 600, maxLag = w.rate / 70;
    const size_t n = w.x.size();
    const size_t frames = n > static_cast<size_t>(hop) ? n / hop : 0;
    std::vector<double> level(frames), f0(frames, 0);
    double loudest = -120;
    for (size_t f = 0; f < frames; ++f) {
        double e = 0;
        for (int i = 0; i < hop; ++i) e += w.x[f * hop + i] * w.x[f * hop + i];
        level[f] = Db(e / hop);
        loudest = std::max(loudest, level[f]);
    }
    for (size_t f = 0; f < frames; ++f) {
        size_t start = f * hop;
        if (start + window + maxLag + 1 >= n || level[f] < loudest - 35) continue;
        std::vector<double> r(maxLag + 2, 0);
        double e0 = 0;
        for (int i = 0; i < window; ++i) e0 += w.x[start + i] * w.x[start + i];
        for (int k = minLag - 1; k <= maxLag + 1; ++k) {
            double c = 0, ek = 0;
            for (int i = 0; i < window; ++i) {
                c += w.x[start + i] * w.x[start + i + k];
                ek += w.x[start + i + k] * w.x[start + i + k];
            }
            r[k] = e0 > 0 && ek > 0 ? c / std::sqrt(e0 * ek) : 0;
        }
        int best = minLag;
        for (int k = minLag; k <= maxLag; ++k)
            if (r[k] > r[best]) best = k;
        // The shortest lag with a peak nearly as strong: not a multiple of the period.
        for (int k = minLag; k < best; ++k)
            if (r[k] >= r[k - 1] && r[k] >= r[k + 1] && r[k] > 0.9 * r[best]) {
                best = k;
                break;
            }
        if (r[best] < 0.7) continue;
        double a = r[best - 1], b = r[best], c = r[best + 1];
        double d = a - 2 * b + c;
        double lag = best + (d < 0 ? 0.5 * (a - c) / d : 0);
        f0[f] = w.rate / lag;
        m.f0.push_back(f0[f]);
    }
    if (std::getenv("VOICE_QUALITY_TRACK"))
        for (size_t f = 0; f < frames; ++f)
            std::fprintf(stderr, "%zu %.1f %.1f\n", f, level[f], f0[f]);
    for (size_t f = 1; f < frames; ++f)
        if (f0[f] > 0 && f0[f - 1] > 0) {
            ++m.steps;
            if (std::fabs(12 * std::log2(f0[f] / f0[f - 1])) < 0.05) ++m.flatSteps;
        }
    size_t first = frames, last = 0;
    for (size_t f = 0; f < frames; ++f)
        if (level[f] >= loudest - 50) {
            first = std::min(first, f);
            last = f;
        }
    if (first < frames) {
        size_t s0 = first * hop, s1 = (last + 1) * hop;
        m.speechSamples = static_cast<long>(s1 - s0);
        m.speechSeconds = static_cast<double>(s1 - s0) / w.rate;
        for (size_t i = s0; i < s1;) {
            if (w.raw[i] != 0) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < s1 && w.raw[j] == 0) ++j;
            m.zeroSamples += static_cast<long>(j - i);
            double ms = 1000.0 * (j - i) / w.rate;
            size_t before = i / hop, after = j / hop;
            if (ms > 5 && before >= 1 && after + 1 < frames && f0[before - 1] > 0 &&
                f0[after + 1] > 0) {
                ++m.voicedZeroRuns;
                m.longestVoicedZeroMs = std::max(m.longestVoicedZeroMs, ms);
            }
            i = j;
        }
        for (size_t f = first + 1; f <= last; ++f) {
            if (f0[f] <= 0 || f0[f - 1] <= 0 || std::fabs(level[f] - level[f - 1]) <= 6) continue;
            ++m.jumps;
            // Within 30 ms of an unvoiced frame: the voicing starting or ending.
            bool edge = false;
            for (size_t g = f > 3 ? f - 3 : 0; g < std::min(frames, f + 3); ++g) edge |= f0[g] <= 0;
            if (edge) ++m.edgeJumps;
        }
        for (size_t f = first; f <= last; ++f)
            if (level[f] >= loudest - 30) {
                m.loudPower += std::pow(10, level[f] / 10);
                ++m.loudFrames;
            }
    }
    double peak = 0;
    for (size_t i = 0; i < n && i < static_cast<size_t>(w.rate / 200); ++i)
        peak = std::max(peak, std::fabs(w.x[i]));
    m.onsetDb = 20 * std::log10(std::max(peak, 1e-6));
    return m;
}

void Merge(Measures& into, const Measures& m) {
    into.f0.insert(into.f0.end(), m.f0.begin(), m.f0.end());
    into.steps += m.steps;
    into.flatSteps += m.flatSteps;
    into.speechSeconds += m.speechSeconds;
    into.speechSamples += m.speechSamples;
    into.zeroSamples += m.zeroSamples;
    into.longestVoicedZeroMs = std::max(into.longestVoicedZeroMs, m.longestVoicedZeroMs);
    into.voicedZeroRuns += m.voicedZeroRuns;
    into.jumps += m.jumps;
    into.edgeJumps += m.edgeJumps;
    into.onsetDb = std::max(into.onsetDb, m.onsetDb);
    into.loudPower += m.loudPower;
    into.loudFrames += m.loudFrames;
}

void Row(const char* name, const char* engine, const Measures& m) {
    std::printf("%-6s %-5s %7.1f %7.1f %6.1f %7.2f %5d %7.1f %7.2f %7.1f %7.1f %6.2f\n", name,
                engine, Percentile(m.f0, 0.5), Percentile(m.f0, 0.95),
                m.steps ? 100.0 * m.flatSteps / m.steps : 0.0,
                m.speechSamples ? 100.0 * m.zeroSamples / m.speechSamples : 0.0, m.voicedZeroRuns,
                m.longestVoicedZeroMs, m.speechSeconds > 0 ? m.jumps / m.speechSeconds : 0.0,
                m.onsetDb, m.loudFrames ? Db(m.loudPower / m.loudFrames) : -120.0, m.speechSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OURS_DIR PEER_DIR COUNT\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[3]);
    Measures ours, peer;
    std::printf("%-6s %-5s %7s %7s %6s %7s %5s %7s %7s %7s %7s %6s\n", "sent.", "eng.", "F0med",
                "F0p95", "flat%", "zero%", "vz>5", "vzmax", "jump/s", "onset", "loud", "sec");
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d", i);
        Wave a, b;
        if (!ReadWave(std::string(argv[1]) + "/" + name + ".wav", a) ||
            !ReadWave(std::string(argv[2]) + "/" + name + ".wav", b)) {
            std::fprintf(stderr, "%s.wav: missing or not mono 16-bit PCM\n", name);
            return 1;
        }
        Measures ma = Measure(a), mb = Measure(b);
        Row(name, "ours", ma);
        Row(name, "peer", mb);
        Merge(ours, ma);
        Merge(peer, mb);
    }
    std::printf("\n");
    Row("total", "ours", ours);
    Row("total", "peer", peer);
    double oursMed = Percentile(ours.f0, 0.5), peerMed = Percentile(peer.f0, 0.5);
    double oursHigh = Percentile(ours.f0, 0.95), peerHigh = Percentile(peer.f0, 0.95);
    std::printf(
        "\nmedian F0 %+.2f semitones against the peer, 95th percentile %+.2f; "
        "speech time ours / peer %.3f; level jumps in all: ours %d (%d where voicing starts "
        "or ends), peer %d (%d)\n",
        12 * std::log2(oursMed / peerMed), 12 * std::log2(oursHigh / peerHigh),
        peer.speechSeconds > 0 ? ours.speechSeconds / peer.speechSeconds : 0.0, ours.jumps,
        ours.edgeJumps, peer.jumps, peer.edgeJumps);
    std::printf(
        "columns: F0 median and 95th percentile (Hz), flat 10 ms pitch steps (%%), exact-zero "
        "samples inside speech (%%), zero runs over 5 ms inside voiced stretches and the longest "
        "(ms), level jumps over 6 dB per second, peak of the first 5 ms (dBFS), loudness "
        "(dBFS), speech (s)\n");
    return 0;
}
