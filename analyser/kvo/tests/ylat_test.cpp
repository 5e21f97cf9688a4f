/*
 * Reading fields are first decoded from application data built byte by byte, then the same
 * encoding gives readings to words added to a sample kernel. Sessions on that kernel turn a text
 * into a lattice with one node per character and one at the end, where arcs lead to later nodes
 * and readings hang on the node they start from. The tests walk those lists, ask for all reading
 * paths from a node and destroy what they were handed. Refused texts must leave the caller's
 * pointer alone.
 */
#include "ylat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kvo_fixture.h"

namespace kelva::kvo {
namespace {

using pavo::testing::Sjis;
using testing::Analyse;
using testing::SharedSession;

// The size is passed along because the data may hold zero bytes.
std::vector<std::string> Readings(const std::string& app) {
    return ReadingsOfAppData(reinterpret_cast<const unsigned char*>(app.data()), app.size());
}

// Application data: the length field, then the blocks.
std::string Short(const std::string& blocks) {
    // The count is a single byte and leaves out the two bytes of the field itself.
    return std::string{char(blocks.size()), 0} + blocks;
}

TEST(YlatTest, ReadingFieldsOfApplicationData) {
    // The packed kana of とうきょう and of こ, ー, "[" standing for ー.
    const std::string tokyo = "\x6F\x05\xC6\xA4\xAB\xE5\xA4", ko = "\x6F\x02\xB1\x5B";
    // A long-form entry: 127 bytes in the first chunk, a reading running
    // over the chunk's end, the rest after a length byte.
    std::string longData = std::string("\xFF\x12\x6E\x78") + std::string(120, 'z') + "\x6F\x04" +
                           "\xB1\xF1" + "\x02" + "\xC9\xBF";
    ASSERT_EQ(longData.size(), 1u + 127 + 3);
    // The count is 131, or 0x83, and 0x80 in the second byte marks the long form, where Short
    // writes 0. The reading claims four kana: two end the first chunk and two follow the length
    // byte, which must not be taken for kana.
    std::string longForm{char(longData.size()), char(0x80)};
    longForm += longData;
    // The low seven bits of a kind-1 block's first byte count the bytes after it: 0x88 covers
    // 0x12, the tag 0x6F, the count 5 and five kana. In the case of two readings the first claims
    // nine kana, but the next 0x6F ends it after two. Pieces with zero bytes need an explicit
    // length, since a plain literal would stop at the first zero.
    struct Case {
        const char* name;
        std::string app;
        std::vector<std::string> readings;
    } cases[] = {
        {"kind-1 block", Short("\x88\x12" + tokyo), {Sjis(u8"とうきょう")}},
        {"block with a kind byte", Short("\x09\x44\x12" + tokyo), {Sjis(u8"とうきょう")}},
        {"two readings, the first ending early at the next tag",
         Short(std::string("\x8B") + "\x6F\x09\xB1\x5B" + tokyo),
         {Sjis(u8"こー"), Sjis(u8"とうきょう")}},
        {"two blocks", Short("\x84" + ko + "\x88\x12" + tokyo), {Sjis(u8"こー"), Sjis(u8"とうきょう")}},
        {"fields of every size before the reading",
         Short(std::string("\x95") + "\x12\x31\x01\x41\x01\x02\x59\x01\x7A" + "\x70\x05\x02\xAA\xBB" +
               std::string("\x7E\x00\x00", 3) + ko),
         {Sjis(u8"こー")}},
        {"marks 7 and 8 left out", Short(std::string("\x86\x6F\x04\x07\xB1\x08\xB1")), {Sjis(u8"ここ")}},
        {"long form joins its chunks", longForm, {Sjis(u8"こんにち")}},
        {"an invalid tag ends the fields", Short(std::string("\x87\x80") + ko + "\x00"), {}},
        {"no data", std::string(2, '\0'), {}},
        {"a field running past the block", Short("\x83\x6E\x40\x01"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Readings(c.app), c.readings) << c.name;
}

// A reading field in a kind-1 block.
std::string ReadingApp(const std::vector<std::string>& kana) {
    // With no kana the block holds just this byte, which makes a word without a reading.
    std::string fields = "\x12";
    for (const std::string& k : kana) {
        fields += char(0x6F);
        fields += char(k.size() / 2);
        // A kana takes two bytes in CP932 and the second is kept, so きょう becomes 0x6F, 3, 0xAB,
        // 0xE5, 0xA4. This works for kana whose first byte is 0x82.
        for (size_t i = 1; i < k.size(); i += 2) fields += k[i];
    }
    // The count shares its byte with the 0x80 bit, so the fields must stay below 128 bytes.
    return std::string{char(0x80 | fields.size())} + fields;
}

pavo::testing::KernelFiles ReadingFiles() {
    pavo::testing::KernelFiles f = pavo::testing::SampleKernelFiles();
    // Narrow literals are CP932 already.
    auto w = [](const char8_t* key, std::vector<std::string> kana) {
        // The 57 comes back as the pos of the arc.
        return pavo::testing::FixtureWord{Sjis(key), 1, 1, 81, 57, 0, ReadingApp(kana), {}};
    };
    f.words.push_back(w(u8"今日", {"きょう", "こんにち"}));  // a homonym
    f.words.push_back(w(u8"今", {"いま"}));
    f.words.push_back(w(u8"日", {"ひ", "にち"}));
    f.words.push_back(w(u8"か", {}));
    f.words.push_back(w(u8"かい", {}));
    f.words.push_back(w(u8"テレビ", {}));
    return f;
}

std::vector<std::string> NodeReadings(const ylat_node& n) {
    std::vector<std::string> out;
    for (const ylat_reading* r = n.readings; r; r = r->next) out.push_back(r->text);
    return out;
}

// Paths are sorted so that tests don't depend on the order of the list. The list starts as null,
// so a failed call yields an empty result, and the status tells failure from a node without paths.
std::vector<std::string> Paths(kvo_session s, ylat* y, int start, int* status = nullptr) {
    ylist* list = nullptr;
    int r = kvo_yomi_allpaths(s, y, start, &list);
    if (status) *status = r;
    std::vector<std::string> out;
    for (ylist* e = list; e; e = e->next) out.push_back(e->text);
    kvo_destroy_ylist(s, &list);
    EXPECT_EQ(list, nullptr);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Sorted(std::vector<const char8_t*> texts) {
    std::vector<std::string> out;
    for (auto t : texts) out.push_back(Sjis(t));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(YlatTest, ReadingLatticeOfASentenceWithAHomonym) {
    SharedSession shared(ReadingFiles());
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    ylat* y = nullptr;
    ASSERT_EQ(kvo_get_ylat(s, Sjis(u8"今日は").c_str(), &y), 0);
    ASSERT_EQ(y->node_count, 4);
    // Node 0: 今 and 今日 with its two readings; readings last added first.
    EXPECT_EQ(y->nodes[0].arc_count, 2);
    EXPECT_EQ(NodeReadings(y->nodes[0]), (std::vector<std::string>{
                                             Sjis(u8"こんにち"), Sjis(u8"きょう"), Sjis(u8"いま")}));
    // Arcs run from the shorter word to the longer: 今 ends at node 1, 今日 at node 2. The homonym is
    // one arc with two readings, hence two arcs but three readings on node 0.
    const ymorph* today = y->nodes[0].arcs->next;
    EXPECT_EQ(y->nodes[0].arcs->to, &y->nodes[1]);
    EXPECT_EQ(today->to, &y->nodes[2]);
    EXPECT_EQ(today->dict_id, 0);
    EXPECT_EQ(today->pos, 57);
    unsigned char app[300] = {};
    EXPECT_EQ(kvo_ymorph_application_data(nullptr, const_cast<ymorph*>(today), app), 0);
    // The dots stand for one and two kana where the word has three and four, so the block is four
    // bytes short: 9 + 4 = 13. The first byte counts the block without the length field.
    EXPECT_EQ(app[0], ReadingApp({"..", "...."}).size() + 4);
    // Two readings of 今日, plus いま followed by either reading of 日, make four paths.
    EXPECT_EQ(Paths(s, y, 0), Sorted({u8"きょうは", u8"こんにちは", u8"いまひは", u8"いまにちは"}));
    EXPECT_EQ(Paths(s, y, 2), Sorted({u8"は"}));
    // A later call after an analysis in between makes its lattice again.
    EXPECT_EQ(Analyse(s, u8"東京に行く"), Sjis(u8"東京/73 に/55 行/118 く/119"));
    EXPECT_EQ(Paths(s, y, 1).size(), 2u);
    int status = -1;
    // Node 3 is the end node: starting there succeeds with no paths, while 4 is outside the
    // lattice and gives an error.
    EXPECT_TRUE(Paths(s, y, 3, &status).empty());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Paths(s, y, 4, &status).empty());
    EXPECT_EQ(status, KVO_CAT_READING | 1);
    EXPECT_EQ(kvo_destroy_ylat(s, &y), 0);
    EXPECT_EQ(y, nullptr);
}

TEST(YlatTest, OneCharacterArcsAndRedundantReadings) {
    SharedSession shared(ReadingFiles());
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    // Readings are listed per node in the order of the lattice, paths in any order. Each character
    // has its own arc even inside a longer word: テレビ can be read as て, れ, び or as one word, and
    // the equal paths are given once. Small ヵ and ヶ read as か and け, and ヴ as two characters.
    struct Case {
        const char8_t* text;
        std::vector<std::vector<const char8_t*>> readings;  // per node
        std::vector<const char8_t*> paths;
    } cases[] = {
        {u8"ぽぷぺ", {{u8"ぽ"}, {u8"ぷ"}, {u8"ぺ"}, {}}, {u8"ぽぷぺ"}},
        {u8"ヴアヵヶー", {{u8"う゛"}, {u8"あ"}, {u8"か"}, {u8"け"}, {u8"ー"}, {}},
         {u8"う゛あかけー"}},
        {u8"猫は", {{u8"＊"}, {u8"は"}, {}}, {}},  // every path through ＊ is left out
        {u8"１Ａ", {{u8"１"}, {u8"Ａ"}, {}}, {u8"１Ａ"}},
        {u8"テレビ", {{u8"て", u8"てれび"}, {u8"れ"}, {u8"び"}, {}}, {u8"てれび"}},
        // か and かい at node 0, い at node 1: かい is listed once.
        {u8"かい", {{u8"かい", u8"か"}, {u8"い"}, {}}, {u8"かい"}},
    };
    for (const Case& c : cases) {
        ylat* y = nullptr;
        ASSERT_EQ(kvo_get_ylat(s, Sjis(c.text).c_str(), &y), 0);
        ASSERT_EQ(y->node_count, c.readings.size());
        for (size_t i = 0; i < c.readings.size(); ++i) {
            std::vector<std::string> want;
            for (auto r : c.readings[i]) want.push_back(Sjis(r));
            EXPECT_EQ(NodeReadings(y->nodes[i]), want) << Sjis(c.text) << " node " << i;
        }
        EXPECT_EQ(Paths(s, y, 0), Sorted(c.paths)) << Sjis(c.text);
        kvo_destroy_ylat(s, &y);
    }
    // The arc of a character that starts no word.
    ylat* y = nullptr;
    ASSERT_EQ(kvo_get_ylat(s, Sjis(u8"ヴ").c_str(), &y), 0);
    const ymorph* a = y->nodes[0].arcs;
    // A dict_id of -1 marks an arc that comes from no dictionary; asking for its application data
    // still succeeds.
    EXPECT_EQ(std::vector<int>({a->lc, a->rc, a->sc, a->pos, a->dict_id, a->entry}),
              std::vector<int>({1, 1, 0x55, 222, -1, 0}));
    unsigned char app[4] = {9, 9};
    EXPECT_EQ(kvo_ymorph_application_data(nullptr, const_cast<ymorph*>(a), app), 0);
    kvo_destroy_ylat(s, &y);
}

TEST(YlatTest, TextsTheReadingLatticeRefuses) {
    SharedSession shared(ReadingFiles());
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    // An address that is no lattice serves as a marker and is never followed. It would show if a
    // refused call wrote to y, even if it wrote null.
    ylat* y = reinterpret_cast<ylat*>(&shared);
    EXPECT_EQ(kvo_get_ylat(s, "", &y), KVO_CAT_READING | 1);
    EXPECT_EQ(kvo_get_ylat(s, "A", &y), KVO_CAT_READING | 1);
    std::string longest;
    for (int k = 0; k < KVO_YLAT_MAX_CHARS; ++k) longest += Sjis(u8"ぽ");
    const int refused = KVO_CAT_READING | KVO_LATTICE | KVO_TOO_LONG;
    EXPECT_EQ(kvo_get_ylat(s, (longest + Sjis(u8"ぽ")).c_str(), &y), refused);
    EXPECT_EQ(kvo_get_ylat(s, (longest + longest).c_str(), &y), refused);
    EXPECT_EQ(kvo_get_ylat(s, "ABCD", &y), refused);
    // The session keeps the code of the last refused call.
    EXPECT_EQ(kvo_get_error_code(s), refused);
    // Nothing was handed out on failure.
    EXPECT_EQ(y, reinterpret_cast<ylat*>(&shared));
    y = nullptr;
    ASSERT_EQ(kvo_get_ylat(s, longest.c_str(), &y), 0);
    // The longest text has 254 characters, and the end node makes 255.
    EXPECT_EQ(y->node_count, 255);
    // ぽ has one reading and starts no longer word here, so the lattice is a single chain whose
    // path equals the text.
    EXPECT_EQ(Paths(s, y, 0), std::vector<std::string>{longest});
    kvo_destroy_ylat(s, &y);
}

}  // namespace
}  // namespace kelva::kvo
