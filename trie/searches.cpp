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

// The same on a verified handle, whose form and codes were settled when it
// was opened.
template <class Form, size_t CS>
trie_result* VerifiedSearchOf(tp* h, const char* key, int type) {
    using Verified = typename Form::Verified;
    const typename Verified::View form(h);
    auto codes = [h] { return CodesFor<typename Verified::View>(h); };
    if constexpr (CS == 1)
        return AnswerOf<CS, typename Verified::View>(
            h, key, type,
            WalkExactOf<Verified, CS>(h, form, VerifiedByteView{{h->verified.step}}, key), codes);
    else
        return AnswerOf<CS, typename Verified::View>(
            h, key, type,
            WalkExactOf<Verified, CS>(h, form, VerifiedWideView{h->verified.wide.data()}, key),
            codes);
}

template <class Form>
[[gnu::noinline]] trie_result* CheckedSearch(tp* h, const char* key, int type) {
    return CharSize(h) == 2 ? SearchOf<Form, 2>(h, key, type) : SearchOf<Form, 1>(h, key, type);
}

template <class Form>
[[gnu::noinline]] trie_result* WideSearch(tp* h, const char* key, int type) {
    return VerifiedSearchOf<Form, 2>(h, key, type);
}

// One-byte keys on a verified handle are searched here without a call of
// their own; the rest is called.
template <class Form>
trie_result* Search(tp* h, const char* key, int type) {
    if (!h || !KeyGiven(key)) return nullptr;
    if (h->verified.form == Verified::Form(Form::kType, 1))
        return VerifiedSearchOf<Form, 1>(h, key, type);
    if (h->verified.form == Verified::Form(Form::kType, 2)) return WideSearch<Form>(h, key, type);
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
