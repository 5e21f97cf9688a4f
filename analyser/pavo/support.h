// Small services shared by the analysis core's readers and tables: a
// chained hash table keyed by CP932 strings, a growing line reader, blank
// trimming and tokenising, and checked allocation.
//
// Not thread-safe: each kernel's core uses these from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelva::pavo {

struct Core;

// The table stores key pointers; the caller owns the text.
struct HashEntry {
    const char* key;
    intptr_t value;  // an integer or a pointer
    HashEntry* next;
};

struct HashTable {
    size_t size;  // number of buckets
    std::vector<HashEntry*> buckets;
};

// size = n when n is odd, n + 11 when even, and at least 4091; null when
// memory is missing.
HashTable* hash_create(int n);
uint32_t hash_value(size_t size, const char* key);
HashEntry* hash_lookup(const HashTable* table, const char* key);
// Replaces the value of a present key, else puts a new entry at the head
// of its bucket. Null when memory is missing.
HashEntry* hash_enter(HashTable* table, const char* key, intptr_t value);
// key in the table that the outer table holds under tableName.
HashEntry* hash_lookup2(const HashTable* outer, const char* tableName, const char* key);
// Bucket by bucket, each chain from its head.
void hash_walk(const HashTable* table, void (*function)(HashEntry* entry, void* user), void* user);
// Frees the entries and the table, not the keys or values.
void hash_destroy(HashTable* table);

// One line of a text file, without its terminator, NUL-terminated. The
// buffer starts at 1024 bytes and doubles whenever a line fills it.
class LineBuffer {
  public:
    // Reads up to "\n", "\r" or end of file: 0, or 1 when the buffer
    // cannot grow. A "\r\n" pair yields an extra empty line.
    int line_read(std::FILE* stream);
    char* line_buffer() { return buffer_.empty() ? nullptr : buffer_.data(); }
    size_t Length() const { return length_; }
    size_t Capacity() const { return buffer_.size(); }
    void line_buffer_free();

  private:
    std::vector<char> buffer_;
    size_t length_ = 0;
};

// The position after leading blanks and tabs.
char* skip_blanks(char* text);
// Cuts trailing blanks and tabs in place; returns the text.
char* trim_trailing(char* text);
// Skips leading delimiters, copies the text up to the next delimiter into
// token (at most tokenSize - 1 bytes; a longer token is cut) and returns
// the position of that delimiter or of the end. At the end the token is
// empty.
const char* strtoken(const char* text, const char* delimiters, char* token, size_t tokenSize);
// The next token of text (or, given null, of the text left in *save) as a
// decimal integer in *value; returns the token, or null when none is left.
char* string_int_token(char* text, const char* delimiters, int* value, char** save);
// Copies src with its NUL; returns the position of the NUL in dst.
char* stpcpy(char* dst, const char* src);

// Decimal text as an int: leading blanks and a sign, digits up to the
// first other byte; no digits give 0, values beyond int are clamped.
int DecimalValue(const char* text);

// CP932 path text with every "\" separator (not the second byte of a
// double-byte character) written as "/".
std::string SlashPath(const char* path);

// Allocation with a message to the core's sink on failure.
void* xmalloc(Core& core, size_t size);
// Null block allocates; size 0 frees and returns null.
void* xrealloc(Core& core, void* block, size_t size);
void xfree(Core& core, void* block);
char* strduplicate(Core& core, const char* text);

// Writes the message and a newline to standard error and ends the process
// with status (not 0).
[[noreturn]] void error_fatal(int status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace kelva::pavo
