/*
 * Checks the path of a user dictionary from text to compiled records and back.
 * CompileUserDictionary turns the lines into byte records sorted by surface, and the search, the
 * insert position, the bucket index and the written text are all tested on those records. Its
 * result is the size of the records in bytes, or a negative code. Strings are Shift-JIS, two bytes
 * for each Japanese character, and the sizes and offsets expected here rest on that. The last
 * tests fix the layout of the interface structures and the names of shared mappings.
 */
#include "user_dictionary.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "sjis_char.h"
#include "user_registry.h"

namespace kelva::lgproc {
namespace {

const std::string kHeader = "[LinguisticDictionary]\r\n";

std::vector<std::string> Listing(const std::vector<LNG_WORDRECORD>& records) {
    std::vector<std::string> out;
    for (const LNG_WORDRECORD& r : records)
        out.push_back(std::string(r.surface) + "," + r.reading + "," + std::to_string(r.type));
    return out;
}

// The search runs on the normalised word, so an ending that fits the type has already been cut
// from it and turned into a code.
std::vector<LNG_WORDRECORD> Search(const std::vector<uint8_t>& records, const char* surface,
                                   const char* reading, int type) {
    NormalWord w;
    EXPECT_EQ(NormaliseWord(surface, reading, type, WordMode::kSearch, w), 0);
    return SearchUserDictionary(records, w);
}

TEST(UserDictionaryFile, HeaderAndLineEnds) {
    std::vector<uint8_t> records;
    // A record takes six bytes plus two for each character of surface and reading: 雨,アメ,1 gives 6
    // + 2 + 4 = 12, and two such words 24. A header with no words is valid and gives 0. LF or CR
    // alone also ends a line, but a bare header with just one of them is 23 bytes and is refused,
    // one short of the 24 of kHeader. A 0x1A or a zero byte ends the text, so the word after it is
    // not read. The zero byte case gives its length, 36, because a plain literal would stop at the
    // zero.
    const std::pair<std::string, int> cases[] = {
        {kHeader, 0},
        {"[LinguisticDictionary]\n", -5},  // 23 bytes
        {"[LinguisticDictionary]\r", -5},
        {"[LinguisticDictionary]\r\n\x1A雨,アメ,1\r\n", 0},
        {std::string("[LinguisticDictionary]\r\n\0雨,アメ,1\r\n", 36), 0},
        {"[LinguisticDictionary]\n雨,アメ,1\n", 12},
        {"[LinguisticDictionary]\r雨,アメ,1\r飴,アメ,1\r", 24},
        {"[LinguisticDictionary]\r\n雨,アメ,1", 12},  // last line without its end
        {"[LinguisticDictionary] \r\n雨,アメ,1\r\n", -5},
        {"[LinguisticDictionarY]\r\n雨,アメ,1\r\n", -5},
        {"", -5},
    };
    for (const auto& [text, result] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CompileUserDictionary(text, records), result);
    }
}

TEST(UserDictionaryFile, InvalidLinesAreSkipped) {
    std::vector<uint8_t> records;
    const std::string text = kHeader +
                             "雨,アメ,1,2\r\n"   // four fields
                             "雨a,アメ,1\r\n"    // a single-byte character
                             "雨,アメ,17\r\n"    // type out of range
                             "雨,アメ,\r\n"      // no type
                             ",アメ,1\r\n"       // no surface
                             "雨　,アメ,1\r\n"   // full-width space
                             "書き,カキ,11\r\n"  // fails the word check
                             "飴,アメ,１\r\n"    // full-width digit
                             "\r\n"
                             "雨,アメ,01\r\n";
    // Two lines survive at 12 bytes each: the one with the full-width digit and the one with 01.
    // Both types are written back as a plain 1.
    ASSERT_EQ(CompileUserDictionary(text, records), 24);
    std::string back;
    ASSERT_TRUE(WriteUserDictionaryText(records, back));
    EXPECT_EQ(back, kHeader + "飴,アメ,1\r\n雨,アメ,1\r\n");
    // Only invalid lines: not a usable dictionary.
    EXPECT_EQ(CompileUserDictionary(kHeader + "雨,アメ,17\r\n", records), -5);
}

TEST(UserDictionaryFile, RoundTripOfEveryWordType) {
    // Lines as the library writes them, in its order; type 0 only searches.
    const std::string lines =
        "ＡＢＣ,エービーシー,16\r\n"
        "ああ,アア,10\r\n"
        "しかし,シカシ,9\r\n"
        "とても,トテモ,8\r\n"
        "雨,アメ,1\r\n"
        "雨季,ウキ,5\r\n"
        "見る,ミル,12\r\n"
        "国連,コクレン,7\r\n"
        "山田,ヤマダ,2\r\n"
        "書く,カク,11\r\n"
        "静かだ,シズカダ,15\r\n"
        "赤い,アカイ,14\r\n"
        "太郎,タロー,3\r\n"
        "東京,トーキョー,4\r\n"
        "読書,ドクショ,6\r\n"
        "勉強する,ベンキョースル,13\r\n"
        "論ずる,ロンズル,13\r\n";
    std::vector<uint8_t> records;
    ASSERT_GT(CompileUserDictionary(kHeader + lines, records), 0);
    std::string back;
    ASSERT_TRUE(WriteUserDictionaryText(records, back));
    EXPECT_EQ(back, kHeader + lines);
    std::vector<std::string> types;
    // Empty surface, empty reading and type 0 set no condition, so every record is returned.
    for (const LNG_WORDRECORD& r : Search(records, "", "", 0))
        types.push_back(std::to_string(r.type));
    EXPECT_EQ(types.size(), 17u);
    // Normalised on the way: LF, hiragana and half-width text come back as
    // the library writes them.
    ASSERT_GT(CompileUserDictionary("[LinguisticDictionary]\nかく,かく,11\n", records), 0);
    ASSERT_TRUE(WriteUserDictionaryText(records, back));
    EXPECT_EQ(back, kHeader + "かく,カク,11\r\n");
}

TEST(UserDictionaryFile, AFileOutOfOrderIsCompiledInSurfaceOrder) {
    // Written by hand: the lookup, the index and erasing need the order.
    std::vector<uint8_t> records;
    ASSERT_GT(CompileUserDictionary(kHeader + "雪,ユキ,1\r\n雨,ウ,1\r\n雪,セツ,1\r\n亜,ア,1\r\n",
                                    records),
              0);
    std::string back;
    ASSERT_TRUE(WriteUserDictionaryText(records, back));
    // Words with the same surface keep their order in the file: ユキ stays ahead of セツ, although セ
    // has the lower code.
    EXPECT_EQ(back, kHeader + "亜,ア,1\r\n雨,ウ,1\r\n雪,ユキ,1\r\n雪,セツ,1\r\n");
    // The last value is the stored code, not the type; for type 1 both are 1.
    EXPECT_TRUE(FindWordPosition(records, {ToChars("雨"), ToChars("ウ"), 1}).found);
}

TEST(UserDictionaryFile, SearchByPrefixEndingAndType) {
    std::vector<uint8_t> records;
    ASSERT_GT(
        CompileUserDictionary(
            kHeader + "書く,カク,11\r\n書籍,ショセキ,1\r\n勉強する,ベンキョースル,13\r\n", records),
        0);
    // 書く is stored as 書 plus the code of its ending, so the prefix 書 matches both words.
    EXPECT_EQ(Listing(Search(records, "書", "", 0)),
              (std::vector<std::string>{"書く,カク,11", "書籍,ショセキ,1"}));
    // The ending is part of the match: 書 with く fits the first word and rules out 書籍.
    EXPECT_EQ(Listing(Search(records, "書く", "", 0)), (std::vector<std::string>{"書く,カク,11"}));
    // 書 has no ending that fits type 11, so the search goes by the class code of the type, which
    // covers the code of 書く.
    EXPECT_EQ(Listing(Search(records, "書", "", 11)), (std::vector<std::string>{"書く,カク,11"}));
    EXPECT_EQ(Listing(Search(records, "", "ショ", 0)),
              (std::vector<std::string>{"書籍,ショセキ,1"}));
    EXPECT_EQ(Listing(Search(records, "", "カク", 0)), (std::vector<std::string>{"書く,カク,11"}));
    // The first character of a two-character ending is enough.
    EXPECT_EQ(Listing(Search(records, "勉強す", "", 0)),
              (std::vector<std::string>{"勉強する,ベンキョースル,13"}));
    // Type 1 has no endings, and 書く is stored under a code of type 11, so nothing matches.
    EXPECT_TRUE(Search(records, "書く", "", 1).empty());
}

TEST(UserDictionaryFile, PositionsKeepSurfaceOrder) {
    std::vector<uint8_t> records;
    ASSERT_GT(CompileUserDictionary(kHeader + "雨,アメ,1\r\n雨,ウ,1\r\n雨季,ウキ,1\r\n", records),
              0);
    auto at = [&](const char* surface, const char* reading, int code) {
        return FindWordPosition(records, {ToChars(surface), ToChars(reading), code});
    };
    // The first record is 6 + 2 + 4 = 12 bytes and the second 6 + 2 + 2 = 10, so the third starts
    // at 22. With 14 bytes for 雨季 the records end at 36.
    const size_t second = 12, third = 22;
    EXPECT_TRUE(at("雨", "ウ", 1).found);
    // found needs surface, reading and code to agree. The offset is then that of the word itself;
    // otherwise it is where a new word has to be inserted.
    EXPECT_EQ(at("雨", "ウ", 1).offset, second);
    // A new word of a present surface goes before the words of that surface.
    EXPECT_FALSE(at("雨", "アマ", 1).found);
    EXPECT_EQ(at("雨", "アマ", 1).offset, 0u);
    EXPECT_EQ(at("雨", "ウ", 5).offset, 0u);
    // 戸 (0x8CCB) sorts after 季 (0x8B47), so the word belongs behind the last record.
    EXPECT_EQ(at("雨戸", "アマド", 1).offset, records.size());
    EXPECT_EQ(at("雨雲", "アマグモ", 1).offset, third);  // 雲 sorts before 季
    EXPECT_EQ(at("あ", "ア", 1).offset, 0u);
}

TEST(UserDictionaryFile, AtMostSixteenBuckets) {
    // Words of 127 characters in ascending first characters, as many as fit.
    std::vector<uint8_t> records;
    std::string text = kHeader;
    std::string tail;
    for (int i = 0; i < 126; ++i) tail += "亜";
    std::string reading;
    for (int i = 0; i < 32; ++i) reading += "ア";
    int words = 0;
    // 24 lead bytes with 188 trail bytes each would give 4512 characters; the count stops at 3200.
    // Each word has its own first character, and they ascend.
    for (uint8_t lead = 0x88; lead <= 0x9F && words < 3200; ++lead)
        for (uint8_t trail = 0x40; trail <= 0xFC && words < 3200; ++trail) {
            // 0x7F is not a trail byte in Shift-JIS.
            if (trail == 0x7F) continue;
            ++words;
            text += char(lead);
            text += char(trail);
            text += tail + "," + reading + ",1\r\n";
        }
    // Each record is 6 + 2 * (127 + 32) = 324 bytes, so 3200 of them take 1036800, above 0xF0000
    // (983040).
    ASSERT_GT(CompileUserDictionary(text, records), 0xF0000);
    const BucketIndex index = BuildBucketIndex(records);
    EXPECT_EQ(index.count, 16);
    // starts has one entry more than there are buckets; the last is the end of the records, so
    // bucket k runs from starts[k] to starts[k + 1].
    EXPECT_EQ(index.starts[16], records.size());
    for (int k = 1; k < index.count; ++k) {
        // Rising first characters mean that no two buckets begin with the same character, and
        // rising starts that no bucket is empty.
        EXPECT_GT(index.firstChars[size_t(k)], index.firstChars[size_t(k - 1)]);
        EXPECT_GT(index.starts[size_t(k)], index.starts[size_t(k - 1)]);
    }
    // Every word is found through the index.
    UserDictionaryView view;
    view.words = records;
    view.bucketCount = index.count;
    view.firstChars = index.firstChars;
    view.starts = index.starts;
    int found = 0;
    StoredWord w;
    // ReadStoredWord fails at the end of the records, which ends the walk. All surfaces are 127
    // characters long and differ in the first, so each is a prefix word of itself alone and the
    // total is exactly 3200.
    for (size_t offset = 0; ReadStoredWord(records, offset, w); offset += w.length)
        ForEachUserPrefixWord(view, w.surface, [&](const UserWord&) {
            ++found;
            return true;
        });
    EXPECT_EQ(found, 3200);
    // One word more than the records may hold.
    text += "亜" + tail + "," + reading + ",1\r\n";
    for (int i = 0; i < 400; ++i) text += "亜" + tail + "," + reading + ",1\r\n";
    // With the 401 added words the records would need 3601 * 324 = 1166724 bytes, and the whole
    // text is refused with -6.
    EXPECT_EQ(CompileUserDictionary(text, records), -6);
}

TEST(UserDictionaryRecords, LayoutOfTheRecordsThatCrossTheInterface) {
    // These are checked when the test is compiled, so a changed layout stops the build. From 509
    // to 574 the reading has 65 bytes, enough for 32 two-byte characters and the closing zero.
    static_assert(sizeof(LNG_WORDRECORD) == 578);
    static_assert(offsetof(LNG_WORDRECORD, reading) == 509);
    static_assert(offsetof(LNG_WORDRECORD, type) == 574);
    // The parameter block keeps its field order with native pointers.
    static_assert(offsetof(LNG_WORDPARAM, dictionary) == 0);
    static_assert(offsetof(LNG_WORDPARAM, surface) == sizeof(void*));
    static_assert(offsetof(LNG_WORDPARAM, reading) > offsetof(LNG_WORDPARAM, surface));
    static_assert(offsetof(LNG_WORDPARAM, type) > offsetof(LNG_WORDPARAM, reading));
    static_assert(offsetof(LNG_WORDPARAM, count) > offsetof(LNG_WORDPARAM, reserved));
    static_assert(offsetof(LNG_WORDPARAM, records) > offsetof(LNG_WORDPARAM, count));
    SUCCEED();
}

TEST(UserDictionaryRegistry, MappingNames) {
    char name[56];
    // The number ends the name in lower-case hexadecimal: 26 is 1a, padded with zeros.
    ASSERT_TRUE(MappingName(name, sizeof name, 26));
    EXPECT_STREQ(name, "SynthsizeUserDictionaryMappingObjectNameV60L000000001a");
    char small[12];
    // When space is short the text in front is cut and the eight digits are kept: 3 + 8 characters
    // and the closing zero fill the 12 bytes.
    ASSERT_TRUE(MappingName(small, sizeof small, 0xABCDEF12));
    EXPECT_STREQ(small, "Synabcdef12");
    char tiny[8] = "x";
    // Eight digits and a closing zero need nine bytes. With eight the call fails and leaves an
    // empty string, not the old content.
    EXPECT_FALSE(MappingName(tiny, sizeof tiny, 1));
    EXPECT_STREQ(tiny, "");
}

}  // namespace
}  // namespace kelva::lgproc
