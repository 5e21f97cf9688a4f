// Exact search, prefix search and enumeration under a prefix, for the
// double array and the compressed trie with check label.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api.h"
#include "walk.h"

namespace kelva::trie {

namespace {

// A key with a character that has no code is refused before the index is
// looked at; the walk reads the key as it goes, so the rest of the key is
// checked once the walk has stopped, or on the way for a tail match.
// The answer of an exact walk of key; codes() gives the code table's view
// for the check of a key that was not found.
template <size_t CS, class View, class Codes>
trie_result* AnswerOf(tp* h, const char* key, int type, const Walk& w, Codes codes) {
    const auto* rest = reinterpret_cast<const unsigned char*>(key);
    const bool found = w.kind == Walk::kTerminatorLeaf || w.kind == Walk::kTailMatch;
    if (w.kind == Walk::kTailMatch ? !w.restCoded
                                   : !found && !AllCodedOf<CS>(codes(), rest + w.chars * CS)) {
        errno = TRIE_E_CHARACTER;
        return nullptr;
    }
    if (w.kind == Walk::kCorrupt) errno = EIO;
    if (!found) return nullptr;
    if (type == CHECK) return MarkerOrNull(true, type);
    return ResultFor<View>(h, key, w.end, w.pos, type);
}

template <class Form, size_t CS>
trie_result* SearchOf(tp* h, const char* key, int type) {
    if (!Usable<Form>(h)) {
        if (!AllCodedOf<CS>(CodeView(h), reinterpret_cast<const unsigned char*>(key)))
            errno = TRIE_E_CHARACTER;
        return nullptr;
    }
    const typename Form::View form(h);
    // One-byte keys step through the byte steps; the code table's view is
    // then needed only for a key that was not found.
    if constexpr (CS == 1)
        if (const uint32_t* steps = CurrentByteSteps(h))
            return AnswerOf<CS, typename Form::View>(
                h, key, type, WalkExactOf<Form, CS>(h, form, ByteStepView{steps}, key),
                [h] { return CodeView(h); });
    const CodeView codes(h);
    return AnswerOf<CS, typename Form::View>(
        h, key, type, WalkExactOf<Form, CS>(h, form, codes, key), [&codes] { return codes; });
}

template <class Form>
[[gnu::noinline]] trie_result* CheckedSearch(tp* h, const char* key, int type) {
    return CharSize(h) == 2 ? SearchOf<Form, 2>(h, key, type) : SearchOf<Form, 1>(h, key, type);
}

// ---- exact search on a verified handle ----
// A verified index (index_verify.cpp) is walked without bounds tests:
// every step from a node the walk reaches lands inside the element array
// or its zero slack, every node the walk stops at is inner or a leaf, and
// every leaf's tail entry lies inside the tail. Each index kind has a walk
// of its own that keeps its few values in registers a call may clobber and
// leaves whatever is rare (a key that is not there, a key of several
// records, other result types) to calls made last.

// A key that is not there: refused when a character from rest on has no
// code.
template <size_t CS>
[[gnu::cold, gnu::noinline]] trie_result* VerifiedMiss(const tp* h, const unsigned char* rest) {
    if (!AllCodedOf<CS>(VerifiedCodeView(h->verified), rest)) errno = TRIE_E_CHARACTER;
    return nullptr;
}

// The answer for a key found with its record block; end is the key's end.
// Type: the result type, CHECK or POINT, when the walk was made for one
// (then key and type are not looked at), else 0 and type gives it.
template <int Type>
[[gnu::always_inline]] inline trie_result* VerifiedHit(tp* h, const char* key, const char* end,
                                                       const uint8_t* block, int type) {
    if (Type) type = Type;
    if (type == CHECK) return reinterpret_cast<trie_result*>(1);
    if (type != POINT) return api::set_res(h, key, end, block, type, h->info.data_position);
    const Verified& v = h->verified;
    const uint32_t count = v.countField == 1 ? block[0] : kelva::platform::LoadLe16(block);
    return PointListOf(h->arena, block + v.countField, count, v.recordLength);
}

// The key's rest from p on against the tail string str of the leaf the
// walk stopped at; str ends inside the tail, and its block follows it.
template <size_t CS, int Type>
[[gnu::always_inline]] inline trie_result* VerifiedTail(tp* h, const char* key,
                                                        const unsigned char* p, const uint8_t* str,
                                                        int type) {
    for (size_t j = 0;;) {
        const unsigned char c = p[j];
        if (c != str[j]) return VerifiedMiss<CS>(h, p);
        ++j;
        if (c == 0)
            return VerifiedHit<Type>(h, key, reinterpret_cast<const char*>(p + j - 1), str + j,
                                     type);
    }
}

// A verified double array's elements. Its indexes, bases plus steps, stay
// below 2^32 (the check refuses a larger array), so a walk works them out
// in whichever width makes the shorter code.
struct VerifiedElements {
    const uint8_t* bc;
    int32_t Base(uint64_t i) const { return ElementField<8, 0, int32_t>(bc, i); }
    uint32_t Check(uint64_t i) const { return ElementField<8, 4, uint32_t>(bc, i); }
};

// Where a leaf's tail entry begins.
inline const uint8_t* LeafEntry(const tp* h, int32_t base) {
    return h->tail.Data() - int64_t(base);
}

// Double array, one-byte keys. The byte steps take the key's end to the
// terminator, whose child is a leaf, and a character without a code where
// no node has a child; so the loop tests each step once and each node
// once. It takes two steps a round, the node's index alternating between
// s and t, so that no step copies it.
struct VerifiedDa1 {
    template <int Type>
    static trie_result* Search(tp* h, const char* key, int type) {
        const VerifiedElements a{h->base_check.Data()};
        const uint64_t* step = h->verified.step;
        const auto* p = reinterpret_cast<const unsigned char*>(key);
        // Indexes and bases (a base read as its 32 bits, widened without its
        // sign, and tested as signed) in the width of an address.
        uint64_t s = 1, e = uint32_t(a.Base(1));
        // The tail entry of the leaf where the walk stops, worked out where
        // it leaves the loop.
        const uint8_t* entry;
        for (;;) {
            const uint64_t t = e + step[p[0]];
            if (a.Check(t) != uint32_t(s)) return VerifiedMiss<1>(h, p);
            e = uint32_t(a.Base(t));
            if (int32_t(e) <= 0) {
                entry = LeafEntry(h, int32_t(e));
                p += 1;
                break;
            }
            s = e + step[p[1]];
            if (a.Check(s) != uint32_t(t)) return VerifiedMiss<1>(h, p + 1);
            e = uint32_t(a.Base(s));
            p += 2;
            if (int32_t(e) <= 0) {
                entry = LeafEntry(h, int32_t(e));
                break;
            }
        }
        // The character that led to the leaf is read again rather than kept
        // through the loop.
        asm("" : "+r"(p));
        if (p[-1] == 0)
            return VerifiedHit<Type>(h, key, reinterpret_cast<const char*>(p - 1), entry, type);
        return VerifiedTail<1, Type>(h, key, p, entry, type);
    }
};

// Double array, two-byte keys: the code of a character by its value, the
// key's end tested before its second byte is read.
struct VerifiedDa2 {
    template <int Type>
    [[gnu::noinline]] static trie_result* Search(tp* h, const char* key, int type) {
        const VerifiedElements a{h->base_check.Data()};
        const uint32_t* wide = h->verified.wide.data();
        auto code = [wide](const unsigned char* c) { return wide[uint32_t(c[0]) << 8 | c[1]]; };
        const auto* p = reinterpret_cast<const unsigned char*>(key);
        uint32_t s = 1, t = 0;
        int32_t e = a.Base(s);
        for (;;) {
            if (p[0] == 0) break;
            t = uint32_t(e) + code(p);
            if (a.Check(t) != s) return VerifiedMiss<2>(h, p);
            e = a.Base(t);
            p += 2;
            if (e <= 0) return VerifiedTail<2, Type>(h, key, p, LeafEntry(h, e), type);
            if (p[0] == 0) {
                s = t;
                break;
            }
            s = uint32_t(e) + code(p);
            if (a.Check(s) != t) return VerifiedMiss<2>(h, p);
            e = a.Base(s);
            p += 2;
            if (e <= 0) return VerifiedTail<2, Type>(h, key, p, LeafEntry(h, e), type);
        }
        // The key's end at the inner node s: its terminator child, a leaf.
        t = uint32_t(e) + h->verified.codes[0];
        if (a.Check(t) != s) return nullptr;
        return VerifiedHit<Type>(h, key, reinterpret_cast<const char*>(p), LeafEntry(h, a.Base(t)),
                                 type);
    }
};

// Compressed trie, one-byte keys: a child is known by its label, so the
// loop carries only the word. The key's end steps on label 0, where a free
// word (0) may lie: it is neither inner nor a leaf.
struct VerifiedClct {
    template <int Type>
    static trie_result* Search(tp* h, const char* key, int type) {
        const uint8_t* words = h->trie.Data();
        const uint64_t* step = h->verified.step;
        const auto* p = reinterpret_cast<const unsigned char*>(key);
        auto child = [words, step](uint32_t w, uint32_t c) {
            return ElementField<4, 0, uint32_t>(words, (w >> 8) + step[c]);
        };
        uint32_t w = ElementField<4, 0, uint32_t>(words, 1);
        // Two steps a round, as the double array's walk.
        for (;;) {
            w = child(w, p[0]);
            if ((w & 0xFF) != p[0]) return VerifiedMiss<1>(h, p);
            if (static_cast<int32_t>(w) <= 0) {
                p += 1;
                break;
            }
            w = child(w, p[1]);
            if ((w & 0xFF) != p[1]) return VerifiedMiss<1>(h, p + 1);
            p += 2;
            if (static_cast<int32_t>(w) <= 0) break;
        }
        asm("" : "+r"(p));                       // as in the double array's walk
        if (!(w & 0x80000000u)) return nullptr;  // a free word on the key's end
        const uint8_t* str = h->tail.Data() + ((w >> 8) & 0x7FFFFF);
        if (p[-1] == 0)
            return VerifiedHit<Type>(h, key, reinterpret_cast<const char*>(p - 1), str, type);
        return VerifiedTail<1, Type>(h, key, p, str, type);
    }
};

// A verified walk made for the result type: presence and record lists,
// which most searches ask for, keep neither the key nor the type through
// the walk.
template <class Kind>
[[gnu::always_inline]] inline trie_result* VerifiedSearch(tp* h, const char* key, int type) {
    if (type == CHECK) return Kind::template Search<CHECK>(h, key, type);
    if (type == POINT) return Kind::template Search<POINT>(h, key, type);
    return Kind::template Search<0>(h, key, type);
}

// One-byte keys on a verified handle are searched without a call of their
// own; the rest is called.
template <class Form>
trie_result* Search(tp* h, const char* key, int type) {
    if (!h) return nullptr;
    if (!key || !*key) return KeyRefused(key);
    if constexpr (Form::kType == TRIE_CLCT) {
        if (h->verified.form == Verified::Form(TRIE_CLCT, 1))
            return VerifiedSearch<VerifiedClct>(h, key, type);
    } else {
        if (h->verified.form == Verified::Form(TRIE_DOUBLE_ARRAY, 1))
            return VerifiedSearch<VerifiedDa1>(h, key, type);
        if (h->verified.form == Verified::Form(TRIE_DOUBLE_ARRAY, 2))
            return VerifiedSearch<VerifiedDa2>(h, key, type);
    }
    return CheckedSearch<Form>(h, key, type);
}

// Key ends and record blocks of the matches, shortest first: on the stack
// for the usual few, spilling to the heap for long texts.
class Matches {
  public:
    void Add(size_t end, uint32_t pos) {
        if (count_ < kInline)
            inline_[count_] = {end, pos};
        else
            more_.push_back({end, pos});
        ++count_;
    }
    size_t Size() const { return count_; }
    std::pair<size_t, uint32_t> operator[](size_t i) const {
        return i < kInline ? inline_[i] : more_[i - kInline];
    }

  private:
    static constexpr size_t kInline = 32;
    std::pair<size_t, uint32_t> inline_[kInline];
    std::vector<std::pair<size_t, uint32_t>> more_;
    size_t count_ = 0;
};

// Every key that is a prefix of the text, shortest first in the walk and
// so last in the list. The current node's element is carried from the step
// that found it.
template <class Form, size_t CS>
trie_result* PrefixSearchOf(tp* h, const char* text, int type) {
    using View = typename Form::View;
    const View form(h);
    const CodeView codes = CodesFor<View>(h);
    const uint32_t terminator = TerminatorFor<View>(h);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    Matches matches;
    // A key that ends at byte at of the text: a leaf below s on the
    // terminator.
    auto endsAt = [&](uint32_t s, typename View::Element e, size_t at) {
        const uint32_t u = form.ChildOf(s, e, terminator, 0);
        if (!u) return;
        const typename View::Element f = form.At(u);
        if (View::IsLeaf(f)) matches.Add(at, View::TailOf(f));
    };
    uint32_t s = 1;
    typename View::Element e = form.At(s);
    for (size_t at = 0;;) {
        uint32_t value = 0;
        const uint32_t code = p[at] ? codes.template AtOf<CS>(p + at, &value) : 0;
        if (!code) {
            if (p[at])
                errno = TRIE_E_CHARACTER;
            else
                endsAt(s, e, at);
            break;
        }
        const uint32_t t = form.ChildOf(s, e, code, value);
        if (!t) break;
        s = t;
        e = form.At(s);
        at += CS;
        if (View::IsLeaf(e)) {
            // The tail string, which must end inside the tail, against the
            // text that follows.
            const uint8_t* tail = h->tail.Data();
            const size_t size = h->tail.Size();
            for (size_t k = View::TailOf(e), j = at; k < size; ++k, ++j) {
                if (tail[k] == 0) {
                    matches.Add(j, static_cast<uint32_t>(k + 1));
                    break;
                }
                if (tail[k] != p[j]) break;
            }
            break;
        }
        if (!View::IsInner(e)) break;
        if (p[at] != 0) endsAt(s, e, at);
    }
    if (type == CHECK) return MarkerOrNull(matches.Size() != 0, type);
    trie_result* head = nullptr;
    for (size_t m = 0; m < matches.Size(); ++m)
        head = Prepend(ResultFor<View>(h, text, text + matches[m].first, matches[m].second, type),
                       head);
    return head;
}

template <class Form>
trie_result* PrefixSearch(tp* h, const char* text, int type) {
    if (!h || !KeyGiven(text)) return nullptr;
    if (h->verified.Type() == Form::kType)
        return h->verified.CharBytes() == 2
                   ? PrefixSearchOf<typename Form::Verified, 2>(h, text, type)
                   : PrefixSearchOf<typename Form::Verified, 1>(h, text, type);
    if (!Usable<Form>(h)) return nullptr;
    return CharSize(h) == 2 ? PrefixSearchOf<Form, 2>(h, text, type)
                            : PrefixSearchOf<Form, 1>(h, text, type);
}

template <class Form>
trie_result* First(tp* h, const char* prefix, int type) {
    if (!h || !KeyGiven(prefix)) return nullptr;
    if (!AllCoded(h, prefix)) return errno = TRIE_E_CHARACTER, nullptr;
    if (!Usable<Form>(h)) return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(prefix);
    const size_t cs = CharSize(h);
    uint32_t s = 1;
    size_t i = 0;
    bool leaf = false;
    while (p[i * cs]) {
        uint32_t value = 0;
        const uint32_t code = CodeAt(h, p + i * cs, cs, &value);
        uint32_t t = Form::Child(h, s, code, value);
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
        const char* rest = prefix + i * cs;
        const size_t restLen = std::strlen(rest);
        if (!str || restLen > len || std::memcmp(str, rest, restLen) != 0) return nullptr;
        en.buffer.append(str, len);
        en.Yield(Form::TailPos(h, s) + static_cast<uint32_t>(len) + 1);
    } else {
        en.Walk(s, 0);
    }
    return type == CHECK ? MarkerOrNull(en.any, type) : en.head;
}

}  // namespace

}  // namespace kelva::trie

using kelva::trie::ClctForm;
using kelva::trie::DaForm;

trie_result* kelva::trie::api::trie_search_da(tp* h, const char* key, int type) {
    return kelva::trie::Search<DaForm>(h, key, type);
}
trie_result* kelva::trie::api::trie_prefix_search_da(tp* h, const char* text, int type) {
    return kelva::trie::PrefixSearch<DaForm>(h, text, type);
}
trie_result* kelva::trie::api::trie_first_da(tp* h, const char* prefix, int type) {
    return kelva::trie::First<DaForm>(h, prefix, type);
}
trie_result* kelva::trie::api::trie_search_clct(tp* h, const char* key, int type) {
    return kelva::trie::Search<ClctForm>(h, key, type);
}
trie_result* kelva::trie::api::trie_prefix_search_clct(tp* h, const char* text, int type) {
    return kelva::trie::PrefixSearch<ClctForm>(h, text, type);
}
trie_result* kelva::trie::api::trie_first_clct(tp* h, const char* prefix, int type) {
    return kelva::trie::First<ClctForm>(h, prefix, type);
}
