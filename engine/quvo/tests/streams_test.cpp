// Heaps, the file and memory streams and file mappings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "file_mapping.h"
#include "file_stream.h"
#include "heap.h"
#include "last_error.h"
#include "memory_stream.h"
#include "platform/fault_injection.h"
#include "platform/mapped_file.h"
#include "testing/test_support.h"

namespace kelva::quvo {
namespace {

using kelva::testing::TempFolder;

// Checks the storage layer bottom up: heaps with a size limit, streams in memory and on disk, and
// file mappings. Failures are provoked by small heaps, missing files or injected faults, and the
// code is then read from LastErrorSlot. Both kinds of stream go through ReadAll, which rewinds,
// reads the reported size and leaves the position at the end, so a test that cares about the
// position has to seek again afterwards.
std::string ReadAll(FileStream& stream) {
    uint64_t size = 0;
    EXPECT_TRUE(stream.size(size));
    EXPECT_TRUE(stream.seek(0, SeekOrigin::Begin));
    std::string text(size, '\0');
    size_t got = 0;
    EXPECT_TRUE(stream.read(text.data(), text.size(), &got));
    text.resize(got);
    return text;
}

TEST(HeapTest, ABorrowingWrapperLeavesTheHeapIntact) {
    PrivateHeap owner;
    ASSERT_TRUE(owner.create());
    void* kept = owner.allocate(32, true);
    ASSERT_NE(kept, nullptr);
    // Tried on a private heap and on the process heap, since closing either by mistake would do
    // different damage.
    for (Heap* heap : {static_cast<Heap*>(&owner), &ProcessHeap()}) {
        void* block = nullptr;
        {
            PrivateHeap wrapper;
            wrapper.attach(*heap);
            block = wrapper.allocate(16, true);
            ASSERT_NE(block, nullptr);
        }
        // The block outlives the wrapper, on the borrowed heap.
        std::memset(block, 0x5A, 16);
        heap->release(block);
    }
    // Writing to a block from before the wrappers shows that the owner's heap was not closed with
    // them.
    std::memset(kept, 1, 32);
    owner.release(kept);
}

TEST(HeapTest, ACreatedHeapKeepsToItsMaximumAndFreesEverythingOnClose) {
    PrivateHeap heap;
    ASSERT_TRUE(heap.create(100));
    void* a = heap.allocate(60, false);
    ASSERT_NE(a, nullptr);
    // 60 + 60 would be 120, over the limit of 100.
    EXPECT_EQ(heap.allocate(60, false), nullptr);
    // Growing from 60 to 100 fits because the old block is not counted beside the new one;
    // together they would make 160.
    void* grown = heap.reallocate(a, 100);
    ASSERT_NE(grown, nullptr);
    // A refused reallocation leaves the old block valid and still owned by the caller, who
    // releases it next.
    EXPECT_EQ(heap.reallocate(grown, 101), nullptr);
    heap.release(grown);
    // The whole 100 is available again, so the release gave back the full size.
    EXPECT_NE(heap.allocate(100, false), nullptr);
    heap.close();  // frees the block still held (LeakSanitizer checks)
    EXPECT_FALSE(heap.isOpen());
    EXPECT_EQ(heap.allocate(1, false), nullptr);
}

TEST(HeapTest, HeapObjectAllocationsRecordMemoryFailures) {
    HeapObject object;
    // Makes the next allocation fail and that one alone; the second request below succeeds.
    testing_hooks::FailNthAllocation(1);
    EXPECT_EQ(object.alloc(8), nullptr);
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_MEMORY);
    void* block = object.alloc(8, true);
    ASSERT_NE(block, nullptr);
    // The last of the eight bytes is zero, as the second argument asked.
    EXPECT_EQ(static_cast<char*>(block)[7], 0);
    object.free(block);
}

TEST(MemoryStreamTest, GrowsInWholePages) {
    MemoryStream stream;
    stream.init(ProcessHeap());
    const size_t page = platform::MappingGranularity();
    // One byte takes a whole page. A page more makes page + 1 bytes, which needs two, while the
    // size still counts just the bytes written.
    ASSERT_TRUE(stream.write("x", 1));
    EXPECT_EQ(stream.capacity(), page);
    std::string block(page, 'y');
    ASSERT_TRUE(stream.write(block.data(), block.size()));
    EXPECT_EQ(stream.capacity(), 2 * page);
    uint64_t size = 0;
    ASSERT_TRUE(stream.size(size));
    EXPECT_EQ(size, page + 1);
}

TEST(MemoryStreamTest, SeekReadWriteAndSetSize) {
    MemoryStream stream;
    stream.init(ProcessHeap());
    ASSERT_TRUE(stream.write("abcdef", 6));
    uint64_t at = 0;
    // Two back from the end of six bytes is position 4.
    ASSERT_TRUE(stream.seek(-2, SeekOrigin::End, &at));
    EXPECT_EQ(at, 4u);
    char two[3] = {};
    size_t got = 0;
    // Two bytes are left, so a request for five succeeds with got at 2. The array's third byte
    // stays zero and ends the string.
    ASSERT_TRUE(stream.read(two, 5, &got));
    EXPECT_EQ(got, 2u);
    EXPECT_STREQ(two, "ef");
    // A negative offset from the start means the start; from elsewhere it
    // may not go before it.
    ASSERT_TRUE(stream.seek(-5, SeekOrigin::Begin, &at));
    EXPECT_EQ(at, 0u);
    EXPECT_FALSE(stream.seek(-1, SeekOrigin::Current));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    // 3 is not one of the origins, and the cast is the way to pass it.
    EXPECT_FALSE(stream.seek(0, static_cast<SeekOrigin>(3)));
    // Writing past the end leaves zeros in the gap.
    ASSERT_TRUE(stream.seek(8, SeekOrigin::Begin));
    ASSERT_TRUE(stream.write("z", 1));
    // The length is given because the text contains zeros: six letters, a gap of two and the z
    // make nine.
    EXPECT_EQ(ReadAll(stream), std::string("abcdef\0\0z", 9));
    // The position is at 9 when the stream is cut to 3, and it has to be pulled back to the new
    // end.
    ASSERT_TRUE(stream.seek(0, SeekOrigin::End));
    ASSERT_TRUE(stream.setEnd(3));
    ASSERT_TRUE(stream.tell(at));
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(ReadAll(stream), "abc");
}

TEST(MemoryStreamTest, AFailedGrowthKeepsTheContent) {
    PrivateHeap heap;
    // Room for one page. The first write takes it, and four bytes plus a page would need a second.
    ASSERT_TRUE(heap.create(platform::MappingGranularity()));
    MemoryStream stream;
    stream.init(heap);
    ASSERT_TRUE(stream.write("keep", 4));
    std::string big(platform::MappingGranularity(), 'b');
    EXPECT_FALSE(stream.write(big.data(), big.size()));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_MEMORY);
    // Neither the old bytes nor the size may change; not even the part of the write that would
    // have fitted is kept.
    EXPECT_EQ(ReadAll(stream), "keep");
}

TEST(FileStreamTest, OpeningAMissingFileForReadingFails) {
    TempFolder folder;
    FileStream stream;
    EXPECT_FALSE(stream.open(folder.File("missing.txt"), kStreamRead | kStreamShareRead));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_OPEN);
    EXPECT_FALSE(stream.isOpen());
}

TEST(FileStreamTest, WritesReadsSeeksAndCuts) {
    TempFolder folder;
    const std::string path = folder.File("stream.bin");
    FileStream stream;
    ASSERT_TRUE(stream.open(path, kStreamRead | kStreamWrite | kStreamCreate));
    ASSERT_TRUE(stream.write("hello world", 11));
    uint64_t at = 0;
    ASSERT_TRUE(stream.tell(at));
    EXPECT_EQ(at, 11u);
    ASSERT_TRUE(stream.setEnd(5));
    EXPECT_EQ(ReadAll(stream), "hello");
    // Starts at 7 so that the zero is seen to be written, not left over. Reading nothing succeeds.
    size_t got = 7;
    char none;
    EXPECT_TRUE(stream.read(&none, 0, &got));
    EXPECT_EQ(got, 0u);
    stream.close();
    // Creating again empties it.
    ASSERT_TRUE(stream.open(path, kStreamWrite | kStreamCreate));
    stream.close();
    ASSERT_TRUE(stream.open(path, kStreamRead));
    EXPECT_EQ(ReadAll(stream), "");
}

TEST(FileStreamTest, AFailedWriteIsReported) {
    TempFolder folder;
    FileStream stream;
    ASSERT_TRUE(stream.open(folder.File("w.bin"), kStreamWrite | kStreamCreate));
    // The fault hits one write, which reports it directly; the stream stays usable for the next.
    platform::FailNthFileWrite(1);
    EXPECT_FALSE(stream.write("x", 1));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WRITE);
    EXPECT_TRUE(stream.write("y", 1));
}

TEST(FileStreamTest, CopiesFromTheSourcePositionPageByPage) {
    TempFolder folder;
    const size_t page = platform::MappingGranularity();
    std::string content;
    // A page, being a power of two, is no multiple of 26, so the letters shift from page to page
    // and a repeated or swapped page would show.
    for (size_t i = 0; i < 2 * page + 10; ++i) content += static_cast<char>('a' + i % 26);
    const std::string path = folder.Write("source.txt", content);
    FileStream source;
    ASSERT_TRUE(source.open(path, kStreamRead));
    ASSERT_TRUE(source.seek(3, SeekOrigin::Begin));
    MemoryStream target;
    target.init(ProcessHeap());
    uint64_t copied = 0;
    // More than is left: what is left.
    ASSERT_TRUE(target.copyFrom(source, 10 * page, &copied));
    // Copying starts at the source's position, so the three bytes before it are left out.
    EXPECT_EQ(copied, content.size() - 3);
    EXPECT_EQ(ReadAll(target), content.substr(3));

    // A target that cannot take it all stops at the first failed write.
    PrivateHeap small;
    ASSERT_TRUE(small.create(page));
    MemoryStream limited;
    limited.init(small);
    ASSERT_TRUE(source.seek(0, SeekOrigin::Begin));
    // The heap holds one page, so the first page is copied and the second cannot be stored. The
    // count is set on failure too and tells how far the copy got.
    EXPECT_FALSE(limited.copyFrom(source, content.size(), &copied));
    EXPECT_EQ(copied, page);
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_MEMORY);
}

TEST(FileMappingTest, MapsAWholeFileReadOnlyOrAsAPrivateCopy) {
    TempFolder folder;
    const std::string path = folder.Write("map.txt", std::string("mapped text"));
    FileMapping mapping;
    ASSERT_TRUE(mapping.create(path, FileMapping::Access::ReadOnly));
    EXPECT_EQ(std::string(mapping.bytes().begin(), mapping.bytes().end()), "mapped text");
    // A read-only mapping offers no writable range at all, so a stray write cannot be made through
    // it.
    EXPECT_TRUE(mapping.writableBytes().empty());

    FileMapping copy;
    ASSERT_TRUE(copy.create(path, FileMapping::Access::Copy));
    // The write goes to this mapping's private pages; the first mapping of the same file still
    // shows the old letter.
    copy.writableBytes()[0] = 'M';
    EXPECT_EQ(copy.bytes()[0], 'M');
    EXPECT_EQ(mapping.bytes()[0], 'm') << "the file is unchanged";

    EXPECT_FALSE(mapping.create(folder.File("none"), FileMapping::Access::ReadOnly));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_SYSTEM);
    // The failed create did not spoil the object, which maps again here. The system refuses to map
    // zero bytes, so an empty file is a case of its own: it succeeds with an empty range.
    ASSERT_TRUE(
        mapping.create(folder.Write("empty", std::string()), FileMapping::Access::ReadOnly));
    EXPECT_TRUE(mapping.bytes().empty());
}

}  // namespace
}  // namespace kelva::quvo
