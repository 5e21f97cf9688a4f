/*
 * Tests how index files are opened, checked, loaded and written back. Fixture tests start from a
 * fresh empty index in a temporary folder, and many then overwrite header bytes at fixed offsets
 * or cut the file short before opening it. The errno left behind identifies which check refused
 * the file. Later tests insert keys, then close and reopen, to show what reaches the disk and how
 * much of it is loaded.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>

#include "lattice/arena.h"
#include "platform/byte_order.h"
#include "record_cache.h"
#include "trie_banner.h"
#include "trie_fixture.h"

using namespace kelva::trie::testing;

namespace {

// Overwrites in place without growing the buffer, so off + 4 must lie within it.
void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    kelva::platform::StoreLe32(b.data() + off, v);
}
void Put16(std::vector<uint8_t>& b, size_t off, uint16_t v) {
    kelva::platform::StoreLe16(b.data() + off, v);
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t off) {
    return kelva::platform::LoadLe32(b.data() + off);
}

// Pins the file form by raw offset instead of by field name, so a moved or resized field shows up
// even when encode and decode still agree with each other. Single-byte checks look at the low byte
// of a little-endian field.
TEST(TrieInfo, NewHeaderAtItsOffsets) {
    tp* h = trie_new_handle();
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> b(TRIE_INFO_SIZE);
    trie_info_encode(&h->info, b.data());
    trie_close(h);
    EXPECT_EQ(Get32(b, 0), 4u);
    EXPECT_EQ(Get32(b, 4), 65536u);
    EXPECT_EQ(Get32(b, 16), 1u);
    EXPECT_EQ(Get32(b, 28), 1000u);
    EXPECT_EQ(Get32(b, 40), 1000u);
    EXPECT_EQ(b[48], 1);
    EXPECT_EQ(b[52], 1);
    EXPECT_EQ(b[54], 1);
    EXPECT_EQ(b[56], 1);
    EXPECT_EQ(std::memcmp(&b[58], "@(#)", 4), 0);
    // The user-dictionary tag that another library compares byte for byte.
    EXPECT_EQ(std::memcmp(&b[298], "@(#)", 4), 0);
    // The tag starts after the four-byte marker, at 298 + 4 = 302, and its 24 characters end just
    // before the newline at 326.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[302]), 24), "7D0-7573657264696374-7D1");
    EXPECT_EQ(b[326], '\n');
    EXPECT_EQ(b[327], 0);
    EXPECT_EQ(Get32(b, 384), 65536u);
    EXPECT_EQ(b[388], 1);
    EXPECT_EQ(b[390], 2);
    EXPECT_EQ(b[392], 2);
    EXPECT_EQ(b[396], 255);
    EXPECT_EQ(b[400], 4);
    EXPECT_EQ(b[402], 9);
    EXPECT_EQ(b[404], 9);
    EXPECT_EQ(b[416], 32);
    EXPECT_EQ(b[418], 255);
    EXPECT_EQ(Get32(b, 432), 2u);
    EXPECT_EQ(Get32(b, 440), 4u);
    EXPECT_EQ(Get32(b, 444), 0x118003u);
    EXPECT_EQ(Get32(b, 448), 496u);
    EXPECT_EQ(Get32(b, 452), 50300u);
    EXPECT_GT(Get32(b, 380), 1700000000u);  // now
}

// Random input also fills the reserved bytes and gives fields values that no real header has.
// Decoding must therefore keep everything as it is, or rewriting an index would alter header bytes
// that the library does not interpret.
TEST(TrieInfo, DecodeThenEncodeKeepsEveryByte) {
    const unsigned seed = kelva::testing::TestSeed();
    // Puts the seed in the failure message so that a failing round can be repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> in(TRIE_INFO_SIZE), out(TRIE_INFO_SIZE);
        for (auto& b : in) b = static_cast<uint8_t>(rng());
        trie_info info;
        trie_info_decode(in.data(), &info);
        trie_info_encode(&info, out.data());
        ASSERT_EQ(in, out);
    }
}

class TrieOpenTest : public ::testing::Test {
  protected:
    void SetUp() override { MakeEmptyIndex(path_, {}); }
    void TearDown() override { mem_reset(); }
    // Rewrites the whole file, so a change may shorten the bytes as well as overwrite them.
    void Patch(const std::function<void(std::vector<uint8_t>&)>& change) {
        auto bytes = ReadBytes(path_);
        change(bytes);
        WriteBytes(path_, bytes);
    }
    // Opens and closes; returns 0 when it opened, else errno.
    int OpenError(const char* mode = "r", const char* data = nullptr) {
        // Cleared first so that an old error cannot be taken for this one, and read before the
        // handle is closed.
        errno = 0;
        tp* h = trie_open(path_.c_str(), data, mode);
        int e = h ? 0 : errno;
        trie_close(h);
        return e;
    }
    // Must be declared before the two paths, whose initialisers call it.
    TempDir dir_;
    std::string path_ = dir_.File("index.idx");
    std::string data_ = dir_.File("index.dic");
};

TEST_F(TrieOpenTest, AcceptanceChecks) {
    const std::string ownBanner = kelva::trie::kVersionBanner;
    // A default index has 96 codes, 100 elements and 64 tail bytes, with the array at 496 + 192 =
    // 688. Reading needs elements 0 to 97, or 784 bytes, so leaving 8 fails. Removing 40 tail
    // bytes leaves 24 where a used tail of 60 asks for 61. With 95 codes the array would start at
    // 686, which is not a multiple of 4.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> patch;
        int error;
        uint32_t indexType = TRIE_DOUBLE_ARRAY;
    } cases[] = {
        {"as written", [](auto&) {}, 0},
        {"cput type 1 (checked before the index type)",
         [](auto& b) { Put32(b, 432, 1), Put32(b, 0, 5); }, TRIE_E_CPUT},
        {"index type 5", [](auto& b) { Put32(b, 0, 5); }, TRIE_E_INDEX_TYPE},
        {"INTEGER VERSION 0x118000", [](auto& b) { Put32(b, 444, 0x118000); }, 0},
        {"INTEGER VERSION 0x117F04", [](auto& b) { Put32(b, 444, 0x117F04); }, 0},
        {"INTEGER VERSION 0x117F03, size 0",
         [](auto& b) { Put32(b, 444, 0x117F03), Put32(b, 448, 0); }, TRIE_E_VERSION},
        {"INTEGER VERSION 0x118004, size 496", [](auto& b) { Put32(b, 444, 0x118004); }, 0},
        {"INTEGER VERSION 0x118004, size 500",
         [](auto& b) { Put32(b, 444, 0x118004), Put32(b, 448, 500); }, TRIE_E_VERSION},
        {"INTEGER VERSION 0, own banner", [](auto& b) { Put32(b, 444, 0); }, 0},
        {"INTEGER VERSION 0, other banner", [](auto& b) { Put32(b, 444, 0), b[70] ^= 1; },
         TRIE_E_VERSION},
        {"type 8, trie_model 2", [](auto& b) { Put16(b, 52, 2); }, TRIE_E_MODEL, TRIE_CLCT},
        {"type 8, trie_model 1", [](auto&) {}, 0, TRIE_CLCT},
        {"type 8 on a double array's body", [](auto& b) { Put32(b, 0, 8); }, EIO},
        {"field 440 = 0", [](auto& b) { Put32(b, 440, 0); }, 0},
        {"field 440 = 3", [](auto& b) { Put32(b, 440, 3); }, TRIE_E_FIELD440},
        {"header cut short", [](auto& b) { b.resize(400); }, TRIE_E_HEADER},
        {"code table cut short", [](auto& b) { b.resize(TRIE_INFO_SIZE + 10); }, TRIE_E_CODE_READ},
        {"element array cut short", [](auto& b) { b.resize(TRIE_INFO_SIZE + 2 * 96 + 8); },
         TRIE_E_BC_READ},
        {"N beyond the file", [](auto& b) { Put32(b, 4, 0x10000000), Put32(b, 8, 0x0FFFFFFF); },
         TRIE_E_BC_READ},
        {"tail cut short", [](auto& b) { b.resize(b.size() - 40), Put32(b, 16, 60); }, EIO},
        {"mapped, array off a 4-byte boundary",
         [](auto& b) { Put32(b, 436, 1), Put32(b, 408, 95); }, TRIE_E_ALIGNMENT},
        {"mapped", [](auto& b) { Put32(b, 436, 1); }, 0},
    };
    std::printf("%-45s %s\n", "header", "errno");
    for (const auto& c : cases) {
        IndexShape shape;
        shape.indexType = c.indexType;
        // Each case gets a new file, since the last patch damaged the old one and the index type
        // may differ.
        MakeEmptyIndex(path_, shape);
        Patch(c.patch);
        int e = OpenError();
        std::printf("%-45s %d\n", c.what, e);
        EXPECT_EQ(e, c.error) << c.what;
    }
}

TEST_F(TrieOpenTest, NamesAndModes) {
    EXPECT_EQ(trie_open(nullptr, nullptr, "r"), nullptr);
    EXPECT_EQ(errno, TRIE_E_NO_NAME);
    EXPECT_EQ(trie_open(nullptr, data_.c_str(), "r"), nullptr);  // a data file names no index
    EXPECT_EQ(errno, TRIE_E_NO_NAME);
    // Modes are compared as whole strings, so a known mode with extra characters is refused too.
    for (const char* mode : {"w", "rb", "", "r+x"}) {
        EXPECT_EQ(OpenError(mode), TRIE_E_MODE) << mode;
    }
    EXPECT_EQ(trie_open(path_.c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(errno, TRIE_E_MODE);
    EXPECT_EQ(trie_open(dir_.File("missing.idx").c_str(), nullptr, "r"), nullptr);
    EXPECT_EQ(errno, TRIE_E_OPEN);
    for (const char* mode : {"r", "r+", "wt", "f"}) {
        tp* h = trie_open(path_.c_str(), nullptr, mode);
        ASSERT_NE(h, nullptr) << mode;
        EXPECT_EQ(h->info.realloc_flag, 0u);
        // Only "r+" writes changes through, so it alone keeps the index file open in the handle.
        EXPECT_EQ(h->index_file != nullptr, std::string(mode) == "r+");
        EXPECT_EQ(trie_close(h), 1);
    }
    EXPECT_EQ(trie_close(nullptr), 0);
    // Updates take records of the inline size, which has a limit.
    Patch([](auto& b) { Put16(b, 400, ADRWORKSIZE + 1); });
    // The patched length is 65, one above ADRWORKSIZE. Reading accepts it; both update modes
    // refuse it.
    EXPECT_EQ(OpenError("r"), 0);
    EXPECT_EQ(OpenError("r+"), EIO);
    EXPECT_EQ(OpenError("wt"), EIO);
}

TEST_F(TrieOpenTest, DataFile) {
    // Builds an index with records in memory, then patches the header to claim a data file. The
    // date is passed in so that the stamp of a split file can be written by hand.
    auto withDataFile = [&](int16_t position, uint32_t date) {
        MakeEmptyIndex(path_, {});
        Patch([&](auto& b) {
            Put16(b, 390, static_cast<uint16_t>(position));
            Put32(b, 380, date);
            Put32(b, 420, 20);
            Put32(b, 424, 149);
        });
    };
    withDataFile(ON_DISK, 1);
    // Depends on running before data_ is first written below.
    EXPECT_EQ(OpenError("r", data_.c_str()), TRIE_E_DATA_FILE);  // missing
    EXPECT_EQ(OpenError("r", nullptr), TRIE_E_DATA_FILE);
    // Mode "f" accepts the missing file and opens without one.
    EXPECT_EQ(OpenError("f", data_.c_str()), 0);
    WriteBytes(data_, {'a', '\t', 'b', '\n'});
    EXPECT_EQ(OpenError("r", data_.c_str()), 0);
    // Memory-only mode refuses any index that needs a data file, even when the file is there.
    EXPECT_EQ(OpenError("wt", data_.c_str()), TRIE_E_WT_DATA_FILE);
    {
        tp* h = trie_open(path_.c_str(), data_.c_str(), "r+");
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->data_file_end, 4u);
        EXPECT_NE(h->cache, nullptr);
        trie_close(h);
    }
    // A split data file starts with the header's date.
    withDataFile(SPLIT, 0x01020304);
    // The date 0x01020304 in little-endian order; the next write changes only its lowest byte.
    WriteBytes(data_, {4, 3, 2, 1, 0, 0, 0, 0});
    EXPECT_EQ(OpenError("r", data_.c_str()), 0);
    WriteBytes(data_, {5, 3, 2, 1, 0, 0, 0, 0});
    EXPECT_EQ(OpenError("r", data_.c_str()), TRIE_E_DATA_FILE);
    // Mode "f" excuses a missing data file, but not one whose stamp disagrees.
    EXPECT_EQ(OpenError("f", data_.c_str()), TRIE_E_DATA_FILE);
}

// A cache of more entries than the data file can hold records is refused at
// open, however each of its two fields looks alone: a damaged header once
// asked for 2^20 buckets of 2^16 units each and took gigabytes to fail.
TEST_F(TrieOpenTest, RecordCacheIsBoundedByTheDataFile) {
    // The limit is the larger of this number and the data file's size in bytes. With 100000 bytes,
    // 1000 x 100 just fits and 1000 x 101 does not. The row 2^20 x 2^16 makes 2^36, which would
    // wrap to 0 in 32 bits. Rows with 0 units show that the bucket count is limited by itself as
    // well.
    const uint32_t floor = kelva::trie::RecordCache::kMaxEntries;
    struct Case {
        uint32_t buckets;
        int32_t units;
        size_t dataBytes;
        int error;
    } cases[] = {
        {149, 20, 2, 0},
        {0, 20, 2, 0},
        {floor, 0, 2, 0},
        {floor / 16, 16, 2, 0},
        {floor / 16, 17, 2, TRIE_E_CACHE},
        {floor + 1, 0, 2, TRIE_E_CACHE},
        {1u << 20, 1 << 16, 2, TRIE_E_CACHE},
        {0xFFFFFFFF, 20, 2, TRIE_E_CACHE},
        {149, -1, 2, TRIE_E_CACHE},
        {1000, 100, 100000, 0},
        {1000, 101, 100000, TRIE_E_CACHE},
    };
    for (const Case& c : cases) {
        MakeEmptyIndex(path_, {});
        Patch([&](auto& b) {
            Put16(b, 390, ON_DISK);
            Put32(b, 420, static_cast<uint32_t>(c.units));
            Put32(b, 424, c.buckets);
        });
        // Only the size matters to the limit. The last byte is replaced below, so dataBytes must
        // be at least 1.
        std::vector<uint8_t> data(c.dataBytes, 'x');
        data.back() = '\n';
        WriteBytes(data_, data);
        EXPECT_EQ(OpenError("r", data_.c_str()), c.error)
            << c.buckets << " x " << c.units << " over " << c.dataBytes << " bytes";
    }
}

TEST_F(TrieOpenTest, ReadModeLoadsOnlyTheUsedPart) {
    tp* w = trie_open(path_.c_str(), nullptr, "r+");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(trie_insert_da(w, "abc", "R001"), 1);
    // Copied before closing, since the handle is gone when the sizes are compared.
    uint32_t used = w->info.max_used_index, usedTail = w->info.max_used_tail;
    trie_close(w);
    tp* r = trie_open(path_.c_str(), nullptr, "r");
    ASSERT_NE(r, nullptr);
    // Elements 0 to used are loaded, hence the + 1. Size leaves out the zero slack that follows
    // them in memory.
    EXPECT_EQ(r->base_check.Size(), (used + 1) * 8u);
    EXPECT_EQ(r->tail.Size(), usedTail + 1u);
    mem_reset();
    EXPECT_NE(trie_search_da(r, "abc", POINT), nullptr);
    trie_close(r);
}

TEST_F(TrieOpenTest, CompactWriteKeepsOnlyTheUsedPart) {
    // Opened in memory only, so the inserts do not reach index.idx and the result is seen only in
    // the file written below.
    tp* w = trie_open(path_.c_str(), nullptr, "wt");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(trie_insert_da(w, "abc", "R001"), 1);
    ASSERT_EQ(trie_insert_da(w, "abd", "R002"), 1);
    std::string out = dir_.File("compact.idx");
    FILE* f = std::fopen(out.c_str(), "wb");
    ASSERT_EQ(trie_write_index(f, w, 1), 1);
    std::fclose(f);
    auto bytes = ReadBytes(out);
    // Compacting also changes the handle's own sizes, but not its used marks, so those remain
    // valid for comparison.
    EXPECT_EQ(Get32(bytes, 4), w->info.max_used_index + 1);
    EXPECT_EQ(Get32(bytes, 12), w->info.max_used_tail + 1);
    EXPECT_EQ(Get32(bytes, 36), 0u);
    // Adds up the header, two bytes per code, eight per element and the tail, which shows that no
    // bytes follow the tail.
    EXPECT_EQ(bytes.size(), TRIE_INFO_SIZE + 2 * w->index_code_table.size() +
                                8 * (w->info.max_used_index + 1) + w->info.max_used_tail + 1);
    trie_close(w);
    tp* r = trie_open(out.c_str(), nullptr, "r");
    ASSERT_NE(r, nullptr);
    mem_reset();
    EXPECT_EQ(Records(trie_first_da(r, "ab", POINT), 4),
              (std::vector<std::string>{"R001", "R002"}));
    trie_close(r);
}

// Starts with a 16-byte tail and a small allocation unit, so that a hundred inserts outgrow the
// mapped arrays. Closing must then write a new file, and reopening reads the keys from it.
TEST_F(TrieOpenTest, MappedUpdateGrowsWithoutTouchingTheView) {
    IndexShape shape;
    shape.mmapFlag = 1;
    shape.allocUnit = 32;
    shape.tailBytes = 16;
    MakeEmptyIndex(path_, shape);
    tp* h = trie_open(path_.c_str(), nullptr, "r+");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->base_check.Mapped());
    for (int i = 0; i < 100; ++i) {
        // Keys run from m0 to m3069, as 99 * 31 = 3069; the last one is looked up after reopening.
        std::string key = std::string("m").append(std::to_string(i * 31));
        ASSERT_EQ(trie_insert_da(h, key.c_str(), "RRRR"), 1) << key;
    }
    EXPECT_GT(h->info.max_tail, 16u);
    // Must succeed before the file is reopened, because the grown arrays are written back during
    // close.
    ASSERT_EQ(trie_close(h), 1);
    tp* r = trie_open(path_.c_str(), nullptr, "r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->info.data_count, 100u);
    mem_reset();
    EXPECT_NE(trie_search_da(r, "m3069", CHECK), nullptr);
    trie_close(r);
}

}  // namespace
