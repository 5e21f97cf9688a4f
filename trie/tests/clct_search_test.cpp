// Searches in a compressed trie with check label agree with the same
// searches in a double array built from the same records.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "lattice/arena.h"
#include "trcrtid.h"
#include "trie_fixture.h"
#include "update.h"

using namespace kelva::trie::testing;

namespace {

// A record is total length, key length, key, data length and data, and the total counts the three
// length bytes too: key "ab" with data "0001" gives 9, 2, ab, 4, 0001. The lengths are single
// bytes, so key and data together must stay within 252 bytes.
std::string BinaryRecord(const std::string& key, const std::string& data) {
    return std::string(1, char(key.size() + data.size() + 3)) + char(key.size()) + key +
           char(data.size()) + data;
}

// Builds an index file of the given type, drops what the builder handed back and opens the file
// afresh for reading, so the searches run on what was written and not on the builder's own memory.
// A failed open is reported and returned as null; the caller closes the handle.
tp* Build(const std::string& type, const std::string& input, const std::string& index) {
    std::vector<std::string> args = {"trcrtid", "-M", type, "-a",  "5120", "-p",  "m",
                                     "-b",      "1",  "-d", input, "-i",   index, "-q"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    tp* built = nullptr;
    KTTree* tree = nullptr;
    ::testing::internal::CaptureStderr();
    int ok = trcrtid_main(&built, &tree, int(argv.size()), argv.data());
    std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 1) << messages;
    trie_close(built);
    kttree_free(tree);
    tp* h = trie_open(index.c_str(), nullptr, "r");
    EXPECT_NE(h, nullptr) << errno;
    return h;
}

TEST(ClctSearch, AgreesWithTheDoubleArray) {
    const unsigned seed = kelva::testing::TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Six byte values and lengths of 1 to 6 give many shared prefixes, keys that are prefixes of
    // others and repeats; 0x82 and 0xA0 cover bytes above 0x7F.
    const std::string letters = "ab\x82\xA0z~";
    std::vector<std::string> keys;
    for (int k = 0; k < 400; ++k) {
        std::string key(1 + rng() % 6, ' ');
        for (char& c : key) c = letters[rng() % letters.size()];
        keys.push_back(key);
    }
    // The builder refuses descending keys. std::string compares bytes as unsigned, so 0x82 sorts
    // after z and ~ whether or not char is signed.
    std::sort(keys.begin(), keys.end());
    std::string input;
    for (size_t k = 0; k < keys.size(); ++k) {
        char data[5];
        std::snprintf(data, sizeof data, "%04zu", k % 10000);
        input += BinaryRecord(keys[k], std::string(data, 4));
    }
    TempDir dir;
    const std::string in = dir.File("in.bin");
    WriteBytes(in, std::vector<uint8_t>(input.begin(), input.end()));
    tp* da = Build("d", in, dir.File("d.idx"));
    tp* clct = Build("c", in, dir.File("c.idx"));
    ASSERT_TRUE(da && clct);
    ASSERT_EQ(clct->info.index_type, uint32_t(TRIE_CLCT));
    // Stored keys must be found; the added random strings of up to 8 bytes bring misses and probes
    // that run on past the longest key of 6.
    std::set<std::string> probes(keys.begin(), keys.end());
    for (int k = 0; k < 100; ++k) {
        std::string p(1 + rng() % 8, ' ');
        for (char& c : p) c = letters[rng() % letters.size()];
        probes.insert(p);
    }
    size_t found = 0;
    for (const auto& p : probes) {
        mem_reset();
        // Counts hits so that the comparisons below cannot pass merely because both forms found
        // nothing; probes that begin longer keys count those keys again, which takes the total
        // above the 400 records.
        found += Collect(clct, trie_first_clct, p.c_str()).size();
        ASSERT_EQ(Collect(clct, trie_search_clct, p.c_str()),
                  Collect(da, trie_search_da, p.c_str()))
            << p;
        ASSERT_EQ(Collect(clct, trie_prefix_search_clct, p.c_str()),
                  Collect(da, trie_prefix_search_da, p.c_str()))
            << p;
        ASSERT_EQ(Collect(clct, trie_first_clct, p.c_str()), Collect(da, trie_first_da, p.c_str()))
            << p;
    }
    EXPECT_GT(found, keys.size());
    // Both forms dump the same records in the same order.
    auto dump = [&](tp* h, const std::string& name) {
        FILE* f = std::fopen(dir.File(name).c_str(), "wb");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(trie_dump_file(f, h), 1);
        ::testing::internal::GetCapturedStderr();
        // Closing flushes the buffered bytes, so it must come before the file is read back.
        std::fclose(f);
        return ReadBytes(dir.File(name));
    };
    EXPECT_EQ(dump(clct, "c.dump"), dump(da, "d.dump"));
    // Sorted binary records dump back to the builder's input byte for byte.
    EXPECT_EQ(dump(da, "d.dump"), std::vector<uint8_t>(input.begin(), input.end()));
    // The wrong form for the index is refused.
    EXPECT_EQ(trie_search_clct(da, keys[0].c_str(), POINT), nullptr);
    EXPECT_EQ(errno, TRIE_E_INDEX_TYPE);
    EXPECT_EQ(trie_search_da(clct, keys[0].c_str(), POINT), nullptr);
    EXPECT_EQ(errno, TRIE_E_INDEX_TYPE);
    EXPECT_EQ(trie_search_clct(clct, "\x01", POINT), nullptr);  // below begin
    EXPECT_EQ(errno, TRIE_E_CHARACTER);
    EXPECT_EQ(trie_search_clct(da, "\x01", POINT), nullptr);  // the key is refused first
    EXPECT_EQ(errno, TRIE_E_CHARACTER);
    trie_close(da);
    trie_close(clct);
}

}  // namespace

namespace {

TEST(ClctUpdate, NewIndexRelocationAndForms) {
    TempDir dir;
    IndexShape shape;
    shape.indexType = TRIE_CLCT;
    const std::string path = dir.File("c.idx");
    MakeEmptyIndex(path, shape);
    tp* h = trie_open(path.c_str(), nullptr, "r+");
    ASSERT_NE(h, nullptr) << errno;
    const uint32_t e = static_cast<uint32_t>(h->info.conv_table_elements);
    // Word 0 holds the highest index in use. In the other words the upper 24 bits are the base and
    // the low byte the label, so 0x100 is a root with base 1 and label 0.
    EXPECT_EQ(kelva::trie::WordAt(h, 0), e + 1);
    EXPECT_EQ(kelva::trie::WordAt(h, 1), 0x100u);
    EXPECT_EQ(h->check_flags[1] & 1, 1);  // the root's base is taken
    // Enough first characters that the root's children must move.
    std::vector<std::string> keys;
    for (char c = 'a'; c <= 'z'; ++c) keys.push_back(std::string(1, c) + "x" + c);
    for (char c = 'A'; c <= 'Z'; ++c) keys.push_back(std::string(1, c));
    for (const auto& k : keys) ASSERT_EQ(trie_insert_clct(h, k.c_str(), "RRRR"), 1) << k;
    // Read after the inserts, since adding the 52 first characters may have moved the base; the
    // taken mark must have followed to the new one.
    const uint32_t rootBase = kelva::trie::WordAt(h, 1) >> 8;
    EXPECT_EQ(h->check_flags[rootBase] & 1, 1);
    for (const auto& k : keys) EXPECT_NE(trie_search_clct(h, k.c_str(), CHECK), nullptr) << k;
    EXPECT_EQ(trie_insert_clct(h, "a\x7F", "RRRR"), 0);
    EXPECT_EQ(errno, TRIE_E_CHARACTER);
    EXPECT_EQ(trie_insert_da(h, "abc", "RRRR"), 0);  // the other form's insert
    EXPECT_EQ(errno, TRIE_E_INDEX_TYPE);
    ASSERT_EQ(trie_delete(h, "axa", "RRRR"), 1);
    EXPECT_EQ(trie_search_clct(h, "axa", CHECK), nullptr);
    EXPECT_NE(trie_search_clct(h, "bxb", CHECK), nullptr);
    ASSERT_EQ(trie_close(h), 1);
    // Two-byte keys are not a compressed trie's.
    auto bytes = ReadBytes(path);
    // The combination is made by patching the key type in the closed file; opening it must give no
    // handle and EIO.
    bytes[388] = TWO_BYTE;
    WriteBytes(path, bytes);
    EXPECT_EQ(trie_open(path.c_str(), nullptr, "r+"), nullptr);
    EXPECT_EQ(errno, EIO);
    mem_reset();
}

}  // namespace

namespace {

// The test expects ClctSkip to count the free words in a window of base_num words from the start.
// With more than skip_num free it returns one unit past that window's start, otherwise it tries
// the window one unit on. Here that means 50 words, more than 1 free and steps of 10.
TEST(ClctUpdate, SkipRuleMovesTheSearchStart) {
    TempDir dir;
    IndexShape shape;
    shape.indexType = TRIE_CLCT;
    shape.elements = 1000;
    const std::string path = dir.File("s.idx");
    MakeEmptyIndex(path, shape);
    tp* h = trie_open(path.c_str(), nullptr, "wt");
    ASSERT_NE(h, nullptr);
    h->info.skip_num = 1;
    h->info.base_num = 50;
    h->info.reset_skip_unit = 10;
    const uint32_t p0 = 200;
    kelva::trie::PutWord(h, 0, 900, 0);  // the highest used index, well beyond p0 + 50
    auto fill = [&](uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i) kelva::trie::PutWord(h, i, 0x41, 2);
    };
    fill(p0, p0 + 100);
    // Two free words among p0 .. p0 + 49: the start moves by one unit.
    kelva::trie::PutWord(h, p0 + 3, 0, 0);
    kelva::trie::PutWord(h, p0 + 30, 0, 0);
    EXPECT_EQ(kelva::trie::ClctSkip(h, p0), p0 + 10);
    // One free word there, two in p0 + 10 .. p0 + 59: the second window.
    fill(p0, p0 + 100);
    kelva::trie::PutWord(h, p0 + 5, 0, 0);
    kelva::trie::PutWord(h, p0 + 55, 0, 0);
    kelva::trie::PutWord(h, p0 + 57, 0, 0);
    EXPECT_EQ(kelva::trie::ClctSkip(h, p0), p0 + 20);
    trie_close(h);
}

}  // namespace
