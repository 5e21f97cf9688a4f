#include "pitch_contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kelva::synthe;

namespace {

namespace c = consonant;
namespace v = vowel;
namespace ic = item_code;

// Built by appending: GCC 12 at -O3 reports false overflows when a literal is
// prepended to a temporary string.
std::string Braced(std::initializer_list<long long> values) {
    std::string s = "{";
    for (long long v : values) s.append(s.size() > 1 ? "," : "").append(std::to_string(v));
    return s.append("}");
}

std::string Show(const PitchCommands& p) {
    auto shape = [](const ShapeCommand& s) {
        return Braced({s.start, s.peak, s.end, s.fallEnd, s.amplitude});
    };
    std::string out = "frames ";
    out += std::to_string(p.frameCount);
    out += " accents";
    for (const ShapeCommand& a : p.accents) out += shape(a);
    out += " phrases";
    for (const ShapeCommand& a : p.phrases) out += shape(a);
    if (p.final) {
        out += " final";
        out += Braced({p.final->start, p.final->end, p.final->amplitude});
    }
    return out;
}

// k + a, t + a and the like: 80 ms consonants and 100 ms vowels unless said.
DurationRecord C(uint8_t code, uint16_t ms = 80) {
    return {code, 0, ms};
}
DurationRecord V(uint16_t ms = 100, uint8_t code = v::kA) {
    return {code, 0, ms};
}
DurationRecord Phrase(uint8_t morae, uint16_t accent, uint8_t code = ic::kAccentPlain) {
    return {code, morae, accent};
}
DurationRecord End(uint8_t code, uint16_t ms) {
    return {code, 0, ms};
}

ContourSettings Normal(double intonation = 1.0, double rate = 7.0) {
    return {rate, intonation, 100.0};
}

}  // namespace

// Frames are 8 ms; amplitudes are in 1/8192 of ln F0. Every time below is
// anchor + offset from the command tables, worked out by hand.
TEST(PitchContour, AccentPhrasesGivePitchTargets) {
    const DurationRecords kaTa = {C(c::kK), V(), C(c::kT, 70), V(120, v::kI), Phrase(2, 1)};
    DurationRecords statement = kaTa, question = kaTa;
    statement.push_back(End(ic::kEndStop, 800));
    question.push_back(End(ic::kEndQuestion, 800));
    DurationRecords five, four;
    for (int i = 0; i < 5; ++i) {
        five.insert(five.end(), {C(c::kK), V()});
        if (i < 4) four.insert(four.end(), {C(c::kK), V()});
    }
    five.insert(five.end(), {Phrase(5, 3), End(ic::kEndStop, 800)});
    four.insert(four.end(), {Phrase(4, 3), End(ic::kEndStop, 800)});

    struct Case {
        const char* name;
        DurationRecords records;
        ContourSettings settings;
        std::string expected;
    } cases[] = {
        // One phrase, first and last, accent on its first mora: classes 3
        // and 5; the phrase command of the chunk's start (amplitude 0.38);
        // "。" falls by 0.1 from the second-to-last vowel for 150 ms.
        {"ka'ta.", statement, Normal(),
         "frames 147 accents{-2,18,26,51,2294} phrases{-52,16,54,129,3113} final{10,29,-819}"},
        {"ka'ta. intonation 1.2", statement, Normal(1.2),
         "frames 147 accents{-2,18,26,51,2753} phrases{-52,16,54,129,3736} final{10,29,-983}"},
        // "？" rises over the last vowel by 0.8 (a two-mora phrase accented
        // on its first mora); at twice the rate only over its last 70 ms.
        {"ka'ta?", question, Normal(),
         "frames 147 accents{-2,18,26,51,2294} phrases{-52,16,54,129,3113} final{31,46,6554}"},
        // A flat one-mora phrase: classes 13 and 2, rise 0.7; the phrase
        // command of a single-mora last group is 0.8 as strong.
        {"ka?",
         {C(c::kK), V(), Phrase(1, 0), End(ic::kEndQuestion, 800)},
         Normal(),
         "frames 123 accents{-10,15,21,41,2294} phrases{-52,16,54,129,2490} final{10,23,5734}"},
        // Two phrases: "＊" weighs 0.6; the second began with "＜" and is
        // accented on its first mora (x1.75, class 5 as the last phrase).
        {"ka*na <ta'ni.",
         {C(c::kK), V(), C(c::kN, 50), V(90), Phrase(2, 1, ic::kAccentStar), C(c::kT, 70), V(),
          C(c::kN, 50), V(110, v::kI), Phrase(2, 1, ic::kAccentPlain + 1), End(ic::kEndStop, 800)},
         Normal(),
         "frames 182 accents{-2,18,25,48,1376}{36,56,64,86,4874} phrases{-52,16,54,129,3113} "
         "final{49,68,-819}"},
        // An accent after the third of five morae (not the second-to-last):
        // class 15; after the third of four: classes 9 and 11.
        {"5 morae, accent 3", five, Normal(),
         "frames 213 accents{18,38,68,90,2785} phrases{-52,16,54,129,3113} final{78,96,-819}"},
        {"4 morae, accent 3", four, Normal(),
         "frames 191 accents{18,40,65,80,2458} phrases{-52,16,54,129,3113} final{55,74,-819}"},
        // Intonation 0: no command at all.
        {"flat", statement, {7.0, std::nullopt, 100.0}, "frames 147 accents phrases"},
    };
    for (const Case& k : cases) {
        PitchCommands p = MakePitchCommands(k.records, k.settings);
        EXPECT_EQ(Show(p), k.expected) << k.name;
        EXPECT_EQ(p.base, 6596) << k.name;  // ln 100 Hz - 3.8, x 8192
    }
}

TEST(PitchContour, PhraseCommandsPerBreathGroup) {
    // Groups after the chunk's start, "／" and "／／"; the last of one mora.
    DurationRecords groups = {C(c::kK),     V(),   Phrase(1, 0), End(ic::kShortPause, 0),
                              C(c::kT, 70), V(),   Phrase(1, 0), End(ic::kLongPause, 100),
                              C(c::kN, 50), V(90), Phrase(1, 0), End(ic::kEndComma, 300)};
    PitchCommands p = MakePitchCommands(groups, Normal());
    ASSERT_EQ(p.phrases.size(), 3u);
    EXPECT_EQ(p.phrases[0], (ShapeCommand{-52, 16, 54, 129, 3113}));
    EXPECT_EQ(p.phrases[1], (ShapeCommand{19, 40, 78, 153, 2540}));
    EXPECT_EQ(p.phrases[2], (ShapeCommand{50, 71, 109, 184, 2097}));
    EXPECT_FALSE(p.final);  // "、" neither rises nor falls

    // At twice the rate a group of three keeps the table's times; one of
    // four takes them halved.
    DurationRecords three, four;
    for (int i = 0; i < 4; ++i) {
        if (i < 3) three.insert(three.end(), {C(c::kK), V()});
        four.insert(four.end(), {C(c::kK), V()});
    }
    three.insert(three.end(), {Phrase(3, 0), End(ic::kEndStop, 400)});
    four.insert(four.end(), {Phrase(4, 0), End(ic::kEndStop, 400)});
    PitchCommands p3 = MakePitchCommands(three, Normal(1.0, 14.0));
    PitchCommands p4 = MakePitchCommands(four, Normal(1.0, 14.0));
    EXPECT_EQ(p3.phrases.at(0).start, -52);  // 80 - 500 ms
    EXPECT_EQ(p3.phrases.at(0).peak, 16);    // + 550 ms
    EXPECT_EQ(p3.phrases.at(0).end, 54);     // + 300 ms
    EXPECT_EQ(p4.phrases.at(0).start, -21);  // 80 - 250 ms
    EXPECT_EQ(p4.phrases.at(0).peak, 13);    // + 275 ms
    EXPECT_EQ(p4.phrases.at(0).end, 32);     // + 150 ms
}

TEST(PitchContour, BaseValues) {
    EXPECT_EQ(BaseLogF0(100.0), 6596);
    EXPECT_EQ(BaseLogF0(125.0), 8424);
    EXPECT_EQ(BaseLogF0(44.698), 0);
    EXPECT_EQ(BaseLogF0(44.69), 0);
    EXPECT_EQ(BaseLogF0(0.0), 0);
    EXPECT_EQ(BaseLogF0(44.70 * std::exp(1.0)), 8192);
}

TEST(PitchContour, RasterisedFramesAreTableIndices) {
    // Flat: the base alone, index (6596 + 64) / 128 = 52 (about 100 Hz).
    PitchCommands flat;
    flat.frameCount = 10;
    flat.base = 6596;
    EXPECT_EQ(RasteriseContour(flat), std::vector<uint16_t>(10, 52));

    // Two accent commands overlapping in time keep the larger value, not
    // the sum.
    PitchCommands two;
    two.frameCount = 40;
    two.accents = {{0, 10, 20, 30, 1280}, {5, 15, 25, 35, 1024}};
    std::vector<uint16_t> ix = RasteriseContour(two);
    EXPECT_EQ(ix[5], 5);    // 640 on the first rise; the second has not begun
    EXPECT_EQ(ix[12], 10);  // 1280 held; the second rise is at 714
    EXPECT_EQ(ix[27], 6);   // the first falls to 384, the second to 820
    EXPECT_EQ(ix[36], 0);

    // A phrase command's long fall is recomputed exactly every 128 frames:
    // 65000 falling over 600 frames steps by 108, which would be 43 too
    // high by frame 128 without it.
    PitchCommands fall;
    fall.frameCount = 700;
    fall.phrases = {{0, 1, 2, 602, 65000}};
    ix = RasteriseContour(fall);
    EXPECT_EQ(ix[2], 508);
    EXPECT_EQ(ix[2 + 127], 401);  // 65000 - 108 x 127
    EXPECT_EQ(ix[2 + 128], 399);  // (600 - 128) x 65000 / 600
    EXPECT_EQ(ix[602], 0);

    // The final command ramps from its start to its end, then holds; the
    // contour never goes below 0.
    PitchCommands final;
    final.frameCount = 30;
    final.base = 6596;
    final.final = FinalCommand{10, 20, -819};
    ix = RasteriseContour(final);
    EXPECT_EQ(ix[10], 52);
    EXPECT_EQ(ix[15], 48);  // 6596 - 409
    EXPECT_EQ(ix[20], 45);  // 6596 - 819
    EXPECT_EQ(ix[29], 45);
    final.base = 500;
    EXPECT_EQ(RasteriseContour(final)[25], 0);
}
