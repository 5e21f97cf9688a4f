#include "record_cache.h"

#include <gtest/gtest.h>

#include "platform/byte_order.h"
#include "trie.h"
#include "trie_fixture.h"

using namespace kelva::trie::testing;
using kelva::trie::RecordCache;

namespace {

TEST(RecordCache, HashOfTheOffsetBytes) {
    // h = (h * 133 + byte) ^ byte over the bytes from the most significant.
    uint32_t h = 0;
    for (uint32_t byte : {0x12u, 0x34u, 0x56u, 0x78u}) h = (h * 133 + byte) ^ byte;
    EXPECT_EQ(RecordCache::Hash(0x12345678), h);
    EXPECT_EQ(RecordCache::Hash(0), 0u);
}

TEST(RecordCache, FullBucketReplacesItsLeastRecentRecord) {
    auto cache = RecordCache::Create(149, 20);
    ASSERT_TRUE(cache);
    std::vector<uint32_t> same;  // offsets of one bucket
    for (uint32_t off = 0; same.size() < 21; ++off)
        if (cache->BucketOf(off) == cache->BucketOf(0)) same.push_back(off);
    for (size_t i = 0; i < 20; ++i) {
        uint8_t b = static_cast<uint8_t>(i);
        cache->Store(same[i], &b, 1);
    }
    std::vector<uint8_t> out;
    ASSERT_TRUE(cache->Lookup(same[0], out));  // now the most recent
    EXPECT_EQ(out, std::vector<uint8_t>{0});
    uint8_t b = 20;
    cache->Store(same[20], &b, 1);
    EXPECT_TRUE(cache->Lookup(same[0], out));
    EXPECT_FALSE(cache->Lookup(same[1], out));  // the least recent went
    EXPECT_TRUE(cache->Lookup(same[20], out));
    EXPECT_EQ(out, std::vector<uint8_t>{20});
    cache->Remove(same[20]);
    EXPECT_FALSE(cache->Lookup(same[20], out));
    // No buckets: nothing is cached.
    auto none = RecordCache::Create(0, 20);
    ASSERT_TRUE(none);
    none->Store(1, &b, 1);
    EXPECT_FALSE(none->Lookup(1, out));
}

TEST(ReadDataRecord, TextBinaryAndSplitRecords) {
    TempDir dir;
    std::string path = dir.File("data");
    // text: "key\tdata\r\n" at 0, data at 4; binary F=2 at 10; F=1 at 20.
    std::vector<uint8_t> bytes = {'k', 'e', 'y', '\t', 'd', 'a', 't', 'a', '\r', '\n'};
    std::vector<uint8_t> bin2 = {8, 0, 1, 'k', 2, 0, 'x', 'y'};
    bytes.insert(bytes.end(), bin2.begin(), bin2.end());
    bytes.resize(20, 0);
    std::vector<uint8_t> bin1 = {5, 1, 'k', 0, 'z'};
    bytes.insert(bytes.end(), bin1.begin(), bin1.end());
    WriteBytes(path, bytes);
    std::error_code ec;
    auto file =
        kelva::platform::MappedFile::Open(path, kelva::platform::MappedFile::Mode::Read, ec);
    ASSERT_TRUE(file);
    auto cache = RecordCache::Create(149, 20);
    std::vector<uint8_t> out;
    ASSERT_TRUE(kelva::trie::read_data_record(file.get(), nullptr, 4, TEXT_DATA, 1, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string("data\0", 5));
    ASSERT_TRUE(kelva::trie::read_data_record(file.get(), cache.get(), 10, BINARY_DATA, 2, out));
    EXPECT_EQ(out, bin2);
    ASSERT_TRUE(kelva::trie::read_data_record(file.get(), nullptr, 20, BINARY_DATA, 1, out));
    EXPECT_EQ(out, bin1);
    // Offset 4 of a split file is the empty remainder.
    ASSERT_TRUE(kelva::trie::read_data_record(nullptr, nullptr, 4, SPLIT, 2, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{2, 0}));
    // Past the end, or a length that runs past it, fails.
    EXPECT_FALSE(kelva::trie::read_data_record(file.get(), nullptr, 1000, BINARY_DATA, 1, out));
    EXPECT_FALSE(kelva::trie::read_data_record(file.get(), nullptr, 0, BINARY_DATA, 2, out));
    // Records longer than any fixed buffer: a binary one is read whole, a
    // text line beyond the longest record is refused.
    std::string longPath = dir.File("long");
    std::vector<uint8_t> longBytes;
    std::string body = "k" + std::string(3000, 'x');
    kelva::platform::AppendLe16(longBytes, static_cast<uint16_t>(body.size() + 2));
    longBytes.insert(longBytes.end(), body.begin(), body.end());
    longBytes.insert(longBytes.end(), 5000, 'y');
    WriteBytes(longPath, longBytes);
    auto longFile =
        kelva::platform::MappedFile::Open(longPath, kelva::platform::MappedFile::Mode::Read, ec);
    ASSERT_TRUE(longFile);
    ASSERT_TRUE(kelva::trie::read_data_record(longFile.get(), nullptr, 0, BINARY_DATA, 2, out));
    EXPECT_EQ(out.size(), body.size() + 2);
    EXPECT_FALSE(kelva::trie::read_data_record(longFile.get(), nullptr, 2, TEXT_DATA, 2, out));
    // A cached record is served from the cache.
    file.reset();
    ASSERT_TRUE(kelva::trie::read_data_record(nullptr, cache.get(), 10, BINARY_DATA, 2, out));
    EXPECT_EQ(out, bin2);
}

}  // namespace
