// Exact search, prefix search and enumeration under a prefix, for the
// double array and the compressed trie with check label.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "walk.h"

namespace trie {

namespace {

template <class Form>
trie_result* Search(tp* h, const char* key, int type) {
    Key k;
    if (!h || !CheckKey(h, key, &k) || !Usable<Form>(h)) return nullptr;
    try {
        Walk w = WalkExact<Form>(h, k);
        if (w.kind == Walk::kCorrupt) errno = EIO;
        if (w.kind != Walk::kTerminatorLeaf && w.kind != Walk::kTailMatch) return nullptr;
        if (type == CHECK) return MarkerOrNull(true, type);
        return BlockResult(h, key, key + k.bytes, w.pos, type);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
}

template <class Form>
trie_result* PrefixSearch(tp* h, const char* text, int type) {
    if (!h) return nullptr;
    if (!text) return errno = TRIE_E_NULL_KEY, nullptr;
    if (!*text) return errno = TRIE_E_EMPTY_KEY, nullptr;
    if (!Usable<Form>(h)) return nullptr;
    try {
        const Key k = Parse(h, text);
        const size_t cs = CharSize(h);
        const size_t textLen = std::strlen(text);
        std::vector<std::pair<size_t, uint32_t>> matches;  // key end, block, shortest first
        uint32_t s = 1;
        for (size_t i = 0;;) {
            if (i == k.codes.size()) {
                if (!k.complete) {
                    errno = TRIE_E_CHARACTER;
                    break;
                }
                uint32_t u = Form::Child(h, s, Terminator(h), 0);
                if (u && Form::Leaf(h, u)) matches.push_back({i * cs, Form::TailPos(h, u)});
                break;
            }
            uint32_t t = Form::Child(h, s, k.codes[i], k.values[i]);
            if (!t) break;
            s = t;
            ++i;
            if (Form::Leaf(h, s)) {
                size_t len = 0;
                const char* str = TailString(h, Form::TailPos(h, s), &len);
                if (str && len <= textLen - i * cs && std::memcmp(str, text + i * cs, len) == 0)
                    matches.push_back(
                        {i * cs + len, Form::TailPos(h, s) + static_cast<uint32_t>(len) + 1});
                break;
            }
            if (!Form::Inner(h, s)) break;
            if (text[i * cs] != 0) {
                uint32_t u = Form::Child(h, s, Terminator(h), 0);
                if (u && Form::Leaf(h, u)) matches.push_back({i * cs, Form::TailPos(h, u)});
            }
        }
        if (type == CHECK) return MarkerOrNull(!matches.empty(), type);
        trie_result* head = nullptr;
        for (const auto& [end, pos] : matches)
            head = Prepend(BlockResult(h, text, text + end, pos, type), head);
        return head;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
}

template <class Form>
trie_result* First(tp* h, const char* prefix, int type) {
    Key k;
    if (!h || !CheckKey(h, prefix, &k) || !Usable<Form>(h)) return nullptr;
    try {
        const size_t cs = CharSize(h);
        uint32_t s = 1;
        size_t i = 0;
        bool leaf = false;
        while (i < k.codes.size()) {
            uint32_t t = Form::Child(h, s, k.codes[i], k.values[i]);
            if (!t) return nullptr;
            s = t;
            ++i;
            if (Form::Leaf(h, s)) {
                leaf = true;
                break;
            }
        }
        Enumerator<Form> en{h, type, std::string(prefix, i * cs)};
        if (leaf) {
            size_t len = 0;
            const char* str = TailString(h, Form::TailPos(h, s), &len);
            const size_t restLen = k.bytes - i * cs;
            if (!str || restLen > len || std::memcmp(str, prefix + i * cs, restLen) != 0)
                return nullptr;
            en.buffer.append(str, len);
            en.Yield(Form::TailPos(h, s) + static_cast<uint32_t>(len) + 1);
        } else {
            en.Walk(s, 0);
        }
        return type == CHECK ? MarkerOrNull(en.any, type) : en.head;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
}

}  // namespace

}  // namespace trie

using trie::ClctForm;
using trie::DaForm;

extern "C" trie_result* trie_search_da(tp* h, const char* key, int type) {
    return trie::Search<DaForm>(h, key, type);
}
extern "C" trie_result* trie_prefix_search_da(tp* h, const char* text, int type) {
    return trie::PrefixSearch<DaForm>(h, text, type);
}
extern "C" trie_result* trie_first_da(tp* h, const char* prefix, int type) {
    return trie::First<DaForm>(h, prefix, type);
}
extern "C" trie_result* trie_search_clct(tp* h, const char* key, int type) {
    return trie::Search<ClctForm>(h, key, type);
}
extern "C" trie_result* trie_prefix_search_clct(tp* h, const char* text, int type) {
    return trie::PrefixSearch<ClctForm>(h, text, type);
}
extern "C" trie_result* trie_first_clct(tp* h, const char* prefix, int type) {
    return trie::First<ClctForm>(h, prefix, type);
}
