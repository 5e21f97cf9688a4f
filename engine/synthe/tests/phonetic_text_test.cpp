// What the synthesis takes from a phonetic string beyond its items: the
// voice commands at a chunk's start, and the paragraph the exports cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phonetic/phonetic_reader.h"
#include "qd7msy6.h"
#include "synthesis_settings.h"

using namespace kelva::synthe;
using kelva::phonetic::Chunk;
using kelva::phonetic::ReadChunk;

// Each row applies a string's leading commands to fresh settings, then compares the settings and
// the number of codes left over. In ＳＸ５Ｖ１・ the S has no digit, so reading stops at once and 6
// codes remain; in Ｓ１Ｘ５Ｖ１・ the pair X5 is passed over and V1 still sets the volume to 1.
TEST(PhoneticText, VoiceCommandsChangeTheSettingsTheModeAllows) {
    struct Case {
        std::string text;
        int mode;
        int voiceBits;
        size_t rest;  // codes left to parse
        int speed, pitch, voiceType, speedRate, intonation, tone, volume;
    } cases[] = {
        // Defaults: speed 6, pitch 3, speed rate 0, intonation 2, tone 0, volume 7.
        {"Ｓ９　カ。", 0, 2, 2, 9, 3, 1, 0, 2, 0, 7},
        {"Ｓ９　カ。", 1, 2, 2, 0, 0, 1, 0, 2, 0, 7},
        {"Ｓ５　・", 0, 2, 1, 5, 3, 1, 0, 2, 0, 7},
        {"Ｍ４　・", 0, 2, 1, 6, 4, 1, 0, 2, 0, 7},
        {"Ｆ４　・", 0, 2, 1, 6, 3, 1, 0, 2, 0, 7},
        {"Ｆ４　・", 0, 1, 1, 6, 4, 2, 0, 2, 0, 7},
        {"Ｍ６　・", 0, 2, 1, 6, 3, 1, 0, 2, 0, 7},
        {"Ｌ３Ｉ０Ｔ１Ｖ９　　・", 0, 2, 1, 6, 3, 1, 3, 0, 1, 9},
        {"Ｌ３Ｉ３Ｔ１Ｖ０　・", 1, 2, 1, 0, 0, 1, 0, 3, 1, 0},
        {"Ｉ５Ｔ２　・", 0, 2, 1, 6, 3, 1, 0, 2, 0, 7},
        {"Ｓ１Ｘ５Ｖ１・", 0, 2, 1, 1, 3, 1, 0, 2, 0, 1},
        {"ＳＸ５Ｖ１・", 0, 2, 6, 6, 3, 1, 0, 2, 0, 7},
        // Only a command at the chunk's start is one.
        {"カＳ５。", 0, 2, 4, 6, 3, 1, 0, 2, 0, 7},
        {"ＳＡ。", 0, 2, 3, 6, 3, 1, 0, 2, 0, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text + " mode " + std::to_string(k.mode));
        SynthesisSettings s(k.voiceBits);
        ASSERT_EQ(s.SetMode(k.mode), 0);
        Chunk chunk;
        ASSERT_TRUE(ReadChunk(k.text, chunk));
        size_t start = ApplyVoiceCommands(chunk.codes, s);
        EXPECT_EQ(chunk.codes.size() - start, k.rest);
        EXPECT_EQ(s.Speed(), k.speed);
        EXPECT_EQ(s.Pitch(), k.pitch);
        EXPECT_EQ(s.VoiceType(), k.voiceType);
        // Speed, pitch and voice type are read in the row's own mode, where mode 1 gives 0 for the
        // first two. The other four are read after going back to mode 0, so this call must stay
        // between the two groups.
        ASSERT_EQ(s.SetMode(0), 0);
        EXPECT_EQ(s.SpeedRate(), k.speedRate);
        EXPECT_EQ(s.Intonation(), k.intonation);
        EXPECT_EQ(s.Tone(), k.tone);
        EXPECT_EQ(s.Volume(), k.volume);
    }
}

// Lengths are in bytes and include the mark: in アイ？ウ three two-byte characters make 6. A mark that
// reaches past the given size does not count, so ア。 with size 3 gives length 0 and a null result.
TEST(PhoneticText, GetParagraphFindsTheFirstSentenceMark) {
    unsigned len = 99;
    const char text[] = "ア。イ";
    EXPECT_EQ(SYT_getParagraph(text, &len, 6), text + 4);
    EXPECT_EQ(len, 4u);
    struct Case {
        std::string text;
        unsigned size;
        unsigned length;
    } cases[] = {
        {"アイウ", 6, 0},   {"ア。", 0, 0},   {"ア。", 3, 0},  // the mark is cut off
        {"アイ？ウ", 8, 6}, {"ｱｲ｡", 3, 3},    {"A,B", 3, 2},
        {"\x01ア、", 5, 5}, {"ア\x83", 3, 0}, {"ア・", 4, 4},
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that a length of 0 was really written.
        len = 99;
        const char* end = SYT_getParagraph(c.text.c_str(), &len, c.size);
        EXPECT_EQ(len, c.length) << c.text;
        EXPECT_EQ(end, c.length ? c.text.c_str() + c.length : nullptr) << c.text;
    }
    EXPECT_EQ(SYT_getParagraph(nullptr, &len, 4), nullptr);
    EXPECT_EQ(SYT_getParagraph(text, nullptr, 4), nullptr);
}
