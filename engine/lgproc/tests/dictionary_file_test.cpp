/*
 * Builds dictionary images in memory from word lists and reads them back through DictionaryFile
 * and PhraseTable. A test attaches the bytes, runs CheckHeader and then looks words up, with the
 * resulting word records placed in an arena. Damaged images are made by patching single bytes of a
 * good one, which shows which faults the header check refuses and which the later steps have to
 * absorb.
 */
#include "dictionary_file.h"

#include <gtest/gtest.h>

#include "dictionary_entry.h"
#include "phrase_table.h"
#include "platform/byte_order.h"
#include "word_list_dictionary.h"

namespace kelva::lgproc {
namespace {

using wordlist::Word;

class Dictionary : public ::testing::Test {
  protected:
    void SetUp() override { arena_ = UnitArena::Create(); }
    void Open(const wordlist::Dictionary& d) {
        bytes_ = wordlist::Build(d);
        file_.Attach(bytes_);
        ASSERT_TRUE(file_.CheckHeader());
    }
    // Surfaces and readings found at the start of text.
    std::vector<std::string> Find(const char* text, int signMode = 1) {
        std::vector<DictionaryFile::Match> matches;
        EXPECT_EQ(file_.Lookup(ToChars(text), signMode, *arena_, matches), 0);
        std::vector<std::string> found;
        for (auto& m : matches)
            found.push_back(std::string(m.word->Surface()) + "/" + std::string(m.word->Reading()));
        return found;
    }
    std::unique_ptr<UnitArena> arena_;
    std::vector<uint8_t> bytes_;
    DictionaryFile file_;
};

// The bucket is row times columns plus column. Leads 0x81 to 0x9F are rows 0 to 30 and 0xE0 to
// 0xFC rows 31 to 59. Trails start at 0x40; with 188 columns 0x7F has no place, so 0x8180 is 63,
// while with 189 columns it counts and 0x8180 is 64. Anything outside these ranges gives -1.
TEST(DictionaryBuckets, RowsAndColumns) {
    struct Case {
        SjisChar c;
        int columns;
        int bucket;
    } cases[] = {
        {0x8140, 188, 0},        {0x817E, 188, 62},
        {0x8180, 188, 63},       {0x8180, 189, 64},
        {0x81FC, 188, 187},      {0x81FC, 189, 188},
        {0x8240, 188, 188},      {0x9F40, 188, 30 * 188},
        {0xE040, 188, 31 * 188}, {0xFCFC, 188, 59 * 188 + 187},
        {0x817F, 188, -1},       {0x0041, 188, -1},
        {0xA040, 188, -1},       {0x813F, 189, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BucketNumber(c.c, c.columns), c.bucket) << std::hex << c.c;
}

TEST(DictionaryHeader, AcceptsOnlyTheBigEndianFormWithItsIndexInTheFile) {
    auto good = wordlist::Build(wordlist::Standard());
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
    } bad[] = {
        {"little-endian mark", 3, 0x01},
        {"first byte", 0, 0x00},
        {"kind 2", 1, 2},
        {"version 3", 4, 3},
        {"index offset", 40, 0x7F},
        {"index size", 46, 0xFF},
        {"bucket offset past end", 92 + 8, 0x7F},
        {"column flag flipped", 2, 0x00},  // 189 columns named, 188 in the index
    };
    DictionaryFile f;
    f.Attach(good);
    EXPECT_TRUE(f.CheckHeader());
    EXPECT_TRUE(f.IsSystem());
    for (const auto& c : bad) {
        auto bytes = good;
        bytes[c.offset] = c.value;
        f.Attach(bytes);
        EXPECT_FALSE(f.CheckHeader()) << c.name;
        // あ is in the dictionary, so an empty bucket shows that a refused file hands out no
        // entries.
        EXPECT_TRUE(f.Bucket(CharAt("あ", 0)).empty()) << c.name;
    }
    // Truncated anywhere in the header or the index.
    for (size_t size :
         {size_t(0), size_t(91), size_t(92), size_t(200), size_t(92 + 188 * 60 * 4)}) {
        // The largest cut, 92 + 45120 bytes, holds the offsets of all 11280 buckets but lacks the
        // closing one that marks where the last bucket ends.
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
        f.Attach(cut);
        EXPECT_FALSE(f.CheckHeader()) << size;
    }
    // Offsets that go back.
    auto back = good;
    // Offset 11 becomes offset 10 plus one. Buckets 10 and 11 hold no words, so offset 12 still
    // equals offset 10 and now lies below offset 11.
    std::copy_n(back.begin() + 92 + 40, 4, back.begin() + 92 + 44);
    back[92 + 44 + 3] += 1;
    f.Attach(back);
    EXPECT_FALSE(f.CheckHeader());
}

TEST_F(Dictionary, DecodesEveryForm) {
    wordlist::Dictionary d;
    Word w;
    w.surface = "書籍";
    w.reading = "ショセキ";
    w.posCode = 777;  // two-byte code
    w.accent = 9;     // accent byte
    w.cost = 300;
    w.accentPair = 3;
    w.extra = 47;
    d.words.push_back(w);
    Word listed;
    listed.surface = "書";
    listed.reading = "カ";
    listed.posCode = 91;  // from the code list
    listed.cost = 1;
    d.words.push_back(listed);
    Word compound;
    compound.surface = "書道";
    compound.reading = "ショドー";
    compound.compound = 30;
    compound.cost = 12;
    d.words.push_back(compound);
    Word plain;
    plain.surface = "ヴ";
    plain.reading = "ヴ";
    plain.plain = true;
    d.words.push_back(plain);
    Open(d);

    std::vector<DictionaryFile::Match> m;
    ASSERT_EQ(file_.Lookup(ToChars("書籍書道"), 1, *arena_, m), 0);
    ASSERT_EQ(m.size(), 2u);
    const WordRecord* one = m[0].word;
    EXPECT_EQ(one->Surface(), "書");
    EXPECT_EQ(one->posCode, 91);
    EXPECT_EQ(one->kind, kWordSystem);
    EXPECT_EQ(one->itemFlags, kItemCost);
    // A cost of 1 takes no byte of its own in the entry, yet the record holds it as two big-endian
    // bytes, so the 1 is in the second.
    EXPECT_EQ(one->Items()[1], 1);
    const WordRecord* two = m[1].word;
    EXPECT_EQ(m[1].length, 2);
    EXPECT_EQ(two->Reading(), "ショセキ");
    EXPECT_EQ(two->readingLength, 4);
    EXPECT_EQ(two->posCode, 777);
    EXPECT_EQ(two->accentType, 9);
    EXPECT_EQ(two->itemFlags, kItemCost | kItemAccentPair | kItemExtra);
    EXPECT_EQ(kelva::platform::LoadBe16(two->Items()), 300);
    EXPECT_EQ(two->length, sizeof(WordRecord) + 4 + 8 + 2 + 2 + 4);

    m.clear();
    ASSERT_EQ(file_.Lookup(ToChars("書道"), 1, *arena_, m), 0);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].word->posCode, kPosCompound);
    EXPECT_EQ(m[1].word->itemFlags, kItemCost | kItemCompound);

    m.clear();
    ASSERT_EQ(file_.Lookup(ToChars("ヴ"), 1, *arena_, m), 0);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].word->kind, kWordPlain);
    EXPECT_EQ(m[0].word->posCode, 1);
}

TEST_F(Dictionary, CompressedSurfacesOnBothSidesOfTheTrailSplit) {
    // Trails below and above 0x9F, and across 0x7F, in one bucket.
    wordlist::Dictionary d;
    // All these words begin with あ and so share a bucket, where an entry is stored as its
    // difference from the one before. A mistake in one trail byte would therefore also spoil the
    // words after it.
    d.words = wordlist::ParseWordList(
        "あい,アイ\nあいう,アイウ\nあいえ,アイエ\nあお,アオ\nあか,アカ\nあカ,アカ\nあア,アア\nあぁ,"
        "アア\n"
        "あ亜,アア\nあ唖,アア\n");
    Open(d);
    struct Case {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"あいう", {"あい/アイ", "あいう/アイウ"}},
        {"あいえ", {"あい/アイ", "あいえ/アイエ"}},
        {"あいお", {"あい/アイ"}},
        {"あお", {"あお/アオ"}},
        {"あか", {"あか/アカ"}},
        {"あカ", {"あカ/アカ"}},
        {"あア", {"あア/アア"}},
        {"あぁ", {"あぁ/アア"}},
        {"あ唖", {"あ唖/アア"}},
        {"あ", {}},
        {"い", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Find(c.text), c.found) << c.text;
}

TEST_F(Dictionary, SkipsUnusedAndRejectedEntries) {
    wordlist::Dictionary d;
    d.words = wordlist::ParseWordList("雨,アメ\n雨天,ウテン\n雨具,アマグ\n雨戸,アマド\n");
    d.words[1].attributeSet = 1;   // never used in lookup
    d.words[2].attributeSet = 2;   // not in sign mode 2
    d.words[3].rawAttribute = 74;  // no such attribute set
    Open(d);
    // A refused entry is passed over without failing the lookup, so 雨 is still found.
    EXPECT_EQ(Find("雨天"), std::vector<std::string>{"雨/アメ"});
    EXPECT_EQ(Find("雨具"), (std::vector<std::string>{"雨/アメ", "雨具/アマグ"}));
    EXPECT_EQ(Find("雨具", 2), std::vector<std::string>{"雨/アメ"});
    EXPECT_EQ(Find("雨戸"), std::vector<std::string>{"雨/アメ"});
}

TEST_F(Dictionary, ArenaExhaustionIsReported) {
    Open(wordlist::Standard());
    auto tiny = UnitArena::Create(16);
    std::vector<DictionaryFile::Match> m;
    // The word records are allocated from the arena passed in, so a lookup with matches can run
    // out of room.
    EXPECT_EQ(file_.Lookup(ToChars("今日"), 1, *tiny, m), -3);
}

TEST_F(Dictionary, CorruptBucketsStayInBounds) {
    Open(wordlist::Standard());
    const int bucket = BucketNumber(CharAt("今", 0), 188);
    const size_t begin = kelva::platform::LoadBe32(&bytes_[92 + size_t(bucket) * 4]);
    // An entry length that runs past its bucket, then one too short to hold a head.
    for (uint8_t length : {uint8_t(63), uint8_t(2), uint8_t(0)}) {
        auto bytes = bytes_;
        // The low six bits of the first byte are the entry length and the top two the cost form,
        // which is kept. 63 is the largest length, 2 is less than the three head bytes, and 0
        // would never move on to the next entry. The header remains valid, so Lookup itself must
        // stop, and it reports no error.
        bytes[begin] = uint8_t((bytes[begin] & 0xC0) | length);
        file_.Attach(bytes);
        ASSERT_TRUE(file_.CheckHeader());
        std::vector<DictionaryFile::Match> m;
        EXPECT_EQ(file_.Lookup(ToChars("今日"), 1, *arena_, m), 0);
    }
}

TEST(PhraseSection, LoadsGroupsUpToTheLimitAndMatchesThem) {
    wordlist::Dictionary d = wordlist::Standard();
    // Group 0 is お早う and the other 26 are お礼. Loading stops at 26 groups, so the last お礼 is
    // dropped and 25 of them are found below.
    for (int g = 0; g < 27; ++g) {
        wordlist::PhraseMember a{"お", "オ", 0, 80, "10000000"};
        wordlist::PhraseMember b{g == 0 ? "早う" : "礼", g == 0 ? "ハヨー" : "レイ", 99, 1,
                                 "0000000F"};
        d.phrases.push_back({a, b});
    }
    auto bytes = wordlist::Build(d);
    DictionaryFile f;
    f.Attach(bytes);
    ASSERT_TRUE(f.CheckHeader());
    PhraseTable phrases;
    ASSERT_TRUE(phrases.Load(f.PhraseSection()));
    ASSERT_EQ(phrases.Groups().size(), 26u);
    const auto& first = phrases.Groups()[0];
    EXPECT_EQ(first.phrase->Surface(), "お早う");
    EXPECT_EQ(first.phrase->Reading(), "オハヨー");
    EXPECT_EQ(first.phrase->posCode, kPosCompound);
    EXPECT_EQ(first.phrase->kind, kWordPhrase);
    ASSERT_EQ(first.members.size(), 2u);
    EXPECT_EQ(first.members[0]->posCode, 80);
    EXPECT_EQ(first.members[0]->accentType, 0);
    // Two hex digits make one attribute byte: "10000000" gives 0x10 in byte 0 and "0000000F" gives
    // 0x0F in byte 3. An accent of 99 means not given.
    EXPECT_EQ(first.members[0]->attributes[0], 0x10);
    EXPECT_EQ(first.members[1]->accentType, kAccentNotGiven);
    EXPECT_EQ(first.members[1]->attributes[3], 0x0F);

    EXPECT_EQ(phrases.Lookup(ToChars("お早うございます")).size(), 1u);
    EXPECT_EQ(phrases.Lookup(ToChars("お礼")).size(), 25u);
    EXPECT_TRUE(phrases.Lookup(ToChars("あ")).empty());

    // A header without a phrase section, and one pointing past the file.
    DictionaryFile none;
    auto plain = wordlist::Build(wordlist::Standard());
    none.Attach(plain);
    ASSERT_TRUE(none.CheckHeader());
    EXPECT_TRUE(none.PhraseSection().empty());
    // The top byte of the section's offset. The header check still passes, and the bad offset only
    // costs the phrases.
    bytes[56] = 0x7F;
    f.Attach(bytes);
    ASSERT_TRUE(f.CheckHeader());
    EXPECT_TRUE(f.PhraseSection().empty());
}

// The five leads include both ends of the ranges 0x81 to 0x9F and 0xE0 to 0xFC. The trails run
// over 0x7F as well, which Shift_JIS leaves unused, so the transform is tested without a gap.
TEST(PhraseSection, TransformRoundTripsEveryDoubleByteCharacter) {
    for (int lead : {0x81, 0x88, 0x9F, 0xE0, 0xFC})
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            SjisChar c = MakeChar(uint8_t(lead), uint8_t(trail));
            EXPECT_EQ(DecodePhraseChar(EncodePhraseChar(c)), c);
        }
}

}  // namespace
}  // namespace kelva::lgproc
