// The three page encodings: every JIS X 0208 character through the
// conversions against the C library's iconv, the character length and its
// votes, detection on page heads, JIS output, and the reader.
#include "page_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "encoding_detection.h"
#include "page_reader.h"
#include "platform/plain_file.h"
#include "qelhtm.h"
#include "testing/test_support.h"

namespace kelva::htmconv {
namespace {

// One conversion by iconv; nothing when iconv refuses the bytes.
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& in) {
    // One descriptor per pair of encodings, kept: opening one per
    // character would take most of the test's time.
    static struct Converters {
        // The subscript operator makes a null entry for a pair not seen before, which means "not
        // opened yet". A failed iconv_open stores iconv_t(-1), so it is not tried again.
        std::map<std::pair<std::string, std::string>, iconv_t> open;
        // Runs at program end, as the object is static. Entries whose opening failed hold no
        // descriptor and are skipped.
        ~Converters() {
            for (auto& [pair, cd] : open)
                if (cd != iconv_t(-1)) iconv_close(cd);
        }
    } converters;
    iconv_t& cd = converters.open[{to, from}];
    if (!cd) cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::nullopt;
    // A kept descriptor remembers the shift state of its last use, and a refused input may have
    // left it in the middle of one. This call puts it back to the initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Leaves room for escape sequences. A two-byte character in ISO-2022-JP takes 3 + 2 + 3 = 8
    // bytes, and the buffer for it has 2 * 4 + 16 = 24.
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // The call without input writes what is needed to return to the initial state, such as ESC ( B
    // for ISO-2022-JP. Without it a JIS text would end in the double-byte state.
    if (r != size_t(-1)) r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    if (r == size_t(-1)) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

// High byte first, as the conversions pack their codes: 0x82A0 becomes the bytes 82 A0.
std::string Pair(uint16_t c) {
    return std::string{char(c >> 8), char(c & 0xFF)};
}

TEST(PageEncodingTest, EveryJisX0208CharacterRoundTripsAsIconvConvertsIt) {
    // The loop takes a refusal by iconv to mean an empty cell, so an iconv without these encodings
    // would skip them all. One character known to exist is tried first.
    ASSERT_TRUE(Iconv("SHIFT_JIS", "EUC-JP", "\xA4\xA2")) << "iconv lacks EUC-JP or SHIFT_JIS";
    size_t checked = 0;
    for (int row = 0x21; row <= 0x7E; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            // EUC-JP is the JIS code with the high bit set on both bytes: row 0x24, cell 0x22
            // gives A4 A2. Each cell is made this way, turned into Shift-JIS by iconv, and from
            // there put through the library's own functions.
            const std::string euc{char(row | 0x80), char(cell | 0x80)};
            const std::optional<std::string> sjis = Iconv("SHIFT_JIS", "EUC-JP", euc);
            if (!sjis) continue;  // no character in this cell
            ASSERT_EQ(sjis->size(), 2u);
            SCOPED_TRACE(::testing::Message() << std::hex << "row " << row << " cell " << cell);
            const auto s1 = uint8_t((*sjis)[0]), s2 = uint8_t((*sjis)[1]);

            // Shift-JIS to JIS, as the formula and as iconv writes it.
            const uint16_t jis = FromShiftJis(s1, s2, kEncodingJis);
            EXPECT_EQ(jis, uint16_t(row << 8 | cell));
            std::string written;
            OutputState state{kEncodingJis, 1};
            EXPECT_EQ(WriteChar(reinterpret_cast<const uint8_t*>(sjis->data()), 2, written, state),
                      2);
            // WriteChar leaves the output in double-byte state. Switching back to width 1 adds the
            // closing ESC ( B that the final flush in Iconv also writes, so the two strings can be
            // compared whole.
            ShiftSwitch(state, written, 1);
            EXPECT_EQ(written, Iconv("ISO-2022-JP", "SHIFT_JIS", *sjis).value());

            // JIS to EUC-JP by way of Shift-JIS, then back to Shift-JIS.
            const uint16_t viaJis = ToShiftJis(uint8_t(jis >> 8), uint8_t(jis), kEncodingJis);
            const uint16_t eucCode =
                FromShiftJis(uint8_t(viaJis >> 8), uint8_t(viaJis), kEncodingEuc);
            EXPECT_EQ(Pair(eucCode), Iconv("EUC-JP", "SHIFT_JIS", *sjis).value());
            const uint16_t back = ToShiftJis(uint8_t(eucCode >> 8), uint8_t(eucCode), kEncodingEuc);
            EXPECT_EQ(Pair(back), *sjis);
            ++checked;
        }
    }
    // JIS X 0208 has 6,879 characters.
    EXPECT_GE(checked, 6879u);
    std::cout << "JIS X 0208 characters checked against iconv: " << checked << "\n";
}

TEST(PageEncodingTest, CharacterLengthVotesAndShiftStates) {
    struct Case {
        const char* what;
        std::string bytes;
        // As the rows show, a guess is 0 for none yet, 1 for Shift-JIS, 2 for JIS, 3 for EUC-JP
        // and 4 for either of Shift-JIS and EUC-JP. A shift is 1 for single-byte, 2 for
        // double-byte and 3 for half-width katakana.
        uint8_t guess, shift;
        // Besides a byte count, -1 means that the bytes end before the character or sequence does,
        // and 0 that the pair contradicts the votes so far. After 0 the guess has changed all the
        // same: 82 A0 under guess 4 gives 0 and leaves guess 1, so the text can be read again from
        // its start.
        int length;
        uint8_t guessAfter, shiftAfter;
    } cases[] = {
        {"nothing left", "", 0, 1, -1, 0, 1},
        {"a mark of the library", "\xFF\x41", 1, 1, 2, 1, 1},
        {"half a mark", "\xFF", 1, 1, -1, 1, 1},
        {"ESC $ B starts double-byte JIS", "\x1B$B", 0, 1, 3, 2, 2},
        {"ESC $ @ too", "\x1B$@", 0, 1, 3, 2, 2},
        {"JIS pair in double-byte state", "$\"", 2, 2, 2, 2, 2},
        {"JIS pair cut short", "$", 2, 2, -1, 2, 2},
        {"ESC ( B ends it", "\x1B(B", 2, 2, 3, 2, 1},
        {"ESC ( J ends it", "\x1B(J", 2, 2, 3, 2, 1},
        {"ESC ( I half-width katakana", "\x1B(I", 2, 1, 3, 2, 3},
        {"ESC sequence cut short", "\x1B$", 0, 1, -1, 0, 1},
        {"ASCII in single-byte JIS", "A", 2, 1, 1, 2, 1},
        {"A4 A2 votes either", "\xA4\xA2", 0, 1, 2, 4, 1},
        {"an F0 lead decides EUC-JP", "\xF0\xA1", 4, 1, 2, 3, 1},
        {"82 A0 decides Shift-JIS at once", "\x82\xA0", 0, 1, 2, 1, 1},
        {"82 A0 is invalid after either", "\x82\xA0", 4, 1, 0, 1, 1},
        {"EUC-JP half-width katakana", "\x8E\xB1", 3, 1, 2, 3, 1},
        {"EUC-JP byte before ASCII", "\xA4\x41", 3, 1, 1, 3, 1},
        {"Shift-JIS half-width katakana", "\xB1", 1, 1, 1, 1, 1},
        {"Shift-JIS kanji", "\x88\x9F", 1, 1, 2, 1, 1},
        {"Shift-JIS lead at the end", "\x88", 1, 1, -1, 1, 1},
        {"E0 with a low trail votes Shift-JIS", "\xE0\x41", 0, 1, 2, 1, 1},
        {"A1 before ASCII votes EUC-JP", "\xA1\x41", 0, 1, 1, 3, 1},
        {"a byte in no range", "\x80", 0, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // CharLength updates both by reference, so it works on copies of the case's values.
        uint8_t guess = c.guess, shift = c.shift;
        const int n = CharLength(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                 guess, shift);
        EXPECT_EQ(n, c.length);
        EXPECT_EQ(guess, c.guessAfter);
        EXPECT_EQ(shift, c.shiftAfter);
    }
}

// Narrow literals are Shift-JIS already; the other encodings through iconv.
std::string Sjis(const char* text) {
    return text;
}
// value() throws when iconv cannot convert the text, so a broken literal stops the test instead of
// passing for an empty page.
std::string Euc(const char* text) {
    return Iconv("EUC-JP", "CP932", text).value();
}
// The result ends in single-byte state because Iconv flushes at the end, so ASCII markup can be
// joined on after it.
std::string Jis(const char* text) {
    return Iconv("ISO-2022-JP", "CP932", text).value();
}

// The order of evidence matters here: bytes that decide an encoding before a META is reached win
// over it, and a META inside a script does not count. Hiragana in EUC-JP leaves the vote open, and
// a later pair that is valid only in Shift-JIS turns the whole page to Shift-JIS.
TEST(PageEncodingTest, DetectionOnPageHeads) {
    const std::string head = "<HTML><HEAD><TITLE>";
    const std::string body = "</TITLE></HEAD><BODY>";
    struct Case {
        const char* what;
        // The two UTF-16 pages are built with an explicit length of 6, since a plain literal would
        // end at its first zero byte.
        std::string page;
        int error;
        uint8_t encoding;
    } cases[] = {
        {"Shift-JIS with its charset underscored (decided by its bytes)",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">" +
             body + Sjis("日本語のページです。"),
         0, kEncodingShiftJis},
        {"EUC-JP named by META",
         "<HTML><HEAD><META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"text/html; charset=euc-jp\">" +
             body + Euc("あいう"),
         0, kEncodingEuc},
        {"META names Shift-JIS with a hyphen",
         "<HTML><HEAD><META HTTP-EQUIV='Content-Type' CONTENT='text/html;charset=Shift-JIS'>" +
             body + Sjis("学校"),
         0, kEncodingShiftJis},
        {"ISO-2022-JP named by META, ASCII only",
         "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
         "charset=ISO-2022-JP\"></HEAD><BODY>abc",
         0, kEncodingJis},
        {"JIS by its escape sequences", head + Jis("お知らせ") + body, 0, kEncodingJis},
        {"hiragana alone in EUC-JP stays undecided and counts as EUC-JP",
         head + Euc("あいうえお") + body, 0, kEncodingEuc},
        {"hiragana in Shift-JIS", head + Sjis("あいうえお") + body, 0, kEncodingShiftJis},
        {"EUC-JP kanji", head + Euc("漢字の読み") + body, 0, kEncodingEuc},
        {"EUC-looking start, then a Shift-JIS pair: read again as Shift-JIS",
         head + Euc("あい") + Sjis("あ") + body, 0, kEncodingShiftJis},
        {"a charset META inside a script is not obeyed",
         "<HTML><SCRIPT>document.write('<META HTTP-EQUIV=\"Content-Type\" "
         "CONTENT=\"charset=EUC-JP\">')</SCRIPT>abc",
         0, kEncodingUnknown},
        {"the bytes decided before META",
         head + Sjis("学") +
             "</TITLE><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"charset=EUC-JP\">",
         0, kEncodingShiftJis},
        {"raw 0xFF bytes do not change the vote", head + "\xFF" + Euc("漢字") + "\xFF\xFF" + body,
         0, kEncodingEuc},
        {"UTF-16 little-endian", std::string("\xFF\xFE<\0H\0", 6), HTMCONV_E_UTF16, 0},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0<\0H", 6), HTMCONV_E_UTF16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A heap for each case, so that a block count of 0 after CloseReader shows that this
        // reader gave everything back.
        SessionHeap heap;
        Reader r;
        ASSERT_TRUE(OpenMemory(r, reinterpret_cast<const uint8_t*>(c.page.data()), c.page.size(),
                               false, heap));
        // Set to a value no case expects, so an encoding that was never written shows up as a
        // mismatch.
        uint8_t encoding = 99;
        EXPECT_EQ(DetectEncoding(r, kEncodingUnknown, encoding), c.error);
        // For the UTF-16 pages the error is the whole answer, and the encoding is not compared.
        if (!c.error) {
            EXPECT_EQ(encoding, c.encoding);
        }
        CloseReader(r);
        EXPECT_EQ(heap.Blocks(), 0u);
    }
}

TEST(PageEncodingTest, OutputInThePagesEncoding) {
    // The half-width character is a single byte, expected unchanged as B1 in all three outputs,
    // whereas あ and 漢 change their codes.
    const std::string text = Sjis("aあ漢b") + "\xB1";  // ends with half-width ｱ
    struct Case {
        uint8_t encoding;
        // In the JIS row あ is 24 22, which reads as $", and 漢 is 34 41, which reads as 4A. The two
        // share one ESC $ B, as the width does not change between them, and ESC ( B comes before
        // the b.
        std::string expected;
    } cases[] = {
        {kEncodingShiftJis, text},
        {kEncodingEuc, Euc("aあ漢b") + "\xB1"},
        {kEncodingJis, "a\x1B$B$\"4A\x1B(Bb\xB1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.encoding));
        std::string out;
        // The state carries the current width from one WriteChar call to the next, so it has to
        // live outside the loop and start anew for each encoding.
        OutputState state{c.encoding, 1};
        const auto* p = reinterpret_cast<const uint8_t*>(text.data());
        // WriteChar returns the number of input bytes it took, 1 or 2 here, and that moves the
        // position on.
        for (size_t i = 0; i < text.size();)
            i += size_t(WriteChar(p + i, text.size() - i, out, state));
        EXPECT_EQ(out, c.expected);
    }
    // The switch writes a sequence only when the width changes.
    std::string out;
    OutputState jis{kEncodingJis, 1};
    // The width starts at 1, so of the four calls the first and third find nothing to change and
    // write nothing.
    ShiftSwitch(jis, out, 1);
    ShiftSwitch(jis, out, 2);
    ShiftSwitch(jis, out, 2);
    ShiftSwitch(jis, out, 1);
    EXPECT_EQ(out, "\x1B$B\x1B(B");
}

TEST(PageReaderTest, RawFFBytesOfAPageNeverReachTheReader) {
    SessionHeap heap;
    const std::string page = "\xFF\xFE<p>\xFF" + Sjis("漢") + "\xFF";
    Reader r;
    ASSERT_TRUE(
        OpenMemory(r, reinterpret_cast<const uint8_t*>(page.data()), page.size(), false, heap));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data + r.position), r.end - r.position),
              "\xFE<p>" + Sjis("漢"));
    // The first raw bytes are kept apart in head, because dropping 0xFF from the data would also
    // destroy the FF FE by which UTF-16 is recognised.
    EXPECT_EQ(r.headSize, 2u);
    EXPECT_EQ(r.head[0], 0xFF);
    CloseReader(r);
    EXPECT_EQ(heap.Blocks(), 0u);

    // Marks of a page with fixed readings are kept, and nothing is copied.
    ASSERT_TRUE(
        OpenMemory(r, reinterpret_cast<const uint8_t*>(page.data()), page.size(), true, heap));
    // Here the reader points straight into the caller's bytes, so page must stay alive and
    // unchanged until the reader is closed.
    EXPECT_EQ(r.data, reinterpret_cast<const uint8_t*>(page.data()));
    EXPECT_EQ(r.end, page.size());
    CloseReader(r);
}

TEST(PageReaderTest, FilesAreReadInBlocksWithoutTheirFFBytes) {
    // Over three blocks: a whole block of 0xFF in the middle, marks around
    // a double-byte character at a block edge.
    std::string file(kReaderBytes - 1, 'a');
    // With one 0xFF after kReaderBytes - 1 letters, 漢 starts at file offset kReaderBytes. A refill
    // that finds nothing but 0xFF in the long run after it must not be taken for the end of the
    // file, or the tag would be lost.
    file += "\xFF" + Sjis("漢");
    file += std::string(kReaderBytes, '\xFF');
    file += "<META>\xFF" + std::string(5000, 'b');
    std::string expected = file;
    // 漢 is 8A BF in Shift-JIS, so removing 0xFF from the whole text takes out marks and never half
    // a character.
    std::erase(expected, '\xFF');

    testing::TempFolder folder{"htmread"};
    std::error_code ec;
    auto in = platform::PlainFile::Open(folder.Write("page.htm", file), {}, ec);
    ASSERT_TRUE(in);
    // The buffer is the caller's and has to outlive the reader that fills it.
    uint8_t buffer[kReaderBytes];
    Reader r;
    OpenFile(r, *in, buffer, false);
    std::string read;
    int error = 0;
    bool sawMeta = false;
    while (true) {
        // Consume up to a place where "<META>" follows, then the rest.
        while (r.position < r.end) {
            if (!sawMeta && r.data[r.position] == '<') {
                // "<meta>" has to match "<META>", so the comparison ignores case. It must also
                // leave the text unread: the lines below still append the tag byte by byte, and a
                // consumed tag would be missing from read.
                ASSERT_EQ(LookAhead(r, "<meta>", error), 1);
                sawMeta = true;
            }
            read += char(r.data[r.position++]);
        }
        const int got = Refill(r, error);
        // A negative result is an error. The fatal assertion leaves the loop, which would
        // otherwise keep calling Refill.
        ASSERT_GE(got, 0);
        if (got == kRefillEnd) break;
    }
    EXPECT_TRUE(sawMeta);
    EXPECT_EQ(read.size(), expected.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both texts, which are
    // thousands of bytes long.
    EXPECT_TRUE(read == expected);
    EXPECT_EQ(LookAhead(r, "x", error), 0);
}

}  // namespace
}  // namespace kelva::htmconv
