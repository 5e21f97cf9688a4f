/*
 * Checks two sources of words with small hand-made data: words added to a lexicon in memory, and
 * compiled user dictionary records read in place. Each test looks up the words that begin a text
 * and compares readings and codes in order, since the order is part of the result. The user
 * dictionary test then damages its own data step by step, so its later checks depend on the
 * earlier ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexicon.h"
#include "user_words.h"

namespace kelva::lgproc {
namespace {

NormalWord Word(const char* surface, const char* reading, int code) {
    return {ToChars(surface), ToChars(reading), code};
}

TEST(Lexicon, PrefixMatchesShortestFirst) {
    Lexicon lexicon;
    EXPECT_EQ(lexicon.Add(Word("今日は", "コンニチワ", 26)), 0);
    EXPECT_EQ(lexicon.Add(Word("今", "イマ", 4)), 0);
    EXPECT_EQ(lexicon.Add(Word("今日", "キョー", 4)), 0);
    EXPECT_EQ(lexicon.Add(Word("今日", "コンニチ", 1)), 0);
    EXPECT_EQ(lexicon.Add(Word("今日", "ホンジツ", 4)), 0);
    EXPECT_EQ(lexicon.Add(Word("明日", "アス", 4)), 0);
    std::vector<std::string> found;
    for (const auto& w : lexicon.PrefixMatches(ToChars("今日はね")))
        found.push_back(w.reading + "/" + std::to_string(w.posCode));
    // The words went in out of order, yet they come back by length; the three readings of "今日"
    // keep the order they were added in.
    EXPECT_EQ(found, (std::vector<std::string>{"イマ/4", "キョー/4", "コンニチ/1", "ホンジツ/4",
                                               "コンニチワ/26"}));
    EXPECT_TRUE(lexicon.PrefixMatches(ToChars("昨日")).empty());
    EXPECT_TRUE(lexicon.PrefixMatches(u"").empty());
}

// Builds raw records: total length and code, low byte first, then the two character counts,
// surface and reading. "雨" with "アメ" takes 6 + 2 + 4 = 12 bytes.
struct Words {
    std::vector<uint8_t> bytes;
    void Add(const std::string& surface, const std::string& reading, int code) {
        const size_t length = 6 + surface.size() + reading.size();
        for (int v : {int(length & 0xFF), int(length >> 8), code & 0xFF, code >> 8})
            bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(surface.size() / 2));
        bytes.push_back(uint8_t(reading.size() / 2));
        bytes.insert(bytes.end(), surface.begin(), surface.end());
        bytes.insert(bytes.end(), reading.begin(), reading.end());
    }
};

TEST(UserWords, BucketOfTheFirstCharacterAndPrefixWords) {
    Words w;
    w.Add("＠", "アット", 532);
    const uint32_t second = uint32_t(w.bytes.size());
    w.Add("雨", "アメ", 1);
    w.Add("雨季", "ウキ", 1);
    w.Add("雨戸", "アマド", 1);
    UserDictionaryView view;
    view.words = w.bytes;
    view.bucketCount = 2;
    // A bucket is named by its lowest character, not its only one: "＠" is found in the bucket that
    // starts at the space. The last start closes the second bucket.
    view.firstChars = {CharAt("　", 0), CharAt("雨", 0)};
    view.starts = {0, second, uint32_t(w.bytes.size())};
    auto lookup = [&view](const char* text) {
        std::vector<std::string> found;
        ForEachUserPrefixWord(view, ToChars(text), [&](const UserWord& u) {
            found.push_back(std::string(u.reading) + "/" + std::to_string(u.posCode));
            return true;
        });
        return found;
    };
    EXPECT_EQ(lookup("雨季だ"), (std::vector<std::string>{"アメ/1", "ウキ/1"}));
    EXPECT_EQ(lookup("＠"), (std::vector<std::string>{"アット/532"}));
    EXPECT_TRUE(lookup("雪").empty());
    // A record whose length disagrees with its counts ends the walk.
    w.bytes[second] = 99;
    view.words = w.bytes;
    // The damaged "雨" record comes first in its bucket, so the intact "雨季" after it is not
    // reached.
    EXPECT_TRUE(lookup("雨季").empty());
    view.bucketCount = 17;
    EXPECT_TRUE(lookup("＠").empty());
}

}  // namespace
}  // namespace kelva::lgproc
