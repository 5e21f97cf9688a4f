// Walking a key through either trie form: key parsing, the exact walk and
// the enumeration, shared by the searches and the updates. A form gives
// its transition and what its leaves look like.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "api.h"
#include "trie_handle.h"

namespace kelva::trie {

// Keys nest no deeper than the longest key the library handles.
constexpr size_t kMaxDepth = MAX_DATA;

// The double array: base and check pairs. Trusted: the form of a verified
// handle (Verified), whose walks test no bounds.
template <bool Trusted>
struct DaFormOf {
    static constexpr uint32_t kType = TRIE_DOUBLE_ARRAY;
    using Checked = DaFormOf<false>;
    using Verified = DaFormOf<true>;
    struct View : DoubleArrayView<Trusted> {
        using Base_ = DoubleArrayView<Trusted>;
        using Element = typename Base_::Element;
        using Base_::At;
        using Base_::Base;
        explicit View(const tp* h) : Base_(h) {}
        uint32_t ChildOf(uint32_t s, Element b, uint32_t code, uint32_t) const {
            return Base_::ChildOf(s, b, code);
        }
        uint32_t ChildOfInner(uint32_t s, Element b, uint32_t code, uint32_t) const {
            return Base_::ChildOfInner(s, b, code);
        }
        uint32_t ChildOfStep(uint32_t s, Element b, uint32_t step, uint32_t) const {
            return Base_::ChildOfStep(s, b, step);
        }
        // Moves s and its element e (inner) to the child on step; false,
        // leaving both, when there is none.
        bool StepFrom(uint32_t& s, Element& e, uint32_t step, uint32_t) const {
            const uint32_t t = Base_::ChildOfStep(s, e, step);
            if (!t) return false;
            s = t;
            e = Base(s);
            return true;
        }
        uint32_t Child(uint32_t s, uint32_t code, uint32_t label) const {
            return ChildOf(s, At(s), code, label);
        }
        static bool IsLeaf(Element b) { return b < 0; }
        static bool IsInner(Element b) { return b > 0; }
        static uint32_t TailOf(Element b) {
            return static_cast<uint32_t>(-static_cast<int64_t>(b));
        }
        bool Leaf(uint32_t t) const { return IsLeaf(At(t)); }
        bool Inner(uint32_t t) const { return IsInner(At(t)); }
        uint32_t TailPos(uint32_t t) const { return TailOf(At(t)); }
    };
    static bool Fits(const tp*) { return true; }
    static size_t Size(const tp* h) { return Elements(h); }
    static uint32_t Child(const tp* h, uint32_t s, uint32_t code, uint32_t label) {
        return View(h).Child(s, code, label);
    }
    static bool Leaf(const tp* h, uint32_t t) { return View(h).Leaf(t); }
    static bool Inner(const tp* h, uint32_t t) { return View(h).Inner(t); }
    static uint32_t TailPos(const tp* h, uint32_t t) { return View(h).TailPos(t); }
};
using DaForm = DaFormOf<false>;

// The compressed trie with check label: one word per node, holding its own
// label and its children's base, or for a leaf its tail position. Word 0
// is the highest word in use.
template <bool Trusted>
struct ClctFormOf {
    static constexpr uint32_t kType = TRIE_CLCT;
    using Checked = ClctFormOf<false>;
    using Verified = ClctFormOf<true>;
    struct View : ElementArray<4, Trusted> {
        using Element = uint32_t;
        using Array = ElementArray<4, Trusted>;
        using Array::Holds;

        explicit View(const tp* h)
            : Array(Array::Of(h->trie, [h] { return h->trie.Size() >= 4 ? WordAt(h, 0) : 0; })) {}
        Element At(uint32_t i) const { return this->template Field<0, uint32_t>(i); }
        uint32_t ChildOf(uint32_t s, Element w, uint32_t code, uint32_t label) const {
            return IsInner(w) ? ChildOfInner(s, w, code, label) : 0;
        }
        // The same for an inner node, which a walk knows it is at.
        uint32_t ChildOfInner(uint32_t s, Element w, uint32_t code, uint32_t label) const {
            return code == 0 ? 0 : ChildOfStep(s, w, code, label);
        }
        // The same for a step: a code, or ByteSteps::kNoStep, which lands
        // outside the array (checked); on a verified handle a code or the
        // step of no code, whose element holds no label of a character
        // without a code.
        uint32_t ChildOfStep(uint32_t s, Element w, uint32_t step, uint32_t label) const {
            return StepFrom(s, w, step, label) ? s : 0;
        }
        // Moves s and its word w (inner) to the child on step; false,
        // leaving both, when there is none.
        bool StepFrom(uint32_t& s, Element& w, uint32_t step, uint32_t label) const {
            const uint64_t t = uint64_t(w >> 8) + step;
            if (!Holds(t)) return false;
            const uint32_t child = At(uint32_t(t));
            // A free word has label 0: on a verified handle only the key's
            // end steps with label 0, and the walk sees a free word there
            // as no leaf.
            if constexpr (!Trusted)
                if (child == 0) return false;
            if ((child & 0xFF) != label) return false;
            s = uint32_t(t);
            w = child;
            return true;
        }
        uint32_t Child(uint32_t s, uint32_t code, uint32_t label) const {
            return ChildOf(s, At(s), code, label);
        }
        static bool IsLeaf(Element w) { return (w & 0x80000000u) != 0; }
        // Not a leaf and a base of at least 1: one comparison. A verified
        // index has no word in use without a leaf's bit or a base.
        static bool IsInner(Element w) {
            if constexpr (Trusted)
                return static_cast<int32_t>(w) > 0;
            else
                return w - 0x100u < 0x80000000u - 0x100u;
        }
        static uint32_t TailOf(Element w) { return (w >> 8) & 0x7FFFFF; }
        bool Leaf(uint32_t t) const { return IsLeaf(At(t)); }
        bool Inner(uint32_t t) const { return IsInner(At(t)); }
        uint32_t TailPos(uint32_t t) const { return TailOf(At(t)); }
    };
    static bool Fits(const tp* h) { return h->info.key_character_type != TWO_BYTE; }
    static size_t Size(const tp* h) { return h->trie.Size() / 4; }
    static uint32_t Child(const tp* h, uint32_t s, uint32_t code, uint32_t label) {
        return View(h).Child(s, code, label);
    }
    static bool Leaf(const tp* h, uint32_t t) { return View(h).Leaf(t); }
    static bool Inner(const tp* h, uint32_t t) { return View(h).Inner(t); }
    static uint32_t TailPos(const tp* h, uint32_t t) { return View(h).TailPos(t); }
};
using ClctForm = ClctFormOf<false>;

// A key or text as codes, up to its end or to the first character that has
// no code (outside begin..end, or half of a two-byte character).
struct Key {
    const char* text = nullptr;
    std::vector<uint32_t> codes;
    std::vector<uint32_t> values;  // the characters, for forms that label by them
    size_t bytes = 0;              // bytes of the coded part
    bool complete = false;         // every character has a code
};

inline uint32_t Terminator(const tp* h) {
    return h->index_code_table.empty() ? 0 : h->index_code_table[0];
}

// The code table as a walk reads it, fetched once instead of per step.
// Character values begin.. have a code when they fall inside both the
// header's range and the table, which is one comparison per character.
struct CodeView {
    const uint16_t* table;
    uint32_t begin;
    uint32_t count;  // values from begin on that have a place in the table
    size_t cs;

    CodeView(const uint16_t* table_, uint32_t begin_, uint32_t count_, size_t cs_)
        : table(table_), begin(begin_), count(count_), cs(cs_) {}
    explicit CodeView(const tp* h)
        : table(h->index_code_table.data()),
          begin(h->info.begin_of_character),
          count(Count(h)),
          cs(CharSize(h)) {}
    static uint32_t Count(const tp* h) {
        const uint32_t begin = h->info.begin_of_character, end = h->info.end_of_character;
        const size_t entries = h->index_code_table.size();
        if (end < begin || entries < 2) return 0;
        return static_cast<uint32_t>(std::min<size_t>(size_t(end - begin) + 1, entries - 1));
    }
    // The code of the character at p, which is not the key's end, or 0 when
    // it has none (outside begin..end, beyond the table, or half of a
    // two-byte character); value receives the character.
    uint32_t At(const unsigned char* p, uint32_t* value) const {
        return cs == 2 ? AtOf<2>(p, value) : AtOf<1>(p, value);
    }
    // The code of character value v, or 0.
    uint32_t Of(uint32_t v) const {
        const uint32_t k = v - begin;  // wraps below begin
        return k < count ? table[k + 1] : 0;
    }
    // The same for keys of CS-byte characters, known when compiled.
    template <size_t CS>
    uint32_t AtOf(const unsigned char* p, uint32_t* value) const {
        uint32_t v = p[0];
        if constexpr (CS == 2) {
            if (p[1] == 0) return 0;
            v = v << 8 | p[1];
        }
        *value = v;
        return Of(v);
    }
};

// A character read as a walk steps on it: its code, or ByteSteps::kNoStep
// when it has none.
template <size_t CS>
uint32_t CodeStep(const CodeView& codes, const unsigned char* p, uint32_t* value) {
    const uint32_t code = codes.AtOf<CS>(p, value);
    return code ? code : ByteSteps::kNoStep;
}
// One-byte keys through the handle's byte steps: one read per character.
struct ByteStepView {
    const uint32_t* step;
};
template <size_t CS>
uint32_t CodeStep(const ByteStepView& codes, const unsigned char* p, uint32_t* value) {
    static_assert(CS == 1, "byte steps are for one-byte keys");
    *value = p[0];
    return codes.step[p[0]];
}

// The code table of a verified handle (Verified), the copy that was
// verified.
struct VerifiedCodeView : CodeView {
    explicit VerifiedCodeView(const Verified& v)
        : CodeView{v.codes.data(), v.begin, v.count, v.CharBytes()} {}
};
// The code table a walk through View reads: the handle's, or on a verified
// handle the copy that was verified, with its terminator.
template <class View>
CodeView CodesFor(const tp* h) {
    if constexpr (View::kVerified)
        return VerifiedCodeView(h->verified);
    else
        return CodeView(h);
}
template <class View>
uint32_t TerminatorFor(const tp* h) {
    if constexpr (View::kVerified)
        return h->verified.codes[0];
    else
        return Terminator(h);
}
inline uint32_t CodeAt(const tp* h, const unsigned char* p, size_t, uint32_t* value) {
    return CodeView(h).At(p, value);
}

// Whether every character of text up to its end has a code.
template <size_t CS>
bool AllCodedOf(const CodeView& codes, const unsigned char* p) {
    uint32_t value = 0;
    for (; *p; p += CS)
        if (!codes.AtOf<CS>(p, &value)) return false;
    return true;
}

inline bool AllCoded(const tp* h, const char* text) {
    const CodeView codes(h);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    return codes.cs == 2 ? AllCodedOf<2>(codes, p) : AllCodedOf<1>(codes, p);
}

inline Key Parse(const tp* h, const char* text) {
    Key key;
    key.text = text;
    const size_t cs = CharSize(h);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    for (; p[i] != 0; i += cs) {
        uint32_t value = 0;
        uint32_t code = CodeAt(h, p + i, cs, &value);
        if (!code) break;
        key.codes.push_back(code);
        key.values.push_back(value);
    }
    key.complete = p[i] == 0;
    key.bytes = i;
    return key;
}

template <class Form>
bool Usable(const tp* h) {
    if (h->info.index_type != Form::kType || !Form::Fits(h)) {
        errno = TRIE_E_INDEX_TYPE;
        return false;
    }
    if (Form::Size(h) < 2 || Terminator(h) == 0) {
        errno = EIO;
        return false;
    }
    return true;
}

struct Walk {
    enum Kind { kMissing, kTerminatorLeaf, kTailMatch, kTailMismatch, kCorrupt } kind;
    uint32_t node = 0;          // missing: where the transition is missing; else the leaf
    size_t chars = 0;           // missing: index of the missing character; else characters consumed
    uint32_t pos = 0;           // tail match: record block; mismatch: tail string
    const char* end = nullptr;  // found: the key's end
    bool restCoded = true;      // tail match: every character matched in the tail has a code
};

// Walks the key, reading its characters as it goes. A character without a
// code ends the walk as a missing transition at that character. The
// current node's element is carried from the step that found it, the walk
// goes on only from inner nodes (one test per step: anything else is a
// leaf or damage), and the loop keeps only what the next step needs: the
// count of characters is worked out from the key position when the walk
// ends.
template <class Form, size_t CS, class Codes>
Walk WalkExactOf(const tp* h, const typename Form::View& form, const Codes& codes,
                 const char* text) {
    using View = typename Form::View;
    const auto* const key = reinterpret_cast<const unsigned char*>(text);
    const auto* p = key;
    uint32_t s = 1;
    typename View::Element e = form.At(s);
    if (!View::IsInner(e)) return {Walk::kMissing, s, 0, 0};
    // The loop holds only the node, its element and the key position; it
    // ends at a missing step or at a node that is not inner. The byte
    // steps have no step for the key's end, so there the end costs the
    // loop no test of its own: it is looked at when a step fails.
    constexpr bool kEndFailsTheStep = std::is_same_v<Codes, ByteStepView>;
    uint32_t value = 0;
    for (;;) {
        if constexpr (!kEndFailsTheStep)
            if (!*p) break;
        const unsigned char* at = p;
        p += CS;
        const uint32_t step = CodeStep<CS>(codes, at, &value);
        if (!form.StepFrom(s, e, step, value)) {
            p = at;
            break;
        }
        if (!View::IsInner(e)) break;
    }
    const size_t consumed = static_cast<size_t>(p - key) / CS;
    if (View::IsInner(e)) {
        if (*p) return {Walk::kMissing, s, consumed, 0};
        // The key's end: a leaf on the terminator.
        const uint32_t t = form.ChildOfInner(s, e, Terminator(h), 0);
        if (!t) return {Walk::kMissing, s, consumed, 0};
        e = form.At(t);
        if (!View::IsLeaf(e)) return {Walk::kCorrupt};
        return {Walk::kTerminatorLeaf, t, consumed + 1, View::TailOf(e),
                reinterpret_cast<const char*>(p)};
    }
    if (!View::IsLeaf(e)) return {Walk::kCorrupt};
    // The rest of the key against the tail string, in one pass that also
    // notes whether each matched character has a code; a mismatch still
    // needs the string to end inside the tail.
    const uint32_t pos = View::TailOf(e);
    const uint8_t* tail = h->tail.Data();
    const size_t size = h->tail.Size();
    bool coded = true;
    for (size_t k = pos, j = 0; k < size && tail[k] == p[j]; ++k, ++j) {
        if (p[j] == 0)
            return {Walk::kTailMatch,
                    s,
                    consumed,
                    static_cast<uint32_t>(k + 1),
                    reinterpret_cast<const char*>(p + j),
                    coded};
        uint32_t value = 0;
        if (j % CS == 0) coded &= CodeStep<CS>(codes, p + j, &value) != ByteSteps::kNoStep;
    }
    size_t len = 0;
    if (!TailString(h, pos, &len)) return {Walk::kCorrupt};
    return {Walk::kTailMismatch, s, consumed, pos};
}

template <class Form>
Walk WalkExact(const tp* h, const char* text) {
    const typename Form::View form(h);
    const CodeView codes(h);
    return codes.cs == 2 ? WalkExactOf<Form, 2>(h, form, codes, text)
                         : WalkExactOf<Form, 1>(h, form, codes, text);
}

template <class Form>
Walk WalkExact(const tp* h, const Key& key) {
    return WalkExact<Form>(h, key.text);
}

// Puts the list in front of head; returns the new head.
inline trie_result* Prepend(trie_result* list, trie_result* head) {
    if (!list) return head;
    trie_result* last = list;
    while (last->next) last = last->next;
    last->next = head;
    return list;
}

inline trie_result* MarkerOrNull(bool any, int type) {
    return type == CHECK && any ? reinterpret_cast<trie_result*>(1) : nullptr;
}

// Says that the arena had no memory for a result list; null.
[[gnu::cold]] trie_result* NoListMemory();

// The result list of count records of len bytes from record on, when the
// records themselves answer (POINT), linked last record first; null for an
// empty block. PointListAnyCount makes it with one arena request for the
// count's nodes; PointListOf, which most lists take, writes a short one in
// place.
trie_result* PointListAnyCount(kelva::lattice::AnalysisArena* arena, const uint8_t* record,
                               uint32_t count, size_t len);
constexpr uint32_t kShortList = 4;

inline trie_result* PointListOf(kelva::lattice::AnalysisArena* arena, const uint8_t* record,
                                uint32_t count, size_t len) {
    static_assert(sizeof(trie_result) % kelva::lattice::AnalysisArena::kAlign == 0);
    // Most keys have one to four records, and the count comes from a block
    // that is often not in the cache. A short list is written as its
    // greatest number of nodes whatever the count, which then only says how
    // many of them the arena keeps and which is the head: the one branch
    // that waits for the count, to the longer lists, is seldom taken.
    if (count - 1 >= kShortList) return PointListAnyCount(arena, record, count, len);
    auto* nodes = static_cast<trie_result*>(arena->Room(sizeof(trie_result) * kShortList));
    if (!nodes) return PointListAnyCount(arena, record, count, len);
    nodes[0] = {const_cast<uint8_t*>(record), nullptr};
    for (uint32_t k = 1; k < kShortList; ++k)
        nodes[k] = {const_cast<uint8_t*>(record + k * len), &nodes[k - 1]};
    arena->Keep(sizeof(trie_result) * count);
    return &nodes[count - 1];
}

// The same for a block of the handle's records.
inline trie_result* PointList(const tp* h, const uint8_t* block, uint32_t count) {
    // The header's fields are read before the arena is asked, which the
    // compiler cannot see through: read after, they would be read again.
    const size_t len = h->info.data_length > 0 ? static_cast<size_t>(h->info.data_length) : 0;
    return PointListOf(h->arena, block + CountFieldSize(h), count, len);
}

inline trie_result* BlockResult(tp* h, const char* begin, const char* end, uint32_t pos, int type) {
    uint32_t count = 0;
    const uint8_t* block = RecordBlock(h, pos, &count);
    if (!block) {
        errno = EIO;
        return nullptr;
    }
    if (type == POINT) return PointList(h, block, count);
    return api::set_res(h, begin, end, block, type, h->info.data_position);
}

// The same on a verified handle, whose blocks lie inside the tail.
inline trie_result* VerifiedBlockResult(tp* h, const char* begin, const char* end, uint32_t pos,
                                        int type) {
    const uint8_t* block = h->tail.Data() + pos;
    if (type != POINT) return api::set_res(h, begin, end, block, type, h->info.data_position);
    const Verified& v = h->verified;
    const uint32_t count = v.countField == 2 ? kelva::platform::LoadLe16(block) : block[0];
    return PointListOf(h->arena, block + v.countField, count, v.recordLength);
}

// The block result of a walk through View.
template <class View>
trie_result* ResultFor(tp* h, const char* begin, const char* end, uint32_t pos, int type) {
    if constexpr (View::kVerified)
        return VerifiedBlockResult(h, begin, end, pos, type);
    else
        return BlockResult(h, begin, end, pos, type);
}

// Sets errno for a key that is not given (null) or empty; null.
[[gnu::cold]] trie_result* KeyRefused(const char* key);

// A key is given and not empty; sets errno when it is not.
inline bool KeyGiven(const char* key) {
    if (key && *key) return true;
    KeyRefused(key);
    return false;
}

inline bool CheckKey(const tp* h, const char* key, Key* parsed) {
    if (!KeyGiven(key)) return false;
    *parsed = Parse(h, key);
    if (!parsed->complete) {
        errno = TRIE_E_CHARACTER;
        return false;
    }
    return true;
}

// ---- enumeration ----

template <class Form>
struct Enumerator {
    tp* h;
    int type;
    std::string buffer;
    trie_result* head = nullptr;
    trie_result* last = nullptr;
    bool any = false;

    void Yield(uint32_t blockPos) {
        any = true;
        if (type == CHECK) return;
        trie_result* list =
            BlockResult(h, buffer.data(), buffer.data() + buffer.size(), blockPos, type);
        if (!list) return;
        if (last)
            last->next = list;
        else
            head = list;
        for (last = list; last->next;) last = last->next;
    }

    void Walk(uint32_t s, size_t depth) {
        if (depth > kMaxDepth) return;
        const size_t cs = CharSize(h);
        const uint32_t range = uint32_t(h->info.end_of_character) - h->info.begin_of_character;
        // Only characters with a place in the code table can have a code:
        // a damaged header's wide range costs no more than its table.
        const size_t entries = h->index_code_table.size();
        uint32_t u = Form::Child(h, s, Terminator(h), 0);
        if (u && Form::Leaf(h, u)) Yield(Form::TailPos(h, u));
        for (uint32_t k = 0; k <= range && k + 1 < entries; ++k) {
            uint32_t value = h->info.begin_of_character + k;
            uint32_t t = Form::Child(h, s, CodeOf(h, value), value & 0xFF);
            if (!t) continue;
            size_t mark = buffer.size();
            if (cs == 2) buffer += static_cast<char>(value >> 8);
            buffer += static_cast<char>(value);
            if (!Form::Leaf(h, t)) {
                Walk(t, depth + 1);
            } else {
                size_t len = 0;
                const char* str = TailString(h, Form::TailPos(h, t), &len);
                if (str) {
                    buffer.append(str, len);
                    Yield(Form::TailPos(h, t) + static_cast<uint32_t>(len) + 1);
                }
            }
            buffer.resize(mark);
        }
    }
};

}  // namespace kelva::trie
