/*
 * Synthesizes a small voice from formulas, so tests need no recordings. MakeTestVoice lists the
 * units as phoneme codes; Phoneme turns a code into closure, noise and periodic parts, and Make
 * adds their measured amplitude before the segment goes to the builder. One noise seed runs
 * through the whole build from a fixed start, so equal options give equal samples, and the order
 * of the units decides which noise each one gets.
 */
#include "test_voice.h"

#include <cmath>
#include <numbers>

#include "unit_tables.h"

namespace kelva::synthe {

using namespace voice_format;
using FileBuilder = VoiceFileBuilder;

namespace {

const uint8_t kVowels[] = {kVowelA, kVowelI, kVowelU, kVowelE, kVowelO};
const uint8_t kConsonants[] = {kConsonantK, kConsonantS, kConsonantT, kConsonantN, kConsonantM};
// Consonants whose recordings have the other part layouts the builders know.
const uint8_t kBuilderConsonants[] = {phoneme::kR, phoneme::kZ, phoneme::kD,
                                      phoneme::kB, phoneme::kG, phoneme::kH};

// The default also covers the voiced parts of d, g, z, r and b, which therefore sound at 250 Hz
// too.
double ToneOf(uint8_t code) {
    switch (code) {
        case kVowelA:
            return 700;
        case kVowelI:
            return 300;
        case kVowelU:
            return 350;
        case kVowelE:
            return 500;
        case kVowelO:
            return 450;
        default:
            return 250;  // nasals
    }
}

// The period is 160 samples at any rate. At 16000 Hz, 700 Hz fits 7 cycles into it and 350 Hz fits
// 3.5. The envelope falls to about 5 percent by the end, then restarts with the next period.
std::vector<int16_t> DampedPeriod(double hz, uint32_t rate) {
    std::vector<int16_t> out(kVowelPeriod);
    for (int n = 0; n < kVowelPeriod; ++n)
        out[n] = static_cast<int16_t>(std::lround(8000.0 * std::exp(-3.0 * n / kVowelPeriod) *
                                                  std::sin(2 * std::numbers::pi * hz * n / rate)));
    return out;
}

std::vector<int16_t> Noise(size_t count, uint32_t& seed) {
    std::vector<int16_t> out(count);
    for (auto& s : out) {
        // The unsigned product wraps by design. The sample comes from the upper half because the
        // low bits of such a generator repeat quickly; the remainder maps it to -3000 to 3000, so
        // 6000 gives 3000 and 6001 gives -3000.
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int16_t>(static_cast<int32_t>((seed >> 16) % 6001) - 3000);
    }
    return out;
}

FileBuilder::Part VoicedPeriods(uint8_t code, uint32_t rate, int periods) {
    std::vector<int16_t> one = DampedPeriod(ToneOf(code), rate), samples;
    for (int i = 0; i < periods; ++i) samples.insert(samples.end(), one.begin(), one.end());
    // The length list needs one entry per copied period: 4 periods make 640 samples and four
    // entries of 160.
    return FileBuilder::Periods(samples, std::vector<uint16_t>(periods, kVowelPeriod));
}

uint16_t Rms(const std::vector<FileBuilder::Part>& parts) {
    double sum = 0;
    size_t n = 0;
    for (const auto& p : parts)
        for (int16_t s : p.samples) {
            sum += static_cast<double>(s) * s;
            ++n;
        }
    // The mean runs over the samples of the parts together, so longer parts weigh more. Without
    // samples the result is 0, which avoids dividing by zero.
    return n ? static_cast<uint16_t>(std::lround(std::sqrt(sum / n))) : 0;
}

FileBuilder::Segment Make(uint8_t code, std::vector<FileBuilder::Part> parts) {
    FileBuilder::Segment seg;
    seg.code = code;
    // The amplitude must be measured before the next line moves the parts away.
    seg.amplitude = Rms(parts);
    seg.parts = std::move(parts);
    return seg;
}

FileBuilder::Segment Phoneme(uint8_t code, uint32_t rate, uint32_t& seed, int periods) {
    // Fractions of a sample are cut off: 15 ms is 240 samples at 16000 Hz and 165 at 11025 Hz.
    auto ms = [&](int n) { return static_cast<uint16_t>(rate * n / 1000); };
    switch (code) {
        case kSilence:
            return Make(code, {FileBuilder::Closure(ms(100))});
        case kConsonantK:
        case kConsonantT:
            return Make(code, {FileBuilder::Closure(ms(40)),
                               FileBuilder::Stretch(PartKind::Stretch1, Noise(ms(15), seed))});
        case kConsonantS:
            return Make(code, {FileBuilder::Stretch(PartKind::Stretch2, Noise(ms(100), seed))});
        case phoneme::kH:
            return Make(code, {FileBuilder::Stretch(PartKind::Stretch1, Noise(ms(40), seed))});
        case phoneme::kD:
            return Make(code, {FileBuilder::Closure(ms(30)),
                               FileBuilder::Stretch(PartKind::Stretch1, Noise(ms(10), seed)),
                               VoicedPeriods(code, rate, 3)});
        case phoneme::kG:
            return Make(code, {FileBuilder::Stretch(PartKind::Stretch1, Noise(ms(10), seed)),
                               VoicedPeriods(code, rate, 3)});
        case phoneme::kZ:
            return Make(code, {FileBuilder::Stretch(PartKind::Stretch2, Noise(ms(60), seed)),
                               VoicedPeriods(code, rate, 3)});
        case phoneme::kR:
        case phoneme::kB:
            return Make(code, {VoicedPeriods(code, rate, 3)});
        default:
            // Vowels and nasals follow the requested period count; the voiced consonants above
            // keep three periods even when it differs.
            return Make(code, {VoicedPeriods(code, rate, periods)});
    }
}

}  // namespace

std::vector<int16_t> VowelPeriod(uint8_t code, uint32_t sampleRate) {
    return DampedPeriod(ToneOf(code), sampleRate);
}

VoiceFileBuilder MakeTestVoice(const TestVoiceOptions& o) {
    FileBuilder b;
    b.SampleRate(o.sampleRate).VoiceBits(o.voiceBits).Encoding(o.encoding, o.leak);
    b.PitchLevels({80, 90, 100, 110, 125});
    uint32_t seed = 12345;
    int periods = o.tiny ? 2 : kVowelPeriods;
    // The seed is captured by reference, so noise continues from unit to unit. Inserting a noisy
    // unit changes the noise in the units after it.
    auto unit = [&](std::initializer_list<uint8_t> codes) {
        std::vector<FileBuilder::Segment> segs;
        for (uint8_t c : codes) segs.push_back(Phoneme(c, o.sampleRate, seed, periods));
        b.AddUnit(segs);
    };
    if (o.tiny) {
        b.TailPadding(16);
        unit({kSilence, kVowelA, kSilence});
        unit({kSilence, kConsonantK, kVowelA, kSilence});
        return b;
    }
    // The loops from here on add 5, 25, 125, 5, 60 and 25 units, 245 in total. kTestVoiceUnits
    // states the same number and has to follow a change to these lists.
    for (uint8_t v : kVowels) unit({kSilence, v, kSilence});
    for (uint8_t c : kConsonants)
        for (uint8_t v : kVowels) unit({kSilence, c, v, kSilence});
    for (uint8_t v1 : kVowels)
        for (uint8_t c : kConsonants)
            for (uint8_t v2 : kVowels) unit({kSilence, v1, c, v2, kSilence});
    for (uint8_t v : kVowels) unit({kSilence, v, kMoraicN, kSilence});
    for (uint8_t c : kBuilderConsonants)
        for (uint8_t v : kVowels) {
            unit({kSilence, c, v, kSilence});
            unit({kSilence, kVowelA, c, v, kSilence});
        }
    // Vowel after vowel, long vowels included.
    for (uint8_t v1 : kVowels)
        for (uint8_t v2 : kVowels) unit({kSilence, v1, v2, kSilence});
    return b;
}

std::vector<uint8_t> TestVoiceBytes(const TestVoiceOptions& options) {
    return MakeTestVoice(options).Build();
}

}  // namespace kelva::synthe
