// The word attribute record byte for byte, the readings it can hold, and
// the reader of dictionary application data.
#include "word_attributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kelva::htmconv {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Joins the parts in order, so an expected record can be written field by field with its length
// bytes in plain sight.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The second bytes of a reading's characters.
Bytes Packed(const std::string& reading) {
    Bytes out;
    // Counts on two bytes for each character: a reading of three kana is six bytes, and those at
    // 1, 3 and 5 are kept.
    for (size_t i = 1; i < reading.size(); i += 2) out.push_back(uint8_t(reading[i]));
    return out;
}

// Builds the head form (tag, a zero byte, length, payload) and turns it into the stored form,
// which leaves out the zero byte. The stored size is therefore the length plus 2 for the tag and
// the length byte itself.
Bytes Stored(const WordAttributes& a) {
    uint8_t head[256], element[258];
    uint8_t length = 0;
    EXPECT_TRUE(BuildWordAttributeRecord(a, head, length));
    EXPECT_EQ(head[1], 0);
    const size_t size = StoredElement(head, element);
    EXPECT_EQ(size, size_t(length) + 2);
    return Bytes(element, element + size);
}

// Sets only the two texts. Every other field keeps its default, so the attribute bytes expected
// below also pin the defaults of WordAttributes.
WordAttributes Word(const std::string& word, const std::string& reading) {
    WordAttributes a;
    a.word = word;
    a.reading = reading;
    return a;
}

TEST(WordAttributeRecordTest, StoredElementsAreByteExactAndReadBack) {
    // kind, first and second category, the two conditions, level rule,
    // level, mode: what the library writes for a user word.
    const Bytes attributes = {2, 255, 255, 0, 0, 1, 4, 1};
    // The length byte counts what follows it. For "例え" with "たとえ" that is 8 attributes, a count
    // and 4 word bytes, a count and 3 packed reading bytes: 8 + 1 + 4 + 1 + 3 = 17. Without the
    // reading it is 13, without the word 9.
    struct Case {
        std::string word, reading;
        Bytes stored;
        std::string readBack;
    } cases[] = {
        {"例え", "たとえ", Cat({{0x6E, 17}, attributes, {4}, Of("例え"), {3}, Packed("たとえ")}),
         "たとえ"},
        {"例え", "", Cat({{0x6E, 13}, attributes, {4}, Of("例え")}), ""},
        // Without a word the record ends after W, even with a reading.
        {"", "たとえ", Cat({{0x6E, 9}, attributes, {0}}), ""},
        {"語", "ー・あ", Cat({{0x6E, 15}, attributes, {2}, Of("語"), {3, 0x5B, 0x45, 0xA0}}),
         "ー・あ"},
        {"ＡＢ", "ａｂ１", Cat({{0x6E, 17}, attributes, {4}, Of("ＡＢ"), {3}, Packed("ａｂ１")}),
         "ａｂ１"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word + "/" + c.reading);
        const Bytes stored = Stored(Word(c.word, c.reading));
        EXPECT_EQ(stored, c.stored);

        // Read back from a slot in the head form, as the list reader makes.
        uint8_t slot[256] = {};
        // The length moves from index 1 to index 2, and slot[1] stays 0 from the initializer; the
        // payload follows from index 3.
        slot[0] = stored[0];
        slot[2] = stored[1];
        std::memcpy(slot + 3, stored.data() + 2, stored.size() - 2);
        WordAttributes back;
        // Old text is put in first, so a record without a word or reading has to clear the field
        // and not merely leave it alone.
        back.word = back.reading = "old";
        ASSERT_TRUE(ParseWordAttributeRecord(slot, back));
        // Index 10 is the word's byte count, after tag, length and 8 attributes. When it is 0 the
        // word must come back empty.
        EXPECT_EQ(back.word, c.stored[10] ? c.word : "");
        EXPECT_EQ(back.reading, c.readBack);
        EXPECT_EQ(back.kind, 2);
        EXPECT_EQ(back.levelRule, 1);
        EXPECT_EQ(back.level, 4);
        EXPECT_EQ(back.firstCategory, 255);
        EXPECT_EQ(back.mode, kModeReplace);
    }
    EXPECT_EQ(Stored(Word("例え", "たとえ")).size(), 19u);
    EXPECT_EQ(Stored(Word("例え", "")).size(), 15u);

    WordAttributes untouched;
    untouched.word = "keep";
    // A record with another tag is refused before anything is written to the target.
    uint8_t other[256] = {0x6F, 0, 1, 0xA0};
    EXPECT_FALSE(ParseWordAttributeRecord(other, untouched));
    EXPECT_EQ(untouched.word, "keep");
}

TEST(WordAttributeRecordTest, ReadingsTheDataCannotHoldAreRefused) {
    // Only the second byte of each character is stored, so anything that
    // would not come back as itself is refused before it is built.
    struct Case {
        // The two flags differ only for "・", which a replacement reading may hold and an entry
        // reading may not. The last two rows mark the limit: 32 characters pass, 33 do not.
        std::string reading;
        bool replacement, entry;
    } cases[] = {
        {"たとえ", true, true},
        {"ＡＢ０９ａｚ", true, true},
        {"ーあ", true, true},
        {"ー・あ", true, false},  // the engine reads a stored "・" back as another code
        {"タトエ", false, false},
        {"tate", false, false},
        {"漢字", false, false},
        {"あ\x82", false, false},  // half a character
        {"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ", true, true},
        {"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむ", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        EXPECT_EQ(IsReplacementReading(c.reading), c.replacement);
        EXPECT_EQ(IsEntryReading(c.reading), c.entry);
        // A marker byte: a refused build must leave it in place, so the caller's buffer is not
        // half written.
        uint8_t head[256] = {0xAA};
        uint8_t length = 0;
        // The builder has to agree with IsReplacementReading, not with the stricter entry rule.
        EXPECT_EQ(BuildWordAttributeRecord(Word("語", c.reading), head, length), c.replacement);
        if (!c.replacement) {
            EXPECT_EQ(head[0], 0xAA);
        }
    }
    uint8_t head[256];
    uint8_t length = 0;
    EXPECT_TRUE(BuildWordAttributeRecord(Word(std::string(40, 'w'), ""), head, length));
    // The word limit is counted in bytes: 40 fit and 41 are refused, whatever characters they make
    // up.
    EXPECT_FALSE(BuildWordAttributeRecord(Word(std::string(41, 'w'), ""), head, length));
}

TEST(AppDataTest, ElementsOfPlainAndSegmentedData) {
    struct Case {
        // In plain data a third byte with 0x80 set carries the area length in its low bits, so
        // 0x85 means 5 and the entry byte is taken as 1. Without that bit the next byte is the
        // entry byte and counts in the length: 5 leaves an area of 4.
        const char* what;
        Bytes data;
        bool ok;
        uint16_t area;
        uint8_t entry;
        // Tags come with or without a sub byte and a length byte in the data, but a slot has
        // places for both. 0x31 0x07 becomes 0x31, 0, 1, 0x07, and the lone 0x01 becomes 0x01, 0,
        // 0.
        std::vector<Bytes> slots;  // tag, sub, length, payload
    } cases[] = {
        {"plain, third byte 0x85",
         {0x05, 0x00, 0x85, 0x01, 0x31, 0x07, 0x6F, 0x00},
         true,
         5,
         1,
         {{0x01, 0, 0}, {0x31, 0, 1, 0x07}, {0x6F, 0, 0}}},
        {"plain with an entry byte",
         {0x05, 0x00, 0x05, 0x09, 0x45, 0x01, 0x02, 0x02},
         true,
         4,
         9,
         {{0x45, 0, 2, 0x01, 0x02}, {0x02, 0, 0}}},
        {"sub byte and length",
         {0x07, 0x00, 0x87, 0x70, 0x05, 0x02, 0xA0, 0xA1, 0x03, 0x7E},
         true,
         7,
         1,
         {{0x70, 5, 2, 0xA0, 0xA1}, {0x03, 0, 0}}},
        // Segments of 2 and 3 bytes joined: 0x6F 0x03 | 0xA0 0xA1 0xA2.
        {"segmented",
         {0x08, 0x80, 0x82, 0x6F, 0x03, 0x03, 0xA0, 0xA1, 0xA2},
         true,
         5,
         1,
         {{0x6F, 0, 3, 0xA0, 0xA1, 0xA2}}},
        {"segmented area above 255", {0x00, 0x81, 0x82, 0x01, 0x02}, false, 0, 0, {}},
        {"invalid tag keeps what came before",
         {0x04, 0x00, 0x84, 0x01, 0x7F, 0x02},
         false,
         4,
         1,
         {{0x01, 0, 0}}},
        {"an element past the area ends the list",
         {0x04, 0x00, 0x84, 0x02, 0x6F, 0x09, 0xA0},
         true,
         4,
         1,
         {{0x02, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppDataElementList list;
        // A wrong count put in beforehand: the parser must set it on the failing paths too,
        // including the one that finds no element.
        list.count = 99;
        EXPECT_EQ(ParseAppData(c.data.data(), c.data.size(), list), c.ok);
        EXPECT_EQ(list.areaLength, c.area);
        EXPECT_EQ(list.entryByte, c.entry);
        // Has to stop the test on a mismatch, because the loop below indexes the elements by the
        // expected count.
        ASSERT_EQ(list.count, int(c.slots.size()));
        ASSERT_EQ(list.elements.size(), c.slots.size());
        for (size_t i = 0; i < c.slots.size(); ++i) {
            const AppDataElement& e = list.elements[i];
            EXPECT_EQ(Bytes(e.bytes, e.bytes + c.slots[i].size()), c.slots[i]) << i;
            // The rest of the 256-byte slot must be zero. ASSERT ends at the first wrong byte
            // instead of reporting each one.
            for (size_t k = c.slots[i].size(); k < 256; ++k) ASSERT_EQ(e.bytes[k], 0) << i;
        }
    }
}

TEST(AppDataTest, TheEntryReadingAndTheWordAttributesComeBackFromData) {
    // An entry reading "あー・" with a stray line feed, then a word
    // attribute record.
    const Bytes record = Stored(Word("例え", "たとえ"));
    Bytes data = Cat({{0x00, 0x00, 0x00}, {0x6F, 4, 0xA0, 0x0A, 0x5B, 0x45}, record});
    // The length can be set only once the parts are joined: 6 bytes of reading element and 19 of
    // record make 25, so the byte becomes 0x99. The two bytes before it stay 0, as this form takes
    // its length from the third.
    data[2] = uint8_t(0x80 | (data.size() - 3));
    AppDataElementList list;
    ASSERT_TRUE(ParseAppData(data.data(), data.size(), list));
    std::string reading;
    ASSERT_TRUE(DecodeEntryReading(list, reading));
    // 0xA0, 0x5B and 0x45 give back the three characters, and the 0x0A between them is skipped.
    EXPECT_EQ(reading, "あー・");
    ASSERT_EQ(list.count, 2);
    WordAttributes a;
    // A parsed slot is already in the head form, so it goes to the record parser without
    // conversion.
    ASSERT_TRUE(ParseWordAttributeRecord(list.elements[1].bytes, a));
    EXPECT_EQ(a.word, "例え");
    EXPECT_EQ(a.reading, "たとえ");

    const Bytes empty = {0x02, 0x00, 0x82, 0x6F, 0x00};
    ASSERT_TRUE(ParseAppData(empty.data(), empty.size(), list));
    // An empty reading element counts as found: the result is true and the old text is cleared.
    // Data with no such element, as in the last case, gives false.
    reading = "x";
    EXPECT_TRUE(DecodeEntryReading(list, reading));
    EXPECT_EQ(reading, "");

    const Bytes none = {0x01, 0x00, 0x81, 0x01};
    ASSERT_TRUE(ParseAppData(none.data(), none.size(), list));
    EXPECT_FALSE(DecodeEntryReading(list, reading));
}

}  // namespace
}  // namespace kelva::htmconv
