/*
 * Tests the string-keyed hash table, the line reader, the token and path helpers, and the
 * allocation and error functions that work with a Core. Japanese keys and paths are built as
 * Shift-JIS bytes with Sjis, because hashing and slash conversion have to treat a two-byte
 * character as one unit. Lines drives a LineBuffer over a stream made from the given bytes and
 * collects what it returns. Failures reported through a Core are observed with a MessageLog
 * attached before the calls, while error_fatal, which ends the process, runs as a death test.
 */
#include "pavo/support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pavo/core.h"
#include "pavo_fixture.h"

namespace kelva::pavo {
namespace {

using testing::Sjis;

TEST(HashTableTest, BucketCountsAndEntries) {
    // The size asked for is only a minimum: 61 and 0 both give 4091 buckets, 4096 gives 4107, and
    // 4097 is kept.
    const std::pair<int, size_t> sizes[] = {{61, 4091}, {4096, 4107}, {4097, 4097}, {0, 4091}};
    for (auto [n, want] : sizes) {
        HashTable* t = hash_create(n);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->size, want) << n;
        hash_destroy(t);
    }

    HashTable* t = hash_create(61);
    const std::string noun = "NOUN", kanji = Sjis(u8"名詞"), empty;
    ASSERT_NE(hash_enter(t, noun.c_str(), 1), nullptr);
    ASSERT_NE(hash_enter(t, noun.c_str(), 7), nullptr);
    ASSERT_NE(hash_enter(t, kanji.c_str(), 2), nullptr);
    ASSERT_NE(hash_enter(t, empty.c_str(), 3), nullptr);
    EXPECT_EQ(hash_value(t->size, ""), 0u);
    // A key that differs only after its first byte is another key.
    EXPECT_EQ(hash_lookup(t, "NOUNS"), nullptr);
    EXPECT_EQ(hash_lookup(t, noun.c_str())->value, 7);
    EXPECT_EQ(hash_lookup(t, kanji.c_str())->value, 2);
    EXPECT_EQ(hash_lookup(t, "")->value, 3);
    int entries = 0;
    hash_walk(
        t, [](HashEntry*, void* n) { ++*static_cast<int*>(n); }, &entries);
    EXPECT_EQ(entries, 3);  // "NOUN" entered twice is one entry

    HashTable* outer = hash_create(61);
    // The outer table stores the inner table's pointer as a plain integer value, and hash_lookup2
    // follows it. A missing outer key and a missing inner key both give null.
    hash_enter(outer, "pos", reinterpret_cast<intptr_t>(t));
    EXPECT_EQ(hash_lookup2(outer, "pos", noun.c_str())->value, 7);
    EXPECT_EQ(hash_lookup2(outer, "lc", noun.c_str()), nullptr);
    EXPECT_EQ(hash_lookup2(outer, "pos", "VERB"), nullptr);
    // Destroying the outer table must leave the inner one alone, since t is destroyed separately
    // on the next line.
    hash_destroy(outer);
    hash_destroy(t);
}

TEST(HashTableTest, DoubleByteKeysHashByCharacter) {
    // A lead byte that ends the key counts as a single byte.
    const std::string lone = "\x93";
    const std::string pair = Sjis(u8"東");
    // With 0xFFFFFFFF as the bucket count the sums are not reduced, so the raw hash shows: here
    // 0x93 + 0x5A8C = 0x5B1F.
    EXPECT_EQ(hash_value(0xFFFFFFFF, lone.c_str()), 0x93u + 0x5A8Cu);
    uint32_t c = 0x93u * 256 + 0x8Cu - 0xA1A0u;  // 東 is 0x938C
    // 0x938C is less than 0xA1A0, so the unsigned subtraction wraps to 0xFFFFF1EC.
    EXPECT_EQ(hash_value(0xFFFFFFFF, pair.c_str()), c);
}

std::vector<std::string> Lines(const std::string& bytes, size_t* capacity = nullptr) {
    std::FILE* f = testing::Stream(bytes);
    LineBuffer buffer;
    std::vector<std::string> lines;
    for (;;) {
        EXPECT_EQ(buffer.line_read(f), 0);
        lines.emplace_back(buffer.line_buffer(), buffer.Length());
        // End of file is tested after the line is stored, so text that ends in a terminator yields
        // one more, empty line.
        if (std::feof(f)) break;
    }
    if (capacity) *capacity = buffer.Capacity();
    std::fclose(f);
    return lines;
}

TEST(LineReaderTest, LinesAndTerminators) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Lines("a\nb"), (V{"a", "b"}));  // the last line needs no terminator
    EXPECT_EQ(Lines("a\n"), (V{"a", ""}));
    // CR and LF each end a line, so every CR LF pair adds an empty one, and the end of the file
    // adds the fifth entry.
    EXPECT_EQ(Lines("a\r\nb\r\n"), (V{"a", "", "b", "", ""}));
    size_t capacity = 0;
    const std::string longLine(3000, 'x');
    EXPECT_EQ(Lines(longLine + "\nend", &capacity), (V{longLine, "end"}));
    // The capacity is read after the short line "end", so the buffer keeps the size that the 3000
    // characters needed.
    EXPECT_EQ(capacity, 4096u);
}

TEST(TokenTest, TrimAndTokens) {
    char text[] = " \t a b \t ";
    EXPECT_STREQ(skip_blanks(trim_trailing(text)), "a b");

    struct Case {
        const char* text;
        const char* delimiters;
        const char* token;
        size_t rest;  // position returned
    };
    // Leading delimiters are skipped and the result points at the delimiter that ended the token,
    // not past it: in ";;a;b" the token is at 2 and 3 is returned.
    const Case cases[] = {
        {";;a;b", ";", "a", 3}, {"abc", ";", "abc", 3}, {";;;", ";", "", 3},
        {"", ";", "", 0},       {"  x y", " ", "x", 3},
    };
    for (const Case& c : cases) {
        // The old content shows that an empty token is really written as an empty string.
        char token[16] = "junk";
        const char* rest = strtoken(c.text, c.delimiters, token, sizeof token);
        EXPECT_STREQ(token, c.token) << c.text;
        EXPECT_EQ(size_t(rest - c.text), c.rest) << c.text;
    }
    char token[4];
    strtoken("abcdefgh", ";", token, sizeof token);
    EXPECT_STREQ(token, "abc");  // cut to the buffer, never past it

    char numbers[] = "10 17, 97";
    char* save = nullptr;
    int v = 0;
    std::vector<int> got;
    for (char* t = string_int_token(numbers, " ,", &v, &save); t;
         t = string_int_token(nullptr, " ,", &v, &save))
        got.push_back(v);
    EXPECT_EQ(got, (std::vector<int>{10, 17, 97}));

    char buffer[16];
    // Qualified so that the C library's stpcpy is not picked. The result points at the terminating
    // zero, where a further copy could continue.
    char* end = kelva::pavo::stpcpy(buffer, "ab");
    EXPECT_EQ(end, buffer + 2);
    EXPECT_STREQ(buffer, "ab");
}

TEST(TokenTest, SlashPathKeepsSecondBytes) {
    // 表 is 0x95 0x5C: its second byte is no separator.
    const std::string table = Sjis(u8"表");
    ASSERT_EQ(table, "\x95\x5C");
    EXPECT_EQ(SlashPath(("dir\\" + table + "\\x.sym").c_str()), "dir/" + table + "/x.sym");
    EXPECT_EQ(SlashPath("a/b\\c"), "a/b/c");
}

TEST(CoreTest, AllocationHelpersReportFailures) {
    Core core;
    testing::MessageLog log;
    log.Attach(core);
    void* p = xrealloc(core, nullptr, 8);
    ASSERT_NE(p, nullptr);
    // A size of zero returns null without a message; the log checked below holds only the one from
    // xfree.
    EXPECT_EQ(xrealloc(core, p, 0), nullptr);
    xfree(core, nullptr);
    char* copy = strduplicate(core, "abc");
    EXPECT_STREQ(copy, "abc");
    xfree(core, copy);
    EXPECT_EQ(log.messages, std::vector<std::string>{Sjis(u8"xfree: NULL を解放しようとしました")});

    EXPECT_EQ(internal_line_buffer_initialize(core), 0);
    EXPECT_EQ(core.inputText.size(), 8192u);
    EXPECT_EQ(core.inputPositions.size(), 4096u);
}

TEST(CoreDeathTest, FatalErrorEndsTheProcessWithItsStatus) {
    EXPECT_EXIT(error_fatal(3, "bad %s", "table"), ::testing::ExitedWithCode(3), "bad table");
}

}  // namespace
}  // namespace kelva::pavo
