// The summariser's exports: each turns the call into a call on its object
// and every failure into its result and the environment's last error.
#include <cstring>
#include <new>

#include "plxdgst1.h"
#include "summariser.h"

using namespace kelva::summariser;

namespace {

// A plain cast with no check: a null handle stays null, so callers test it before they read
// through it.
Environment* Env(void* env) {
    return static_cast<Environment*>(env);
}

// Moves the value into a heap object that the C caller then owns through its handle and gives back
// to the matching destroy or terminate export. Exhausted memory becomes null plus kNoMemory
// instead of an exception.
template <typename T>
T* Make(Environment* env, T value) {
    T* made = new (std::nothrow) T(std::move(value));
    if (!made && env) env->lastError = kNoMemory;
    return made;
}

// The new list stands at its first item and belongs to the caller. Keyword and piece lists are the
// same type, so the kwl and dpl destroy exports delete alike.
TextList* ListOf(std::vector<std::string> items) {
    auto* list = new (std::nothrow) TextList;
    if (list) list->items = std::move(items);
    return list;
}

// The cursor shared by both kinds of list: 0 rewinds, 1 steps, 2 asks whether the end is reached.
// Stepping stops at items.size(), so with two items the position goes 0, 1, 2 and stays at 2,
// where the end test gives 1. An empty list is at its end at once. A null list gives -1, which is
// non-zero and so also ends a loop that waits for the end.
int Walk(void* list, int what) {
    auto* l = static_cast<TextList*>(list);
    if (!l) return -1;
    if (what == 0) l->at = 0;
    if (what == 1 && l->at < l->items.size()) ++l->at;
    if (what == 2) return l->at >= l->items.size() ? 1 : 0;
    return 0;
}

}  // namespace

extern "C" {

void* tevo_sum_kit_cenv_initialize(void) {
    return new (std::nothrow) Environment;
}

// Documents and generators keep a pointer to the environment and write their errors through it, so
// terminate it after them.
int tevo_sum_kit_cenv_terminate(void* env) {
    delete Env(env);
    return 0;
}

// A successful call leaves the stored category as it was, so the value tells something only right
// after a failure.
int tevo_sum_kit_cenv_tell_last_error(void* env, void*, void*) {
    return env ? Env(env)->lastError : kParameterError;
}

// A negative length is refused here, whereas tevo_sum_kit_dg_get_keyword_from_string takes it as
// text up to the terminator.
int tevo_sum_kit_cenv_count_characters(void* env, const char* text, int length) {
    if (!env || !text || length < 0) return -1;
    return CountCharacters(text, size_t(length));
}

void* tevo_sum_kit_doc_create(void* env) {
    if (!env) return nullptr;
    return Make(Env(env), Document{Env(env), {}});
}

int tevo_sum_kit_doc_destroy(void* doc) {
    delete static_cast<Document*>(doc);
    return 0;
}

int tevo_sum_kit_doc_reset(void* doc) {
    if (!doc) return -1;
    static_cast<Document*>(doc)->sentences.clear();
    return 0;
}

// Mode 0 is the one mode accepted, and accepting it changes nothing.
int tevo_sum_kit_doc_set_allocation_mode(void* doc, int mode) {
    if (!doc) return -1;
    if (mode != 0) {
        static_cast<Document*>(doc)->env->lastError = kParameterError;
        return -1;
    }
    return 0;
}

// Success is 1 and failure 0, unlike the 0 and -1 of the neighbouring exports. The document stores
// the pointer and length, not the bytes; the kind and the user data are dropped.
int tevo_sum_kit_doc_append_sentence(void* doc, int, const char* text, int length, void*) {
    auto* d = static_cast<Document*>(doc);
    if (!d) return 0;
    if (!text || length < 0) {
        d->env->lastError = kParameterError;
        return 0;
    }
    // Growing the vector can throw, and a C caller cannot handle an exception, so it is turned
    // into a result here.
    try {
        d->sentences.push_back({text, size_t(length)});
    } catch (const std::bad_alloc&) {
        d->env->lastError = kNoMemory;
        return 0;
    }
    return 1;
}

int tevo_sum_kit_doc_append_sentence_ex(void* doc, int kind, const char* text, int length,
                                        void* userdata, int) {
    return tevo_sum_kit_doc_append_sentence(doc, kind, text, length, userdata);
}

// Lists every sentence in document order without any analysis. The items are copies, so the list
// stays valid after the sentences' own text is gone.
void* tevo_sum_kit_doc_dump_docpiece(void* doc) {
    auto* d = static_cast<Document*>(doc);
    if (!d) return nullptr;
    std::vector<std::string> items;
    for (const auto& s : d->sentences) items.emplace_back(s.text, s.length);
    return ListOf(std::move(items));
}

// Only the environment matters; the other arguments are ignored. Both digest sizes start at 0, a
// maximum no sentence with a character in it fits, so set them before extracting pieces.
void* tevo_sum_kit_dg_initialize_with_vantor_profile(void* env, const char*, const char*, int,
                                                     const char*) {
    if (!env) return nullptr;
    return Make(Env(env), Generator(Env(env)));
}

void* tevo_sum_kit_dg1_initialize_with_vantor_profile(void* env, const char* profile,
                                                      const char* dictionary, int flags,
                                                      const char* analyser) {
    return tevo_sum_kit_dg_initialize_with_vantor_profile(env, profile, dictionary, flags,
                                                          analyser);
}

int tevo_sum_kit_dg_terminate(void* dg) {
    delete static_cast<Generator*>(dg);
    return 0;
}

// Only the environment pointer survives. Sizes, extra keywords and the analysis are lost, so set
// the sizes and analyse again before extracting pieces.
int tevo_sum_kit_dg_reset(void* dg) {
    auto* g = static_cast<Generator*>(dg);
    if (!g) return -1;
    Environment* env = g->env;
    *g = Generator(env);
    return 0;
}

int tevo_sum_kit_dg_set_extension_mode(void* dg, int) {
    return dg ? 0 : -1;
}

// Counted in characters and read when pieces are extracted, so it can change after an analysis
// without repeating it.
int tevo_sum_kit_dg_set_maximum_digest_size(void* dg, int size) {
    if (!dg) return -1;
    static_cast<Generator*>(dg)->maximumSize = size;
    return 0;
}

int tevo_sum_kit_dg_set_minimum_digest_size(void* dg, int size) {
    if (!dg) return -1;
    static_cast<Generator*>(dg)->minimumSize = size;
    return 0;
}

// The test build without the analysis stands for a summariser that lacks
// a function its users bind.
#ifndef KELVA_SUMMARISER_WITHOUT_ANALYSIS
int tevo_sum_kit_dg_analyze_document(void* dg, void* doc) {
    auto* g = static_cast<Generator*>(dg);
    if (!g) return -1;
    if (!doc) {
        g->env->lastError = kParameterError;
        return -1;
    }
    // Analyse fails only for a document without sentences, which counts as a call out of order,
    // not as a bad parameter.
    if (!Analyse(*g, *static_cast<Document*>(doc))) {
        g->env->lastError = kInvalidCall;
        return -1;
    }
    return 0;
}
#endif

// Both numbers are ignored. Before an analysis the list is empty rather than null.
void* tevo_sum_kit_dg_extract_keyword(void* dg, int, int) {
    auto* g = static_cast<Generator*>(dg);
    if (!g) return nullptr;
    return ListOf(Keywords(*g));
}

void* tevo_sum_kit_dg_extract_docpiece(void* dg, void* doc) {
    auto* g = static_cast<Generator*>(dg);
    if (!g) return nullptr;
    // The pieces come from the document the generator remembers; the argument only has to be that
    // same document. A failed analysis clears the pointer, so extraction is refused then too.
    if (!g->analysed || g->analysed != doc) {
        g->env->lastError = kInvalidCall;
        return nullptr;
    }
    return ListOf(Pieces(*g));
}

// Works without an analysis, as the generator is only checked for null. Repeated terms stay in the
// list, and a text without terms, such as one all in hiragana, gives null rather than an empty
// list.
void* tevo_sum_kit_dg_get_keyword_from_string(void* dg, const char* text, int length) {
    if (!dg || !text) return nullptr;
    const size_t n = length < 0 ? std::strlen(text) : size_t(length);
    std::vector<std::string> terms = Terms(text, n);
    if (terms.empty()) return nullptr;
    return ListOf(std::move(terms));
}

// Copies the items, so the keyword list can be destroyed afterwards. They count from the next
// analysis on, and a term added twice is raised twice.
int tevo_sum_kit_dg_add_extra_keyword(void* dg, void* keywords) {
    auto* g = static_cast<Generator*>(dg);
    auto* k = static_cast<TextList*>(keywords);
    if (!g || !k) return -1;
    g->extraKeywords.insert(g->extraKeywords.end(), k->items.begin(), k->items.end());
    return 0;
}

int tevo_sum_kit_kwl_rewind(void* kwl) {
    return Walk(kwl, 0);
}
int tevo_sum_kit_kwl_next(void* kwl) {
    return Walk(kwl, 1);
}
int tevo_sum_kit_kwl_check_eod(void* kwl) {
    return Walk(kwl, 2);
}
int tevo_sum_kit_kwl_destroy(void* kwl) {
    delete static_cast<TextList*>(kwl);
    return 0;
}

// The pointer leads into the list's own string and ends with the list.
int tevo_sum_kit_kwl_get_current_stringp(void* kwl, const char** text) {
    auto* l = static_cast<TextList*>(kwl);
    if (!l || !text || l->at >= l->items.size()) return -1;
    *text = l->items[l->at].c_str();
    return 0;
}

int tevo_sum_kit_dpl_rewind(void* dpl) {
    return Walk(dpl, 0);
}
int tevo_sum_kit_dpl_next(void* dpl) {
    return Walk(dpl, 1);
}
int tevo_sum_kit_dpl_check_eod(void* dpl) {
    return Walk(dpl, 2);
}
int tevo_sum_kit_dpl_destroy(void* dpl) {
    delete static_cast<TextList*>(dpl);
    return 0;
}

// Returns the length in bytes, and a null text asks for the length alone. Text and length are
// those before any half-width conversion, which happens only in the dump.
int tevo_sum_kit_dpl_get_current_stringp(void* dpl, const char** text) {
    auto* l = static_cast<TextList*>(dpl);
    if (!l || l->at >= l->items.size()) return -1;
    if (text) *text = l->items[l->at].c_str();
    return int(l->items[l->at].size());
}

int tevo_sum_kit_dpl_get_current_userdatap(void* dpl, void** userdata) {
    if (!dpl || !userdata) return -1;
    *userdata = nullptr;
    return 0;
}

int tevo_sum_kit_dpl_set_zen2han_mode(void* dpl, int mode) {
    if (!dpl) return -1;
    static_cast<TextList*>(dpl)->zen2han = mode == 1;
    return 0;
}

// The marker is copied by length, so it needs no terminator.
int tevo_sum_kit_dpl_set_boundary_marker(void* dpl, const char* marker, int length) {
    if (!dpl || !marker || length < 0) return -1;
    static_cast<TextList*>(dpl)->marker.assign(marker, size_t(length));
    return 0;
}

int tevo_sum_kit_dpl_dump_string(void* dpl, char* buffer, int size) {
    auto* l = static_cast<TextList*>(dpl);
    if (!l || !buffer || size < 0) return -1;
    const std::string text = Dump(*l);
    // A text of 10 bytes is refused at size 9, copied without a terminator at size 10 and
    // terminated at size 11. The caller must therefore go by the returned length.
    if (text.size() > size_t(size)) return -1;
    std::memcpy(buffer, text.data(), text.size());
    if (text.size() < size_t(size)) buffer[text.size()] = '\0';
    return int(text.size());
}

}  // extern "C"
