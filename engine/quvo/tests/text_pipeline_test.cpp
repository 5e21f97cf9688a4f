// The text pipeline through the exports: how queued texts are cut into
// pieces, which buffers speak which bytes, when texts are reported done,
// and the synchronous conversions and generation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qd7mlg6.h"
#include "qd7msy6.h"
#include "speech_fixture.h"

namespace kelva::quvo::testing {
namespace {

// Flags join where the text is with what it is. Queued texts whose kinds differ are not joined
// into one stream, so the choice between these two decides where a piece may end.
constexpr unsigned kPlain = QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PLAIN;
constexpr unsigned kPhonetic = QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PHONETIC;

// A stretch of text spoken as one unit. The offset counts bytes within the text named by id, not
// within the window. The defaulted comparison lets whole vectors of pieces be compared.
struct Piece {
    uint32_t id, offset, length;
    bool operator==(const Piece&) const = default;
};

// The pieces spoken, in order, from the first buffer of each; checks that
// every piece ends with exactly one last buffer.
std::vector<Piece> Pieces(Listener& listener) {
    // Buffers flagged FIRST+MORE, MORE, LAST make one piece, and a single FIRST+LAST buffer makes
    // another. The variable open carries the state from one buffer to the next.
    std::vector<Piece> pieces;
    bool open = false;
    for (const Notice& n : listener.Notices()) {
        // Buffers returned with an error carry no part of a piece, so they are left out before the
        // flags are looked at.
        if (n.code != QUVO_NOTIFY_WAVEBUFFER || n.buffer.error) continue;
        const DWORD flags = n.buffer.flags;
        // FIRST has to appear exactly when no piece is open, which catches both a piece begun
        // inside another and one that lacks its beginning.
        EXPECT_EQ(bool(flags & QUVO_WAVE_FIRST), !open);
        EXPECT_NE(bool(flags & QUVO_WAVE_LAST), bool(flags & QUVO_WAVE_MORE));
        if (flags & QUVO_WAVE_FIRST)
            pieces.push_back({n.buffer.textId, n.buffer.offset, n.buffer.length});
        open = flags & QUVO_WAVE_MORE;
    }
    // Callers must wait for the last text to be done first: a list taken in the middle of a piece
    // would fail here.
    EXPECT_FALSE(open);
    return pieces;
}

// Ids are kept in the order of their notices and repeats are not dropped, so a text reported twice
// or out of turn shows up in a comparison.
std::vector<LPARAM> Done(Listener& listener) {
    std::vector<LPARAM> ids;
    for (const Notice& n : listener.Notices())
        if (n.code == QUVO_NOTIFY_TEXTDONE) ids.push_back(n.lParam);
    return ids;
}

using TextPipelineTest = SpeechTest;

TEST_F(TextPipelineTest, AnEmptyTextIsDoneAtOnceWithoutAudio) {
    Listener listener;
    QUVO_HANDLE handle = Create(&listener);
    // Buffers are lent even though none should be used, so the missing audio cannot be put down to
    // a lack of buffers.
    listener.Lend(2);
    ASSERT_EQ(Queue(handle, 5, ""), QUVO_OK);
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    EXPECT_EQ(Done(listener), std::vector<LPARAM>{5});
    EXPECT_EQ(listener.Count(QUVO_NOTIFY_WAVEBUFFER), 0u);
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

TEST_F(TextPipelineTest, ALongTextIsReadThroughTheWindowInPieces) {
    Listener listener;
    QUVO_HANDLE handle = Create(&listener);
    listener.Lend(2, 1001);
    const std::string text = Sentences(80);  // over 2,000 bytes
    ASSERT_GT(text.size(), 2000u);
    ASSERT_EQ(Queue(handle, 7, text), QUVO_OK);
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    const auto pieces = Pieces(listener);
    ASSERT_GT(pieces.size(), 4u);
    uint32_t at = 0;
    // Each piece must start where the one before it ended, and the last must end at the size of
    // the text. Together this rules out gaps, overlaps and lost tails at the places where the
    // window is refilled.
    for (const Piece& p : pieces) {
        EXPECT_EQ(p.id, 7u);
        EXPECT_EQ(p.offset, at);
        at += p.length;
    }
    EXPECT_EQ(at, text.size());
    for (const Notice& n : listener.Notices()) {
        if (n.code == QUVO_NOTIFY_WAVEBUFFER) {
            EXPECT_LE(n.buffer.filled, 1000u);  // whole 2-byte blocks of 1,001 bytes
        }
    }
    // The done notice has to come after the last buffer, since a caller may drop the text once it
    // arrives.
    EXPECT_EQ(listener.Notices().back().code, unsigned(QUVO_NOTIFY_TEXTDONE));
    EXPECT_EQ(Done(listener).size(), 1u);
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

TEST_F(TextPipelineTest, TextsOfOneKindAreReadAsOneStream) {
    Listener listener;
    QUVO_HANDLE handle = Create(&listener);
    ASSERT_EQ(QUVO_pause(handle), QUVO_OK);  // all four are queued before the worker looks
    // Characters take two bytes each in these literals. The first text is 8 bytes and has no
    // sentence mark; the mark that completes it sits in the first 4 bytes of the second text,
    // which is 18 bytes long.
    const std::string first = "今日は晴", second = "れ。明日は雨です。";
    ASSERT_EQ(Queue(handle, 1, first, 1), QUVO_OK);
    ASSERT_EQ(Queue(handle, 2, second, 1), QUVO_OK);
    // A phonetic text between two plain ones ends the plain stream. Text 4 therefore begins a
    // stream of its own and is not joined to text 2.
    ASSERT_EQ(Queue(handle, 3, "ア。", 1, kPhonetic), QUVO_OK);
    ASSERT_EQ(Queue(handle, 4, "あ。", 1), QUVO_OK);
    listener.Lend(2);
    ASSERT_EQ(QUVO_restart(handle), QUVO_OK);
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_TEXTDONE, 4));
    EXPECT_EQ(Done(listener), (std::vector<LPARAM>{1, 2, 3, 4}));
    const auto pieces = Pieces(listener);
    ASSERT_EQ(pieces.size(), 4u);
    // The first sentence runs from the first text into the second; its
    // piece is named by the text where it begins.
    EXPECT_EQ(pieces[0], (Piece{1, 0, uint32_t(first.size() + 4)}));
    EXPECT_EQ(pieces[1], (Piece{2, 4, uint32_t(second.size() - 4)}));
    EXPECT_EQ(pieces[2], (Piece{3, 0, 4}));
    EXPECT_EQ(pieces[3], (Piece{4, 0, 4}));
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

TEST_F(TextPipelineTest, AFullWindowWithoutACutIsSpokenWholeNotLost) {
    Listener listener;
    QUVO_HANDLE handle = Create(&listener, 2);
    listener.Lend(2, 8192);
    std::string text;
    while (text.size() < 600) text += "アカ";  // no sentence mark anywhere
    ASSERT_EQ(Queue(handle, 9, text, 1, kPhonetic), QUVO_OK);
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    // Each round adds 4 bytes, so the text ends at exactly 600. The first piece is the full
    // 512-byte window and the second the remaining 88. As 512 is even, the cut does not split a
    // two-byte character.
    EXPECT_EQ(Pieces(listener),
              (std::vector<Piece>{{9, 0, 512}, {9, 512, uint32_t(text.size() - 512)}}));
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

TEST_F(TextPipelineTest, ATextInAFileIsReadWhileItIsSpoken) {
    Listener listener;
    QUVO_HANDLE handle = Create(&listener);
    listener.Lend(2);
    const std::string text = Sentences(30);
    const std::string path = folder_.Write("text.txt", text);
    // For a text in a file the pointer is the path and the length is left at 0; the size is found
    // from the file.
    QUVO_TEXTBUFFER inFile{path.c_str(), 0, 4, QUVO_TEXT_IN_FILE | QUVO_TEXT_PLAIN};
    ASSERT_EQ(QUVO_addTextBuffer(handle, 3, &inFile), QUVO_OK);
    const std::string missing = folder_.File("none.txt");
    QUVO_TEXTBUFFER none{missing.c_str(), 0, 4, QUVO_TEXT_IN_FILE | QUVO_TEXT_PLAIN};
    // A file that cannot be opened is refused when it is queued, so text 4 never enters the queue
    // and only one done notice is awaited.
    EXPECT_EQ(QUVO_addTextBuffer(handle, 4, &none), QUVO_ERR_OPEN);
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    uint32_t covered = 0;
    for (const Piece& p : Pieces(listener)) covered += p.length;
    EXPECT_EQ(covered, text.size());
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

TEST_F(TextPipelineTest, ConversionsCutPhoneticStringsAtParagraphs) {
    QUVO_HANDLE handle = Create(nullptr);
    // The unit decides how much one call may take: 1 stops after the first mark, 4 takes the whole
    // text. The third case has 8 bytes and its first mark ends at byte 4, so 4 are consumed and a
    // caller would go on from there.
    struct Case {
        std::string text;
        int unit;
        int consumed;
    } cases[] = {
        {"アカ", 1, 0},        // no paragraph mark: nothing yet
        {"アカ", 4, 4},        // whole
        {"ア。カ。", 1, 4},    // up to the first mark
        {"", 4, 0},
    };
    for (const Case& c : cases) {
        QUVO_TEXTBUFFER text{c.text.c_str(), int(c.text.size()), c.unit, kPhonetic};
        QUVO_CONVERTRESULT result{};
        // Starting at -1 shows that the call writes a 0 itself when it consumes nothing.
        int consumed = -1;
        ASSERT_EQ(QUVO_convertToPhoneticString(handle, &text, &result, &consumed), QUVO_OK);
        EXPECT_EQ(consumed, c.consumed) << c.text;
        EXPECT_EQ(result.length, c.consumed);
        if (c.consumed) {
            EXPECT_EQ(std::string(result.result, result.length), c.text.substr(0, c.consumed));
            EXPECT_EQ(result.flags, kPhonetic);
        } else {
            // Consuming nothing is still a success, so callers have to look at the count or the
            // null result and not only at the return code. Freeing the null result afterwards is
            // allowed.
            EXPECT_EQ(result.result, nullptr);
        }
        std::free(result.result);
    }
    // A phonetic string in a file is mapped; plain text goes through the
    // language processing.
    const std::string path = folder_.Write("phonetic.txt", std::string("ア。カ。"));
    QUVO_TEXTBUFFER inFile{path.c_str(), 0, 1, QUVO_TEXT_IN_FILE | QUVO_TEXT_PHONETIC};
    QUVO_CONVERTRESULT result{};
    int consumed = 0;
    ASSERT_EQ(QUVO_convertToPhoneticString(handle, &inFile, &result, &consumed), QUVO_OK);
    EXPECT_EQ(consumed, 4);
    std::free(result.result);
    // The length is in bytes: six characters of two bytes each make 12.
    QUVO_TEXTBUFFER plain{"今日は晴れ。", 12, 4, kPlain};
    LNG_DIVIDEDTEXT* divided = nullptr;
    ASSERT_EQ(QUVO_PhonemeConvert(handle, &plain, &result, &consumed, &divided, 1), QUVO_OK);
    EXPECT_EQ(result.flags, 0x1000002u);
    EXPECT_GT(result.length, 0);
    std::free(result.result);
    // The divided text has its own release call, while the converted string is released with
    // std::free. The two must not be swapped.
    EXPECT_EQ(QUVO_DividedTextFree(divided), QUVO_OK);
    QUVO_TEXTBUFFER badFlags{"あ", 2, 4, 0x3000001};
    EXPECT_EQ(QUVO_convertToPhoneticString(handle, &badFlags, &result, &consumed),
              QUVO_ERR_ARGUMENT);
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

TEST_F(TextPipelineTest, SynchronousGenerationReportsMoreThenTheEnd) {
    QUVO_HANDLE handle = Create(nullptr);
    char buffer[2048];
    int written = 0;
    ASSERT_EQ(QUVO_generatePcmStart(handle, "アカ。", 0), QUVO_OK);
    // The two pairs of calls drive different kinds of generation. One begun without marks can be
    // neither pulled nor stopped by the calls with marks, and the refusals leave it running for
    // the loop below.
    EXPECT_EQ(QUVO_PcmGenerate(handle, buffer, sizeof buffer, &written, nullptr),
              QUVO_ERR_WRONG_STATE);
    EXPECT_EQ(QUVO_PcmGenerateStop(handle), QUVO_ERR_WRONG_STATE);
    std::vector<QUVO_ERROR> results;
    // A return of 1 means more sound follows and 0 is the end. An error code also ends the loop,
    // and then fails the check that the last result is 0.
    for (QUVO_ERROR r = 1; r == 1;) {
        r = QUVO_generatePcm(handle, buffer, sizeof buffer, &written);
        results.push_back(r);
    }
    // More than one result means that at least one pull reported more before the end came.
    ASSERT_GT(results.size(), 1u);
    EXPECT_EQ(results.back(), 0u);
    EXPECT_EQ(QUVO_generatePcmStop(handle), QUVO_OK);

    ASSERT_EQ(QUVO_PcmGenerateStart(handle, "アカ。", 0, nullptr), QUVO_OK);
    EXPECT_EQ(QUVO_generatePcm(handle, buffer, sizeof buffer, &written), QUVO_ERR_WRONG_STATE);
    SYT_MARKINFO marks{};
    EXPECT_EQ(QUVO_PcmGenerate(handle, buffer, sizeof buffer, &written, &marks), 1u);
    QUVO_PcmGenerateFree(&marks);
    // Stopping here, while the last pull still reported more, must succeed without draining the
    // rest.
    EXPECT_EQ(QUVO_PcmGenerateStop(handle), QUVO_OK);

    char* notation = nullptr;
    EXPECT_EQ(QUVO_PhonemeConvNV2JEITA(nullptr, &notation), QUVO_ERR_ARGUMENT);
    EXPECT_EQ(QUVO_PhonemeConvNV2JEITA("ア。", &notation), QUVO_OK);
    // The converted notation is released by its own call. Neither the conversion nor the release
    // takes a handle.
    EXPECT_EQ(QUVO_PhonemeConvFree(notation), 0);
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

}  // namespace
}  // namespace kelva::quvo::testing
