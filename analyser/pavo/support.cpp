/*
 * Provides the string hash table, line reader, token and path helpers, and allocation wrappers
 * that the table readers build on. Hash entries are chained per bucket and keep the caller's key
 * pointer, so a key must outlive its entry or at least not be looked up after it is freed. The
 * text helpers work on bytes and mostly edit in place; hash_value and SlashPath step over
 * double-byte characters as pairs.
 */
#include "pavo/support.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pavo/core.h"
#include "platform/cp932.h"

namespace kelva::pavo {

HashTable* hash_create(int n) {
    if (n < 0) n = 0;
    // For example, 4097 stays, 5000 becomes 5011, and 100 becomes 111 and is then raised to 4091.
    size_t size = (n % 2) ? size_t(n) : size_t(n) + 11;
    if (size < 4091) size = 4091;
    auto* table = new (std::nothrow) HashTable;
    if (!table) return nullptr;
    try {
        table->buckets.assign(size, nullptr);
    } catch (const std::bad_alloc&) {
        delete table;
        return nullptr;
    }
    table->size = size;
    return table;
}

uint32_t hash_value(size_t size, const char* key) {
    const auto* p = reinterpret_cast<const unsigned char*>(key);
    uint32_t h = 0;
    while (*p) {
        uint32_t c;
        // A byte of 0x80 or above right before the NUL is taken alone, so the pair step cannot
        // jump past the terminator.
        if (p[0] < 0x80 || p[1] == 0) {
            c = p[0] + 0x5A8Cu;
            p += 1;
        } else {
            // Unsigned arithmetic, so a pair below 0xA1A0 wraps around with a defined result.
            c = p[0] * 256u + p[1] - 0xA1A0u;
            p += 2;
        }
        h = (h >> 16) ^ (c + h * 0x5B0Cu);
    }
    return size ? static_cast<uint32_t>(h % size) : 0;
}

HashEntry* hash_lookup(const HashTable* table, const char* key) {
    if (!table || !key) return nullptr;
    for (HashEntry* e = table->buckets[hash_value(table->size, key)]; e; e = e->next) {
        if (e->key[0] == key[0] && std::strcmp(e->key, key) == 0) return e;
    }
    return nullptr;
}

HashEntry* hash_enter(HashTable* table, const char* key, intptr_t value) {
    if (!table || !key) return nullptr;
    if (HashEntry* e = hash_lookup(table, key)) {
        // The entry keeps its first key pointer; the key passed now is not stored and stays the
        // caller's to free.
        e->value = value;
        return e;
    }
    auto* e = new (std::nothrow) HashEntry;
    if (!e) return nullptr;
    HashEntry*& head = table->buckets[hash_value(table->size, key)];
    *e = HashEntry{key, value, head};
    head = e;
    return e;
}

HashEntry* hash_lookup2(const HashTable* outer, const char* tableName, const char* key) {
    HashEntry* inner = hash_lookup(outer, tableName);
    if (!inner) return nullptr;
    // The outer value must be a HashTable pointer, as nothing here can tell it from an integer.
    return hash_lookup(reinterpret_cast<const HashTable*>(inner->value), key);
}

// Reads no keys while walking, which is why a callback may free them; the table must then be
// destroyed without further lookups.
void hash_walk(const HashTable* table, void (*function)(HashEntry*, void*), void* user) {
    if (!table) return;
    for (HashEntry* head : table->buckets) {
        for (HashEntry* e = head; e;) {
            HashEntry* next = e->next;  // the function may free the entry's key
            function(e, user);
            e = next;
        }
    }
}

void hash_destroy(HashTable* table) {
    if (!table) return;
    for (HashEntry* head : table->buckets) {
        while (head) {
            HashEntry* next = head->next;
            delete head;
            head = next;
        }
    }
    delete table;
}

int LineBuffer::line_read(std::FILE* stream) {
    if (buffer_.empty()) {
        try {
            buffer_.resize(1024);
        } catch (const std::bad_alloc&) {
            return 1;
        }
    }
    length_ = 0;
    for (;;) {
        int c = std::getc(stream);
        // A last line without a newline also returns 0, so callers handle the text first and test
        // feof and ferror afterwards.
        if (c == EOF || c == '\n' || c == '\r') break;
        // Keeps one byte for the NUL: 1023 characters fit in 1024 bytes and the next one doubles
        // the buffer.
        if (length_ + 1 >= buffer_.size()) {
            try {
                buffer_.resize(buffer_.size() * 2);
            } catch (const std::bad_alloc&) {
                buffer_[length_] = 0;
                return 1;
            }
        }
        buffer_[length_++] = static_cast<char>(c);
    }
    buffer_[length_] = 0;
    return 0;
}

void LineBuffer::line_buffer_free() {
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<char>().swap(buffer_);
    length_ = 0;
}

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char* skip_blanks(char* text) {
    while (IsBlank(*text)) ++text;
    return text;
}

char* trim_trailing(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && IsBlank(text[n - 1])) --n;
    text[n] = 0;
    return text;
}

const char* strtoken(const char* text, const char* delimiters, char* token, size_t tokenSize) {
    while (*text && std::strchr(delimiters, *text)) ++text;
    const char* end = text;
    while (*end && !std::strchr(delimiters, *end)) ++end;
    if (tokenSize > 0) {
        // A cut token is still passed over whole: with tokenSize 4, "abcdef" gives "abc" and the
        // returned position is after "f".
        size_t n = std::min(size_t(end - text), tokenSize - 1);
        std::memcpy(token, text, n);
        token[n] = 0;
    }
    return end;
}

char* string_int_token(char* text, const char* delimiters, int* value, char** save) {
    char* token = strtok_r(text, delimiters, save);
    if (!token) return nullptr;
    *value = DecimalValue(token);
    return token;
}

char* stpcpy(char* dst, const char* src) {
    size_t n = std::strlen(src);
    std::memcpy(dst, src, n + 1);
    return dst + n;
}

int DecimalValue(const char* text) {
    errno = 0;
    // strtoll saturates on overflow, so even longer digit strings end up clamped to the int limits
    // below.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

std::string SlashPath(const char* path) {
    std::string out(path);
    for (size_t i = 0; i < out.size(); ++i) {
        // The second byte of a pair can equal a backslash, as in 0x83 0x5C, and must not be
        // changed.
        if (kelva::platform::IsLeadByte(out[i]) && i + 1 < out.size())
            ++i;
        else if (out[i] == '\\')
            out[i] = '/';
    }
    return out;
}

void* xmalloc(Core& core, size_t size) {
    // Asks for at least one byte, so a null result means failure even for size 0.
    void* p = std::malloc(size ? size : 1);
    if (!p) core.Message("xmalloc: 仮想記憶を使い果たしました");
    return p;
}

void* xrealloc(Core& core, void* block, size_t size) {
    if (!block) return xmalloc(core, size);
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    // On failure the old block is untouched and still belongs to the caller.
    void* p = std::realloc(block, size);
    if (!p) core.Message("xrealloc: 仮想記憶を使い果たしました");
    return p;
}

void xfree(Core& core, void* block) {
    if (!block) {
        core.Message("xfree: NULL を解放しようとしました");
        return;
    }
    std::free(block);
}

char* strduplicate(Core& core, const char* text) {
    // The copy comes from malloc and is released with free or xfree.
    char* p = strdup(text);
    if (!p) core.Message("strduplicate: 文字列用のメモリが足りません");
    return p;
}

void error_fatal(int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::exit(status ? status : 1);
}

}  // namespace kelva::pavo
