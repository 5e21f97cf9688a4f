// The text window: clipping, the NUL after the content, segments, tracing
// pieces back to their texts, and compacting.
#include "text_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "heap.h"

namespace kelva::quvo {
namespace {

constexpr unsigned kPlain = QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PLAIN;
constexpr unsigned kPhonetic = QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PHONETIC;

// The window limit is 16 bytes, small enough for texts of ten characters to fill it and for
// positions to be counted by hand.
class TextStreamTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(window_.init(ProcessHeap(), 16)); }
    // A queued text as a memory stream at its start.
    MemoryStream& Source(const std::string& text) {
        // A deque keeps references to its elements valid when more are added at the end. With a
        // vector, a second call could move the stream returned by the first.
        auto& s = sources_.emplace_back();
        s.init(ProcessHeap());
        EXPECT_TRUE(s.write(text.data(), text.size()));
        // Writing leaves the position at the end, and append reads from the current position, so
        // without this step a source would seem exhausted.
        EXPECT_TRUE(s.seek(0, SeekOrigin::Begin));
        return s;
    }
    // Gives a trace as id@offset+length, so 2@7+0 is an empty piece at byte 7 of text 2. A
    // position that cannot be traced gives none.
    std::string Trace(size_t position, size_t length) {
        TextTrace t;
        if (!window_.trace(position, length, t)) return "none";
        return std::to_string(t.id) + "@" + std::to_string(t.offset) + "+" +
               std::to_string(t.length);
    }

    TextStream window_;
    std::deque<MemoryStream> sources_;
};

TEST_F(TextStreamTest, AppendsClippedToTheLimitWithANulAfterTheContent) {
    EXPECT_STREQ(window_.text(), "");
    // Kind 0 means that no text has set a kind yet.
    EXPECT_EQ(window_.kind(), 0u);
    MemoryStream& first = Source("0123456789");
    size_t appended = 0;
    ASSERT_TRUE(window_.append(first, 7, kPhonetic, 1, 100, &appended));
    EXPECT_EQ(appended, 10u);
    EXPECT_EQ(window_.kind(), kPhonetic);
    MemoryStream& second = Source("abcdefghij");
    // Ten bytes are held already, so 16 - 10 = 6 of the second text fit. Being clipped is a
    // success, and only the appended count tells the caller.
    ASSERT_TRUE(window_.append(second, 8, kPlain, 1, 100, &appended));
    EXPECT_EQ(appended, 6u) << "clipped at 16 bytes";
    EXPECT_STREQ(window_.text(), "0123456789abcdef");
    EXPECT_EQ(window_.kind(), kPhonetic) << "the first text's kind";
    // A full window also succeeds, with a count of 0, and must leave the source where it is: the
    // position stays at 6, so the remaining 4 bytes can be appended later.
    ASSERT_TRUE(window_.append(second, 8, kPlain, 1, 100, &appended));
    EXPECT_EQ(appended, 0u);
    uint64_t sourceAt = 0;
    ASSERT_TRUE(second.tell(sourceAt));
    EXPECT_EQ(sourceAt, 6u) << "the rest waits in the source";

    ASSERT_EQ(window_.segments().size(), 2u);
    EXPECT_EQ(window_.segments()[1].id, 8u);
    EXPECT_EQ(window_.segments()[1].offset, 0u);
    EXPECT_EQ(window_.segments()[1].length, 6u);
    // A direct write is clipped the same way.
    ASSERT_TRUE(window_.seek(14, SeekOrigin::Begin));
    // From position 14 there is room for 2 of the 3 bytes. The write replaces what was there and
    // leaves the 14 bytes before it alone.
    ASSERT_TRUE(window_.write("XYZ", 3));
    EXPECT_STREQ(window_.text(), "0123456789abcdXY");
}

TEST_F(TextStreamTest, AnExhaustedWholeTextAddsNothing) {
    MemoryStream& done = Source("");
    // The count starts at 9 to show that the call sets it to 0 even when there is nothing to add.
    size_t appended = 9;
    ASSERT_TRUE(window_.append(done, 1, kPlain, 4, 0, &appended));
    EXPECT_EQ(appended, 0u);
    EXPECT_EQ(window_.kind(), 0u);
    EXPECT_TRUE(window_.segments().empty());
}

TEST_F(TextStreamTest, TracesPiecesToTheTextWhereTheyBegin) {
    size_t appended = 0;
    MemoryStream& a = Source("aaaa");
    MemoryStream& b = Source("bbbbbbbb");
    // Six bytes of b are left, so they take up window positions 4 to 9 while their offsets within
    // the text run from 2 to 7.
    ASSERT_TRUE(b.seek(2, SeekOrigin::Begin));  // the text's first bytes went earlier
    ASSERT_TRUE(window_.append(a, 1, kPlain, 1, 4, &appended));
    ASSERT_TRUE(window_.append(b, 2, kPlain, 1, 6, &appended));
    EXPECT_EQ(Trace(0, 4), "1@0+4");
    EXPECT_EQ(Trace(4, 3), "2@2+3");
    EXPECT_EQ(Trace(2, 5), "1@2+5") << "a piece running into the next text";
    // Position 9 is 5 bytes into b's segment, which begins at offset 2, giving 7. An empty piece
    // can be traced as long as its position lies inside a segment.
    EXPECT_EQ(Trace(9, 0), "2@7+0");
    EXPECT_EQ(Trace(9, 2), "none") << "past the segments";
    EXPECT_EQ(Trace(10, 1), "none");
}

TEST_F(TextStreamTest, CompactDropsConsumedBytesAndShortensTheirSegments) {
    size_t appended = 0;
    MemoryStream& a = Source("aaaa");
    MemoryStream& b = Source("bbbbbb");
    ASSERT_TRUE(window_.append(a, 1, kPhonetic, 1, 4, &appended));
    ASSERT_TRUE(window_.append(b, 2, kPhonetic, 1, 6, &appended));
    // The position marks what has been consumed: all 4 bytes of a and the first 2 of b. Compacting
    // drops the first segment and moves the start of the second from 0 to 2, so traces still name
    // the right bytes of the text.
    ASSERT_TRUE(window_.seek(6, SeekOrigin::Begin));
    ASSERT_TRUE(window_.compact());
    EXPECT_STREQ(window_.text(), "bbbb");
    ASSERT_EQ(window_.segments().size(), 1u);
    EXPECT_EQ(window_.segments()[0].offset, 2u);
    EXPECT_EQ(window_.segments()[0].length, 4u);
    EXPECT_EQ(Trace(0, 4), "2@2+4");
    // Emptied by consumption, the window keeps its kind for what follows.
    ASSERT_TRUE(window_.seek(0, SeekOrigin::End));
    ASSERT_TRUE(window_.compact());
    EXPECT_STREQ(window_.text(), "");
    EXPECT_EQ(window_.kind(), kPhonetic);
    EXPECT_TRUE(window_.segments().empty());
    // Unlike consuming everything, clear also forgets the kind, so the next text is free to set a
    // new one.
    window_.clear();
    EXPECT_EQ(window_.kind(), 0u);
}

TEST_F(TextStreamTest, MovesToAnotherHeapWithoutKeepingTheOldBlock) {
    ASSERT_TRUE(window_.write("abc", 3));
    PrivateHeap heap;
    ASSERT_TRUE(heap.create());
    // Initialising again empties the window, so neither the text nor the block from the first heap
    // is carried over.
    ASSERT_TRUE(window_.init(heap));
    EXPECT_STREQ(window_.text(), "");
    ASSERT_TRUE(window_.write("de", 2));
    EXPECT_STREQ(window_.text(), "de");
    window_.init(ProcessHeap());  // the block goes back to the private heap before it closes
}

}  // namespace
}  // namespace kelva::quvo
