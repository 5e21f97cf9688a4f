// Records kept inline, in a text or binary data file, hybrid and split:
// insertion, duplicates, results, deletion, reopening, tolerant opening
// without the data file, and the dump.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "lattice/arena.h"
#include "platform/byte_order.h"
#include "trie_fixture.h"

using namespace kelva::trie::testing;

namespace {

// total(F) keylen key datalen(F) data
std::string Binary(int f, const std::string& key, const std::string& data) {
    std::string r;
    // Writes a length in f bytes, little-endian for 2. With f at 1 the value must fit in one byte.
    auto put = [&](size_t v) {
        if (f == 2)
            kelva::platform::AppendLe16(r, static_cast<uint16_t>(v));
        else
            r += static_cast<char>(v);
    };
    // The total counts its own field too. For f = 2, key "kez" and "gamma-data" it is 3 + 10 + 1 +
    // 4 = 18, the size of the finished string.
    put(key.size() + data.size() + 1 + 2 * f);
    r += static_cast<char>(key.size());
    r += key;
    put(data.size());
    r += data;
    return r;
}

struct Form {
    const char* name;
    // For hybrid and split forms dataLength is the inline part plus 4 offset bytes: 7 keeps 3
    // bytes of data in the index, 9 keeps 5.
    int16_t position, type, dataLength, field;
    bool text;
};

// Runs one test body for each storage form. Rec gives the bytes to insert and Seen the bytes a
// search should hand back, so the body needs few branches on the form.
class RecordsTest : public ::testing::TestWithParam<Form> {
  protected:
    void TearDown() override { mem_reset(); }
    std::string Rec(const std::string& key, const std::string& data) const {
        const Form& f = GetParam();
        return f.text ? data : Binary(f.field, key, data);
    }
    // What a USER_DEF callback receives for a stored record.
    std::string Seen(const std::string& key, const std::string& data) const {
        const Form& f = GetParam();
        // The terminating zero belongs to the record the callback receives.
        if (f.text) return data + std::string(1, '\0');
        if (f.position == ON_DISK) return Binary(f.field, key, data);
        // With dataLength 9, "beta-data" is seen as "beta-"; with 7, as "bet".
        std::string head = data.substr(0, size_t(f.dataLength - 4));
        return head;  // the inline part (offset bytes follow)
    }
    std::vector<std::string> Hits(tp* h, const std::string& key) {
        std::vector<std::string> out;
        for (const auto& hit : Collect(h, trie_search_da, key.c_str())) {
            const Form& f = GetParam();
            // The 4 offset bytes depend on where the rest of the data was stored, so they are cut
            // off before comparing.
            out.push_back(f.position == HYBRID || f.position == SPLIT
                              ? hit.record.substr(0, size_t(f.dataLength - 4))
                              : hit.record);
        }
        return out;
    }
    TempDir dir_;
    std::string index_ = dir_.File("r.idx");
    std::string data_ = dir_.File("r.dic");
};

TEST_P(RecordsTest, StoreFindDeleteReopenAndDump) {
    const Form& f = GetParam();
    IndexShape shape;
    shape.dataPosition = f.position;
    shape.dataType = f.type;
    shape.dataLength = f.dataLength;
    shape.binaryField = f.field;
    MakeEmptyIndex(index_, shape, data_);
    tp* h = trie_open(index_.c_str(), data_.c_str(), "r+");
    ASSERT_NE(h, nullptr) << errno;
    const std::string a = "alpha-data", b = "beta-data", c = "gamma-data";
    ASSERT_EQ(trie_insert_da(h, "key", Rec("key", a).c_str()), 1) << errno;
    EXPECT_EQ(trie_insert_da(h, "key", Rec("key", a).c_str()), 0);
    EXPECT_EQ(errno, TRIE_E_DUPLICATE);
    ASSERT_EQ(trie_insert_da(h, "key", Rec("key", b).c_str()), 1);
    ASSERT_EQ(trie_insert_da(h, "kez", Rec("kez", c).c_str()), 1);
    // Newest first: b was inserted after a.
    EXPECT_EQ(Hits(h, "key"), (std::vector<std::string>{Seen("key", b), Seen("key", a)}));

    mem_reset();
    trie_result* data = trie_search_da(h, "kez", DATA);
    ASSERT_NE(data, nullptr);
    if (f.text) {
        EXPECT_STREQ(static_cast<const char*>(data->value), ("kez\t" + c).c_str());
    } else if (f.position == ON_DISK) {
        const std::string whole = Binary(f.field, "kez", c);
        EXPECT_EQ(std::string(static_cast<const char*>(data->value), whole.size()), whole);
    }
    // The DATA value belongs to the caller, who must free it.
    std::free(data->value);

    ASSERT_EQ(trie_delete(h, "key", Rec("key", a).c_str()), 1);
    // The key still holds b, so the error is about the record and not about the key.
    EXPECT_EQ(trie_delete(h, "key", Rec("key", a).c_str()), 0);
    EXPECT_EQ(errno, TRIE_E_NO_RECORD);
    EXPECT_EQ(Hits(h, "key"), (std::vector<std::string>{Seen("key", b)}));
    ASSERT_EQ(trie_close(h), 1);

    tp* r = trie_open(index_.c_str(), data_.c_str(), "r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Hits(r, "key"), (std::vector<std::string>{Seen("key", b)}));
    // The dump is the builder's input: records in key order.
    std::string dumpPath = dir_.File("dump");
    FILE* out = std::fopen(dumpPath.c_str(), "wb");
    ASSERT_EQ(trie_dump_file(out, r), 1);
    // Closed before reading back, so that buffered output has reached the file.
    std::fclose(out);
    auto bytes = ReadBytes(dumpPath);
    // Hybrid and split records must come out whole, with the inline part and the remainder joined
    // again.
    std::string expected = f.text ? "key\t" + b + "\nkez\t" + c + "\n"
                                  : Binary(f.field, "key", b) + Binary(f.field, "kez", c);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    trie_close(r);

    // Without its data file, a tolerant open leaves out what it would read.
    std::remove(data_.c_str());
    tp* t = trie_open(index_.c_str(), data_.c_str(), "f");
    ASSERT_NE(t, nullptr);
    // On-disk forms have no data in the index and lose the hit, while hybrid and split still
    // return their inline part.
    EXPECT_EQ(Hits(t, "key").size(), f.position == ON_DISK ? 0u : 1u);
    mem_reset();
    // POINT finds the key in each form, since it does not need the record's data.
    EXPECT_NE(trie_search_da(t, "key", POINT), nullptr);
    trie_close(t);
}

const Form kForms[] = {
    {"text_on_disk", ON_DISK, TEXT_DATA, 4, 1, true},
    {"binary_on_disk", ON_DISK, BINARY_DATA, 4, 1, false},
    {"hybrid", HYBRID, HYBRID, 7, 1, false},
    {"split", SPLIT, SPLIT, 9, 2, false},
};

INSTANTIATE_TEST_SUITE_P(Trie, RecordsTest, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordChecks, KeyFieldAndInlinePart) {
    TempDir dir;
    IndexShape shape;
    shape.dataPosition = SPLIT;
    shape.dataType = SPLIT;
    shape.dataLength = 9;
    shape.binaryField = 2;
    std::string index = dir.File("s.idx"), data = dir.File("s.dic");
    MakeEmptyIndex(index, shape, data);
    tp* h = trie_open(index.c_str(), data.c_str(), "r+");
    ASSERT_NE(h, nullptr);
    // The record names the key "kex" but is inserted under "key", and the two must agree.
    EXPECT_EQ(trie_insert_da(h, "key", Binary(2, "kex", "data-data").c_str()), 0);
    EXPECT_EQ(errno, TRIE_E_RECORD_KEY);
    EXPECT_EQ(trie_insert_da(h, "key", Binary(2, "key", "abc").c_str()), 0);  // needs 5 data bytes
    EXPECT_EQ(errno, TRIE_E_SHORT_RECORD);
    // Exactly the inline part: the remainder is the empty one at offset 4.
    ASSERT_EQ(trie_insert_da(h, "key", Binary(2, "key", "abcde").c_str()), 1);
    auto before = ReadBytes(data);
    EXPECT_EQ(before.size(), 8u);
    // Equality covers the inline part and the remainder.
    ASSERT_EQ(trie_insert_da(h, "key", Binary(2, "key", "abcdeX").c_str()), 1);
    EXPECT_EQ(trie_insert_da(h, "key", Binary(2, "key", "abcdeX").c_str()), 0);
    EXPECT_EQ(errno, TRIE_E_DUPLICATE);
    // The reverse case: the same remainder "X" after a different inline part, "abcdf".
    ASSERT_EQ(trie_insert_da(h, "key", Binary(2, "key", "abcdfX").c_str()), 1);
    trie_close(h);
}

}  // namespace
