#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation_converter.h"
#include "phonetic/chunk_parser.h"
#include "phonetic/mora_table.h"
#include "phonetic/phonetic_reader.h"
#include "qd7mjt5.h"

using namespace kelva::phoneme;
using namespace kelva::phonetic;

namespace {

// What the synthesis makes of a phonetic string: the items of every chunk.
Items ItemsOf(std::string_view text) {
    Items all;
    Chunk chunk;
    while (!text.empty() && ReadChunk(text, chunk)) {
        std::span<const uint16_t> codes(chunk.codes);
        size_t first = ReadVoiceCommands(codes, [](char, int) {});
        if (first < codes.size()) {
            Items items = ParseChunk(codes.subspan(first));
            all.insert(all.end(), items.begin(), items.end());
        }
        text.remove_prefix(chunk.consumed);
    }
    return all;
}

std::string RoundTrip(const std::string& phonetic) {
    std::optional<std::string> back = FromNotation(ToNotation(phonetic));
    EXPECT_TRUE(back.has_value()) << ToNotation(phonetic);
    return back.value_or("");
}

struct Case {
    const char* phonetic;
    const char* notation;
};

// Phonetic strings in the canonical form come back unchanged.
TEST(Notation, CanonicalStringsRoundTrip) {
    const Case cases[] = {
        {"キ％ク’。", "キ％ク’．"},                    // devoiced vowel
        {"シュ％ッパツ。", "シュ％ッパツ．"},          // devoiced before a geminate
        {"コ’ンニチワ。", "コ’ンニチワ．"},            // moraic nasal
        {"カ’ッタ。", "カ’ッタ．"},                    // geminate
        {"ト’ーキョー、", "ト’ーキョー｜"},            // long vowels
        {"カ゜ッコー。", "カ゜ッコー．"},              // nasal g
        {"ア’メ。＄Ｗ", "ア’メ．＄Ｗ"},                // division mark
        {"ハレ’。＄Ｗ＄Ｓ", "ハレ’．＄Ｗ＄Ｓ"},        // both marks
        {"アメ’ガ／フ’ル。", "アメ’ガ＿フ’ル．"},      // short pause
        {"アメ／／ア＠２０。", "アメ＿＿ア＠２０．"},  // long pause, pause length
        {"ア＊メ　＜カ”サ？", "ア＊メ／＜カ”サ？"},    // accent kinds, phrase marks
        {"イチ・ニ・", "イチ！ニ！"},
        {"アメ", "アメ"},  // no sentence mark
        {"アメ＠５", "アメ＠５"},
        {"ティ’ーシャツ。", "ティ’ーシャツ．"},  // foreign sounds
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phonetic);
        EXPECT_EQ(ToNotation(c.phonetic), c.notation);
        EXPECT_EQ(RoundTrip(c.phonetic), c.phonetic);
    }
}

// Other spellings come back in the canonical form, which the synthesis
// reads into the same items.
TEST(Notation, OtherSpellingsKeepTheirItems) {
    const char* cases[] = {
        "ＫＡＴＴＡ。",        // roman letters, doubled consonant
        "ＳＨＩ％ＴＡ’。",     // roman devoiced vowel
        "ガ＆ッコー。",        // the other nasal-g spelling
        "Ｓ５Ｍ２　アメ。",    // voice commands are left out
        "アメ，ハレ．イチ：",  // the other comma, full stop and colon
        "アメ／／ア＠20。",    // half-width digits
        "ヲ’ヴァ＿ヵ。",       // other kana of the same morae
        "アッ。ーア＄Ｗ。",    // geminate and long vowel where they drop
        "ｱﾒｶﾞ ﾌﾙ.",            // half-width
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(ItemsOf(RoundTrip(c)), ItemsOf(c));
    }
}

// Every spelling of the mora table has a notation and comes back as the
// same mora, after a vowel and at the start of a phrase.
TEST(Notation, EveryMoraRoundTrips) {
    for (const MoraEntry& e : MoraTable::Get().Entries()) {
        std::string text = std::string("ア") + std::string(e.text) + "。";
        SCOPED_TRACE(text);
        EXPECT_EQ(ItemsOf(RoundTrip(text)), ItemsOf(text));
        text = std::string(e.text) + "ア。";
        EXPECT_EQ(ItemsOf(RoundTrip(text)), ItemsOf(text));
    }
}

TEST(Notation, ReadsSmallKanaAndDoubledLettersOfTheNotation) {
    EXPECT_EQ(FromNotation("ァ"), "ア");
    EXPECT_EQ(FromNotation("ＫＫＡ．"), "ッカ。");
    EXPECT_EQ(FromNotation("ＳＨＩ’ＮＫＡＮＳＥＮ"), "シ’ンカンセン");
    EXPECT_EQ(FromNotation("−"), "ー");
}

TEST(Notation, RefusesCharactersItDoesNotHave) {
    for (const char* bad : {"ａ", "ア漢", "Ｓ５", "ア、", "\x81"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(FromNotation(bad).has_value());
    }
}

TEST(NotationExports, ConvertAndFree) {
    char* notation = reinterpret_cast<char*>(1);
    ASSERT_EQ(PhonemeConvNV2JEITA("カ’ッタ。＄Ｗ", &notation), PHONEME_CONV_OK);
    EXPECT_STREQ(notation, "カ’ッタ．＄Ｗ");
    char* phonetic = nullptr;
    ASSERT_EQ(PhonemeConvJEITA2NV(notation, &phonetic), PHONEME_CONV_OK);
    EXPECT_STREQ(phonetic, "カ’ッタ。＄Ｗ");
    EXPECT_EQ(PhonemeConvFree(notation), PHONEME_CONV_OK);
    EXPECT_EQ(PhonemeConvFree(phonetic), PHONEME_CONV_OK);
    EXPECT_EQ(PhonemeConvFree(nullptr), PHONEME_CONV_OK);
}

TEST(NotationExports, Errors) {
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(PhonemeConvNV2JEITA(nullptr, &out), PHONEME_CONV_ERR_ARGUMENT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(PhonemeConvNV2JEITA("ア", nullptr), PHONEME_CONV_ERR_ARGUMENT);
    EXPECT_EQ(PhonemeConvJEITA2NV(nullptr, &out), PHONEME_CONV_ERR_ARGUMENT);
    out = reinterpret_cast<char*>(1);
    EXPECT_EQ(PhonemeConvJEITA2NV("ａ", &out), PHONEME_CONV_ERR_TEXT);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
