// The library's exports: each forwards to the session layer or the kernel
// and turns every failure, thrown ones included, into its status code.
#include "qelanlz.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "pavo/dict_ops.h"
#include "pavo/symbols.h"
#include "dict_maint.h"
#include "sentence.h"
#include "session.h"
#include "ylat.h"

using namespace kelva::pavo;
using kelva::kvo::kSurfaceMax;

// Gives C callers a flat interface of integer statuses over the session layer and the kernel. The
// exports that analyse, correct or edit run their work inside Guard, and most pass the result
// through Keep, Sentence or KeepDict, which record a failure in the session for
// kvo_get_error_code. A session comes first; an analysis then yields a morph handle, which the
// walk and attribute exports read without copying. Proofreading, bunsetsu and expansion calls also
// need session->tparam and answer KVO_NO_EXPANSION without it. Results come back through out
// parameters, callbacks or stdout.
#define KVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A caller's morph is a node of the kernel's morph list.
pvl_morph_node* Node(kvo_morph m) {
    // The handle is the node's own address, so null stays null and nothing checks that a caller's
    // handle is still alive. Handle must stay the exact inverse of this cast.
    return reinterpret_cast<pvl_morph_node*>(m);
}
kvo_morph Handle(pvl_morph_node* n) {
    return reinterpret_cast<kvo_morph>(n);
}

// Runs f; a throw becomes memory exhaustion in the category.
template <typename F>
int Guard(int category, F&& f) {
    // Catching everything keeps exceptions from crossing the extern "C" boundary, where a caller
    // may have no way to handle them. The type of the exception is lost: whatever was thrown comes
    // back as KVO_MEMORY with the category.
    try {
        return f();
    } catch (...) {
        return KVO_MEMORY | category;
    }
}

// A failing status is kept as the session's last status.
int Keep(kvo_session s, int status) {
    // Success does not reset the stored status. After one failing call and one good call,
    // kvo_get_error_code still returns the failure.
    if (status) s->status = status;
    return status;
}

// A morph's entry attributes need a kernel morph.
const Morph& M(kvo_morph m) {
    // Both the node and its morph are dereferenced unchecked, so the attribute exports must not be
    // given the null that ends a walk.
    return *Node(m)->morph;
}

void PrintMorph(pvlp kernel, const Morph& m) {
    // Special morphs print nothing, so a whole kernel list can be passed in without trimming its
    // ends.
    if (pvl_morph_is_special(m)) return;
    // The name may be null, and null for %s is undefined in printf, so an empty column is printed
    // instead.
    const char* pos = pvl_morph_get_formatted_pos_name(kernel, m);
    std::printf("%3d %3d %3d %s %s\n", m.lc, m.rc, m.sc, pos ? pos : "", MorphSurface(m).c_str());
}

// The code can come straight from a caller, so it is checked against 0 to kPosCodes - 1 before the
// table is indexed; -1 gives null. A code in range may still have no row, so the result needs a
// null test either way.
const PosRow* Pos(kvo_session s, int code) {
    return code >= 0 && code < kPosCodes ? pos_row(s->kernel->core, code) : nullptr;
}

}  // namespace

// Sessions.

KVO_EXPORT int kvo_create(kvo_session* out, const char* user_dict) {
    // One source is passed and the other left null: the user dictionary here, the profile in
    // kvo_create_on_another_profile. No session exists yet to hold a status, so the return value
    // is the sole report of a failed creation.
    return Guard(KVO_CAT_CREATE, [&] { return kelva::kvo::Create(out, user_dict, nullptr); });
}

KVO_EXPORT int kvo_create_on_another_profile(kvo_session* out, const char* profile) {
    return Guard(KVO_CAT_CREATE, [&] { return kelva::kvo::Create(out, nullptr, profile); });
}

KVO_EXPORT int kvo_create_on_initdata(kvo_session* out, const kvo_initdata* init) {
    return Guard(KVO_CAT_CREATE, [&] { return kelva::kvo::CreateShared(out, init); });
}

KVO_EXPORT int kvo_destroy(kvo_session session) {
    // The status is returned without Keep, which would write into the session after Destroy has
    // been given it.
    return Guard(KVO_CAT_DESTROY, [&] { return kelva::kvo::Destroy(session); });
}

KVO_EXPORT int kvo_get_error_code(kvo_session session) {
    // Reading does not clear the value. Besides category statuses it can be -1, which the
    // part-of-speech exports store.
    return session->status;
}

// Analysis and the morph walk.

KVO_EXPORT int kvo_analyze_string(kvo_session session, char* text, int maximum, kvo_morph* list) {
    *list = nullptr;
    // A negative maximum must be refused before the size_t cast below: -1 would turn into the
    // largest size, and the length test would never hold.
    if (maximum < 0) return Keep(session, KVO_CAT_ANALYSIS | KVO_LATTICE | KVO_TOO_LONG);
    int r = Guard(KVO_CAT_ANALYSIS, [&] {
        // Overlong text is cut in the caller's own buffer rather than refused. With a maximum of
        // 10 and 15 bytes of text, byte 10 becomes the terminator. The write stays in bounds
        // because it happens only when the string reaches past that byte.
        if (std::strlen(text) > size_t(maximum)) text[maximum] = '\0';
        // The list goes to a local first, so the caller's list stays null unless the analysis
        // succeeds.
        pvl_morph_node* kernelList = nullptr;
        int status = kelva::kvo::AnalyzeText(session->kernel, text, &kernelList);
        // The caller's list starts after the sentence begin.
        if (!status && kernelList) *list = Handle(kernelList->next);
        // The category is added to a nonzero status alone; on a zero it would turn success into
        // failure.
        return status ? status | KVO_CAT_ANALYSIS : 0;
    });
    // Keep stands outside Guard, so a status made from a thrown failure is recorded as well.
    return Keep(session, r);
}

KVO_EXPORT int kvo_get_first_morph(kvo_session, kvo_morph list, kvo_morph* out) {
    *out = list;
    // The list handle already is the first morph, so it is handed back unchanged; an empty result
    // stays null.
    return 0;
}

KVO_EXPORT int kvo_get_next_morph_list(kvo_session, kvo_morph morph, kvo_morph* out) {
    // A null morph gives null again, and a special node is reported as null. The walk therefore
    // ends before the first special node, and the end shows in the out value, not in the status.
    pvl_morph_node* next = morph ? Node(morph)->next : nullptr;
    *out = next && !pvl_morph_is_special(*next->morph) ? Handle(next) : nullptr;
    return 0;
}

KVO_EXPORT int kvo_analyze_zivadav(kvo_session session, char* text, int method, int count) {
    // The method comes from the caller: checked here, before any work.
    if (method != SEARCH_BEST && method != SEARCH_BEST_RANKS && method != SEARCH_BEST_UP_TO)
        return Keep(session, PVL_E_METHOD | KVO_CAT_ANALYSIS);
    int r = Guard(KVO_CAT_ANALYSIS, [&] {
        pvl_morph_node* kernelList = nullptr;
        int status = kelva::kvo::AnalyzeText(session->kernel, text, &kernelList, method, count);
        if (status) return status | KVO_CAT_ANALYSIS;
        // The loop starts at the head of the kernel list, not one node later as in
        // kvo_analyze_string; PrintMorph drops the special morphs.
        for (pvl_morph_node* n = kernelList; n; n = n->next) PrintMorph(session->kernel, *n->morph);
        // Pushes buffered lines out before returning, so that output the caller writes past stdio
        // lands after them.
        std::fflush(stdout);
        return 0;
    });
    return Keep(session, r);
}

KVO_EXPORT int kvo_analyze_zivadav_with_tenkai(kvo_session session, char* text, int method,
                                               int count) {
    // This refusal bypasses Keep, here and in the other exports that need tparam, so the session's
    // last status stays as it was.
    if (!session->tparam) return KVO_NO_EXPANSION;
    if (method != SEARCH_BEST && method != SEARCH_BEST_RANKS && method != SEARCH_BEST_UP_TO)
        return Keep(session, PVL_E_METHOD | KVO_CAT_ANALYSIS);
    int r = Guard(KVO_CAT_ANALYSIS, [&] {
        int status = kelva::kvo::TenkaiAndAnalyze(session, text, method, count);
        // Statuses from this call may already carry a category in the bits of 0xF000, and a second
        // one would garble it. 0x2103 has 0x2000 under the mask and passes unchanged; 0x0103 has
        // nothing there and gets the analysis category.
        return status && !(status & 0xF000) ? status | KVO_CAT_ANALYSIS : status;
    });
    return Keep(session, r);
}

// Morph attributes.

KVO_EXPORT int kvo_morph_lex(kvo_session, kvo_morph morph, char* text, int* length) {
    // The export takes no buffer size, so the caller's text must have room for a surface of up to
    // kSurfaceMax bytes and the zero written after it.
    int n = pvl_vell_sprint_mcode(M(morph), text, kSurfaceMax);
    // A failed print becomes an empty text of length 0 with status 0. Without this the terminator
    // would be written in front of the buffer.
    if (n < 0) n = 0;
    text[n] = '\0';
    *length = n;
    return 0;
}

KVO_EXPORT int kvo_morph_in_input(kvo_session, kvo_morph morph, int* position) {
    int start = 0, end = 0;
    // The start is doubled for the caller: 3 is reported as 6. A negative start comes out as
    // exactly -1, so callers can test for that one value.
    pvl_morph_get_position(M(morph), &start, &end);
    *position = start < 0 ? -1 : 2 * start;
    return 0;
}

KVO_EXPORT int kvo_morph_adjacent_code(kvo_session, kvo_morph morph, unsigned char* lc,
                                       unsigned char* rc, unsigned char* sc) {
    // The three codes are narrowed to one byte each, the width in which the dictionary exports
    // take them.
    const Morph& m = M(morph);
    *lc = static_cast<unsigned char>(m.lc);
    *rc = static_cast<unsigned char>(m.rc);
    *sc = static_cast<unsigned char>(m.sc);
    return 0;
}

KVO_EXPORT int kvo_morph_unregistered_morph(kvo_session, kvo_morph morph, int* flag) {
    *flag = pvl_morph_is_unregistered(M(morph)) ? 1 : 0;
    return 0;
}

KVO_EXPORT int kvo_morph_wrong_morph(kvo_session, kvo_morph morph, int* flag) {
    *flag = (pvl_morph_get_flags(M(morph)) & ENTRY_ERRONEOUS) ? 1 : 0;
    return 0;
}

KVO_EXPORT int kvo_morph_hom(kvo_session, kvo_morph morph, int* flag) {
    *flag = (pvl_morph_get_flags(M(morph)) & ENTRY_HOMONYM) ? 1 : 0;
    return 0;
}

KVO_EXPORT int kvo_morph_application_data(kvo_session session, kvo_morph morph,
                                          unsigned char* data) {
    int id = 0;
    uint32_t position = 0;
    // The morph does not hold the data itself. Its dictionary id and entry position are fetched
    // first and then resolved through the session's kernel.
    pvl_morph_get_dict_entry(M(morph), &id, &position);
    int length = pvl_entry_get_application_data_length(session->kernel, id, position);
    // Without data the caller still gets two zero length bytes, the same form an entry without
    // data has, so it can read the length without a special case.
    if (length == 0) {
        data[0] = data[1] = 0;
        return 0;
    }
    // The negative length is tested first so that no read is tried after a failed lookup; both
    // failures give the same status. The buffer must hold kEntryBodyMax bytes, since that is the
    // limit passed to the read.
    if (length < 0 ||
        pvl_entry_get_application_data(session->kernel, id, position, data, kEntryBodyMax) < 0)
        return Keep(session, PVL_E_DICTS | KVO_CAT_ANALYSIS);
    return 0;
}

KVO_EXPORT int kvo_morph_pos_code(kvo_session, kvo_morph morph, int* pos) {
    *pos = M(morph).pos;
    return 0;
}

KVO_EXPORT int kvo_morph_dict_id(kvo_session, kvo_morph morph, int* id) {
    uint32_t position = 0;
    pvl_morph_get_dict_entry(M(morph), id, &position);
    return 0;
}

KVO_EXPORT int kvo_morph_dont_amend(kvo_session session, kvo_morph morph) {
    if (!session->tparam) return KVO_NO_EXPANSION;
    return Keep(session, kelva::kvo::ProtectMorph(session, M(morph)));
}

// Proofreading, bunsetsu and caller lattices: the sentence layer.

namespace {

// A sentence-layer status with the analysis category.
int Sentence(kvo_session s, int status) {
    // A thrown failure arrives from Guard with its category already set, and some lambdas add it
    // themselves, so it is added only where the 0xF000 bits are empty.
    if (status && !(status & 0xF000)) status |= KVO_CAT_ANALYSIS;
    return Keep(s, status);
}

}  // namespace

KVO_EXPORT int kvo_correct_string(kvo_session session, char* text, int maximum,
                                  kvo_correction_rec** list) {
    *list = nullptr;
    if (!session->tparam) return KVO_NO_EXPANSION;
    return Sentence(session, Guard(KVO_CAT_ANALYSIS, [&] {
                        return kelva::kvo::CorrectString(session, text, maximum, list);
                    }));
}

KVO_EXPORT int kvo_analyze_correct_string(kvo_session session, char* text, int maximum,
                                          kvo_morph* morphs, kvo_correction_rec** list) {
    *morphs = nullptr;
    *list = nullptr;
    if (!session->tparam) return KVO_NO_EXPANSION;
    return Sentence(session, Guard(KVO_CAT_ANALYSIS, [&] {
                        int r = kelva::kvo::CorrectString(session, text, maximum, list);
                        if (r) return r;
                        // AnalyzeText takes a writable buffer, so it works on a copy and the
                        // caller's text stays as CorrectString left it.
                        std::string copy = text;
                        pvl_morph_node* kernelList = nullptr;
                        r = kelva::kvo::AnalyzeText(session->kernel, copy.data(), &kernelList);
                        // When the analysis returns a failure, the corrections already found are
                        // withheld too, so the caller does not get one list without the other.
                        if (r) {
                            *list = nullptr;
                            return r | KVO_CAT_ANALYSIS;
                        }
                        // Unlike kvo_analyze_string, the list is handed out as the
                        // kernel made it: the sentence-begin morph first.
                        *morphs = Handle(kernelList);
                        return 0;
                    }));
}

KVO_EXPORT int kvo_correct_protected_string(kvo_session session, char* text, int length,
                                            const kvo_protected_range* ranges, int count,
                                            kvo_correction_rec** list) {
    *list = nullptr;
    if (!session->tparam) return KVO_NO_EXPANSION;
    return Sentence(session, Guard(KVO_CAT_ANALYSIS, [&] {
                        return kelva::kvo::CorrectProtected(session, text, length, ranges, count,
                                                            list);
                    }));
}

KVO_EXPORT int kvo_correct_morph_list(kvo_session session, kvo_morph morphs,
                                      kvo_correction_rec** list) {
    *list = nullptr;
    if (!session->tparam) return KVO_NO_EXPANSION;
    return Sentence(session, Guard(KVO_CAT_ANALYSIS, [&] {
                        return kelva::kvo::CorrectMorphList(session, Node(morphs), list);
                    }));
}

KVO_EXPORT int kvo_not_refer_famed(kvo_session session, int refer) {
    // Values other than 0 and 1 are refused before the session changes, and this status is
    // returned without being kept.
    if (refer != 0 && refer != 1) return 0x2103;
    // The stored flag is the inverse of the argument: 1 switches refer_famed off, 0 switches it
    // on.
    session->refer_famed = static_cast<uint8_t>(refer == 1 ? 0 : 1);
    return 0;
}

KVO_EXPORT int kvo_get_first_correction(kvo_session, kvo_correction_rec* list,
                                        kvo_correction_rec** out) {
    *out = list;
    return 0;
}

// A null record steps to null again, so a loop may ask once more after the end.
KVO_EXPORT int kvo_get_next_correction_list(kvo_session, kvo_correction_rec* record,
                                            kvo_correction_rec** out) {
    *out = record ? record->next : nullptr;
    return 0;
}

// The text is lent, not copied: it points into the record and lasts no longer than the record
// does. text_length is counted from that text, without its terminator, and is separate from
// length, which the record holds itself.
KVO_EXPORT int kvo_correction(kvo_session, kvo_correction_rec* record, int* offset, int* length,
                              char** text, int* text_length, int* rule) {
    *offset = record->offset;
    *length = record->length;
    *text = record->text;
    *text_length = int(std::strlen(record->text));
    *rule = record->rule;
    return 0;
}

KVO_EXPORT int kvo_get_bunsetsu(kvo_session session, kvo_morph morphs, kvo_bunsetsu_set* out) {
    if (!session->tparam) return KVO_NO_EXPANSION;
    return Sentence(session, Guard(KVO_CAT_ANALYSIS, [&] {
                        kelva::kvo::SentenceWork& w = session->tparam->work;
                        // The session has a single SentenceWork that successive calls share, so
                        // counts from an earlier call must be cleared before DivideMorphs fills
                        // it.
                        w.ClearCounts();
                        // A failure returns before anything is written, so the caller's set keeps
                        // its old contents.
                        if (int r = kelva::kvo::DivideMorphs(session, Node(morphs))) return r;
                        out->count = uint8_t(w.bunsetsu_count);
                        // The whole array is copied, not just the counted records, so no record of
                        // the caller's earlier set survives within that span. The target array
                        // must be at least as long as the session's.
                        std::copy(w.bunsetsu.begin(), w.bunsetsu.end(), out->records);
                        return 0;
                    }));
}

KVO_EXPORT int kvo_make_lattice_from_bunsetsu(kvo_session session, const kvo_bunsetsu* bunsetsu,
                                              kvo_lattice* out) {
    if (!session->tparam) return KVO_NO_EXPANSION;
    return Sentence(session, Guard(KVO_CAT_ANALYSIS, [&] {
                        kelva::kvo::SentenceWork& w = session->tparam->work;
                        if (int r = kelva::kvo::TenkaiLattice(session, *bunsetsu)) return r;
                        out->count = uint16_t(w.lattice_count);
                        // Only the counted arcs are copied, unlike the bunsetsu above. Arcs past
                        // the count keep whatever the caller's lattice held, so a reader has to
                        // respect the count.
                        std::copy(w.lattice.begin(), w.lattice.begin() + w.lattice_count,
                                  out->arcs);
                        return 0;
                    }));
}

KVO_EXPORT int kvo_analyze_lattice(kvo_session session, const kvo_lattice* lattice,
                                   kvo_morph* out) {
    *out = nullptr;
    // This status goes to the caller alone and is not recorded in the session.
    return Guard(KVO_CAT_ANALYSIS, [&] {
        pvl_morph_node* list = nullptr;
        // The count comes from the caller and is capped at the array's size, so that no arc beyond
        // KVO_LATTICE_ARCS is read. The explicit int is needed because the two operands may differ
        // in type.
        const int count = std::min<int>(lattice->count, KVO_LATTICE_ARCS);
        if (int r = kelva::kvo::AnalyzeArcs(session, lattice->arcs, count, &list)) return r;
        *out = list ? Handle(list->next) : nullptr;
        return 0;
    });
}

// Dictionaries.

namespace {

// A dictionary call's status, kept in the session unless a callback
// stopped the call.
int KeepDict(kvo_session s, int status) {
    // A stop is the callback's own decision, not a failure. It is still returned, but an earlier
    // recorded failure is not overwritten by it.
    return status == KVO_STOPPED ? status : Keep(s, status);
}

// The slot can be negative, which kvo_dict_match_sysdic takes to mean that there is no user
// dictionary.
int UserSlot(kvo_session s) {
    return pvl_get_user_dict_id(s->kernel);
}

int NamedSlot(kvo_session s, const char* dict) {
    return pvl_get_dict_id(s->kernel, dict);
}

// The filter keeps the caller's pointers, not their values, so they must stay valid for the whole
// lookup, callbacks included.
kelva::kvo::MatchFilter Filter(const unsigned char* lc, const unsigned char* rc,
                               const unsigned char* sc, const int* erroneous, const int* famed,
                               const unsigned char** data) {
    return kelva::kvo::MatchFilter{lc, rc, sc, erroneous, famed, data};
}

}  // namespace

KVO_EXPORT int kvo_dict_add(kvo_session session, const char* word, unsigned char lc,
                            unsigned char rc, unsigned char sc, int erroneous, int famed,
                            const unsigned char* data) {
    // The slot is looked up inside Guard, so a throw there also becomes a status. DictAdd,
    // DictDelete and DictLookup return theirs with the category included, so none is added here.
    return KeepDict(session, Guard(KVO_CAT_DICT, [&] {
                        return kelva::kvo::DictAdd(session->kernel, UserSlot(session), word, lc,
                                                   rc, sc, erroneous, famed, data);
                    }));
}

KVO_EXPORT int kvo_dict_delete(kvo_session session, const char* word, unsigned char lc,
                               unsigned char rc, unsigned char sc, int erroneous, int famed,
                               const unsigned char* data) {
    return KeepDict(session, Guard(KVO_CAT_DICT, [&] {
                        return kelva::kvo::DictDelete(session->kernel, UserSlot(session), word, lc,
                                                      rc, sc, erroneous, famed, data);
                    }));
}

KVO_EXPORT int kvo_dict_match(kvo_session session, const char* word, const unsigned char* lc,
                              const unsigned char* rc, const unsigned char* sc,
                              const int* erroneous, const int* famed,
                              const unsigned char** data, kvo_match_callback callback) {
    return KeepDict(session, Guard(KVO_CAT_DICT, [&] {
                        return kelva::kvo::DictLookup(session->kernel, UserSlot(session), word,
                                                     Filter(lc, rc, sc, erroneous, famed, data),
                                                     callback);
                    }));
}

KVO_EXPORT int kvo_dict_add2(kvo_session session, const char* dict, const char* word,
                             unsigned char lc, unsigned char rc, unsigned char sc, int erroneous,
                             int famed, const unsigned char* data) {
    return KeepDict(session, Guard(KVO_CAT_DICT, [&] {
                        // The name is resolved anew on each call and no slot number is remembered,
                        // so a change of dictionaries between calls cannot leave a stale one.
                        return kelva::kvo::DictAdd(session->kernel, NamedSlot(session, dict),
                                                   word, lc, rc, sc, erroneous, famed, data);
                    }));
}

KVO_EXPORT int kvo_dict_delete2(kvo_session session, const char* dict, const char* word,
                                unsigned char lc, unsigned char rc, unsigned char sc,
                                int erroneous, int famed, const unsigned char* data) {
    return KeepDict(session, Guard(KVO_CAT_DICT, [&] {
                        return kelva::kvo::DictDelete(session->kernel, NamedSlot(session, dict),
                                                      word, lc, rc, sc, erroneous, famed, data);
                    }));
}

KVO_EXPORT int kvo_dict_match2(kvo_session session, const char* dict, const char* word,
                               const unsigned char* lc, const unsigned char* rc,
                               const unsigned char* sc, const int* erroneous, const int* famed,
                               const unsigned char** data, kvo_match_callback callback) {
    return KeepDict(session, Guard(KVO_CAT_DICT, [&] {
                        return kelva::kvo::DictLookup(session->kernel, NamedSlot(session, dict),
                                                     word,
                                                     Filter(lc, rc, sc, erroneous, famed, data),
                                                     callback);
                    }));
}

KVO_EXPORT int kvo_dict_match_sysdic(kvo_session session, const char* word,
                                     const unsigned char* lc, const unsigned char* rc,
                                     const unsigned char* sc, const int* erroneous,
                                     const int* famed, const unsigned char** data,
                                     kvo_match_callback callback) {
    return KeepDict(session, Guard(KVO_CAT_DICT, [&] {
                        // The user dictionary's slot bounds the system ones: with the user at slot
                        // 3, slots 0, 1 and 2 are searched. Without a user dictionary the bound is
                        // the full kDictSlots.
                        int end = UserSlot(session);
                        if (end < 0) end = kDictSlots;
                        const auto filter = Filter(lc, rc, sc, erroneous, famed, data);
                        for (int slot = 0; slot < end; ++slot) {
                            // The first empty slot ends the search, which relies on the slots
                            // being filled from 0 without gaps.
                            if (!pvl_get_dict_by_id(session->kernel, slot)) break;
                            // Any nonzero result, a callback's stop included, ends the search, so
                            // later dictionaries are not visited. Matches already passed to the
                            // callback are not taken back.
                            if (int r = kelva::kvo::DictLookup(session->kernel, slot, word, filter,
                                                              callback))
                                return r;
                        }
                        return 0;
                    }));
}

KVO_EXPORT int kvo_dict_create_empty_usrdic(const char* index) {
    return Guard(KVO_CAT_EMPTY_DICT, [&] {
        int r = dictwrap_create_empty(index);
        return r ? r | KVO_CAT_EMPTY_DICT : 0;
    });
}

KVO_EXPORT int kvo_create_dict(const char* index, kvo_entry_callback callback) {
    return Guard(KVO_CAT_DICT, [&] { return kelva::kvo::CreateDict(index, callback); });
}

KVO_EXPORT int kvo_dump_dict(const char* index, kvo_match_callback callback) {
    return Guard(KVO_CAT_DICT, [&] { return kelva::kvo::DumpDict(index, callback); });
}

KVO_EXPORT int kvo_reload_usrdict(kvo_session session, const char* user_dicts) {
    int r = Guard(KVO_CAT_DICT, [&] {
        // The return value tells only that the reload failed; the reason is read from the kernel's
        // error_code and given the dictionary category.
        return pvl_reload_user_dict(session->kernel, user_dicts)
                   ? session->kernel->error_code | KVO_CAT_DICT
                   : 0;
    });
    return Keep(session, r);
}

KVO_EXPORT int kvo_set_cutdict(kvo_session session, const char* dict) {
    pvl_cut_dict(session->kernel, dict);
    return 0;
}

KVO_EXPORT int kvo_free_cutdict(kvo_session session) {
    pvl_free_cut_dicts(session->kernel);
    return 0;
}

// The kernel's answer is stored as it comes and the status is 0 either way, so the caller has to
// judge the id itself.
KVO_EXPORT int kvo_get_dict_id(kvo_session session, const char* dict, int* id) {
    *id = pvl_get_dict_id(session->kernel, dict);
    return 0;
}

// This switch acts on the kernel. kvo_cut_ayamarigo sets a flag in the session instead, and
// neither export changes the other's setting.
KVO_EXPORT int kvo_dict_cut_ayamarigo(kvo_session session) {
    pvl_cut_erroneous(session->kernel);
    return 0;
}

KVO_EXPORT int kvo_dict_allow_ayamarigo(kvo_session session) {
    pvl_allow_erroneous(session->kernel);
    return 0;
}

KVO_EXPORT int kvo_cut_ayamarigo(kvo_session session) {
    // Only the session's flag changes here, so it can matter only to code that reads the flag
    // afterwards; results already handed out stay as they are.
    session->allow_erroneous = 0;
    return 0;
}

KVO_EXPORT int kvo_allow_ayamarigo(kvo_session session) {
    session->allow_erroneous = 1;
    return 0;
}

// Reading lattice.

KVO_EXPORT int kvo_get_ylat(kvo_session session, const char* text, ylat** out) {
    return Keep(session, Guard(KVO_CAT_READING, [&] {
                    ylat* y = nullptr;
                    int r = kelva::kvo::GetYlat(session, text, &y);
                    // The out value is written on success alone. After a failure it keeps its old
                    // contents, unlike kvo_yomi_allpaths, which nulls it first.
                    if (!r) *out = y;
                    return r;
                }));
}

KVO_EXPORT int kvo_destroy_ylat(kvo_session, ylat** lattice) {
    // The address of the handle is taken so that the handle can be nulled once the lattice is
    // destroyed, leaving no dangling pointer in the caller. A null address is ignored.
    if (lattice) {
        kelva::kvo::DestroyYlat(*lattice);
        *lattice = nullptr;
    }
    return 0;
}

KVO_EXPORT int kvo_ymorph_application_data(kvo_session, ymorph* morph, unsigned char* data) {
    return kelva::kvo::YmorphAppData(morph, data);
}

KVO_EXPORT int kvo_yomi_allpaths(kvo_session session, ylat* lattice, int start, ylist** out) {
    *out = nullptr;
    return Keep(session, Guard(KVO_CAT_READING, [&] {
                    return kelva::kvo::YomiAllPaths(session, lattice, start, out);
                }));
}

KVO_EXPORT int kvo_destroy_ylist(kvo_session, ylist** list) {
    if (list) {
        kelva::kvo::DestroyYlist(*list);
        *list = nullptr;
    }
    return 0;
}

// Part-of-speech table.

KVO_EXPORT int kvo_pos_code_max(kvo_session session) {
    // Scans downwards for the highest code with a major name and returns one past it: if 40 is the
    // last named code, the answer is 41, which fits the exclusive end of kvo_pos_code. A table
    // without names gives 0 and stores -1 in the session.
    for (int code = kPosCodes - 1; code >= 0; --code)
        if (const PosRow* row = Pos(session, code); row && row->major_name) return code + 1;
    session->status = -1;
    return 0;
}

KVO_EXPORT int kvo_pos_code(kvo_session session, const char* major, const char* minor, int first,
                            int end) {
    // A missing major name gives -1, while a search without a match gives 0; both store -1 in the
    // session.
    if (!major) {
        session->status = -1;
        return -1;
    }
    // Code 0 is never searched, which leaves 0 free to mean that nothing matched.
    if (first < 1) first = 1;
    // The end is exclusive, and one out of range stands for the whole table: a first and end of 0
    // search 1 to kPosCodes - 1.
    if (end < 1 || end > kPosCodes) end = kPosCodes;
    // A null minor, an asterisk and the two-byte string all mean that any minor name will do.
    const bool anyMinor = !minor || !std::strcmp(minor, "*") || !std::strcmp(minor, "\x81\x96");
    for (int code = first; code < end; ++code) {
        const PosRow* row = Pos(session, code);
        if (!row || !row->major_name || *row->major_name != major) continue;
        // A row without a minor name can match only when any minor is accepted. The lowest
        // matching code wins, because the scan runs upwards.
        if (anyMinor || (row->minor_name && *row->minor_name == minor)) return code;
    }
    session->status = -1;
    return 0;
}

KVO_EXPORT int kvo_pos_name(kvo_session session, int code, const char** major, const char** minor) {
    *major = *minor = nullptr;
    const PosRow* row = Pos(session, code);
    if (row) {
        // Each name is set on its own, so one may be filled in although the call returns -1 for
        // lack of the other. The pointers are lent from the table's strings and must not be freed.
        if (row->major_name) *major = row->major_name->c_str();
        if (row->minor_name) *minor = row->minor_name->c_str();
    }
    if (*major && *minor) return 0;
    session->status = -1;
    return -1;
}

KVO_EXPORT int kvo_pos_formatted_string(kvo_session session, int code, const char** name) {
    const PosRow* row = Pos(session, code);
    *name = row && row->formatted_name ? row->formatted_name->c_str() : nullptr;
    if (*name) return 0;
    session->status = -1;
    return -1;
}

// Diagnostic printing.

namespace {

void PrintCodes(const unsigned short* codes, int count) {
    // Stops at the count or at the first zero code, so a completely filled array needs no
    // terminator.
    for (int k = 0; k < count && codes[k]; ++k) {
        // The high byte is printed first: 0x8140 goes out as the bytes 0x81 and 0x40.
        const char c[3] = {char(codes[k] >> 8), char(codes[k] & 0xFF), 0};
        std::printf("%s", c);
    }
}

}  // namespace

KVO_EXPORT int kvo_print_lattice(kvo_lattice* lattice) {
    const int count = std::min<int>(lattice->count, KVO_LATTICE_ARCS);
    // An arc whose first code is zero ends the listing even before the count is reached.
    for (int i = 0; i < count && lattice->arcs[i].codes[0]; ++i) {
        const kvo_lattice_arc& a = lattice->arcs[i];
        std::printf("%d\t%d-%d:%d\t", a.kind, a.from, a.to, a.count);
        PrintCodes(a.codes, 64);
        std::printf(":%d\n", a.cost);
    }
    std::fflush(stdout);
    return 0;
}

KVO_EXPORT int kvo_print_mlist(kvo_session session, kvo_morph morphs) {
    for (pvl_morph_node* n = Node(morphs); n; n = n->next) PrintMorph(session->kernel, *n->morph);
    std::fflush(stdout);
    return 0;
}

KVO_EXPORT int kvo_print_bunsetsu(kvo_bunsetsu_set* set) {
    // The set's count is not consulted: the first record without codes ends the listing, so
    // records after the last one in use must start with a zero code.
    for (int i = 0; i < KVO_BUNSETSU_MAX && set->records[i].codes[0]; ++i) {
        const kvo_bunsetsu& b = set->records[i];
        std::printf("%d-%d\t", b.start, b.length);
        PrintCodes(b.codes, KVO_BUNSETSU_CHARS);
        std::printf("\t%d:", b.morph_count);
        // The morph list ends at the first pos of 0, or at the array's bound when all its places
        // are taken.
        for (int k = 0; k < KVO_BUNSETSU_MORPHS + 1 && b.morphs[k].pos; ++k)
            std::printf("%d-%d:%d/", b.morphs[k].pos, b.morphs[k].length, b.morphs[k].flags);
        std::printf("\n");
    }
    std::fflush(stdout);
    return 0;
}

KVO_EXPORT int kvo_print_correction_list(kvo_session, kvo_correction_rec* list) {
    for (const kvo_correction_rec* r = list; r; r = r->next) {
        std::printf("\t訂正結果: %s: ", r->text);
        const char* form = nullptr;
        // The whole value is matched, not its bits: 0x12 and 0x22 both contain 2 but have labels
        // of their own.
        switch (r->rule) {
            case 1: form = "offset=%d length=%d rule = 同音異義語(%x)\n"; break;
            case 2: form = "offset=%d length=%d rule = 平仮名表記揺れ(%x)\n"; break;
            case 0x12: form = "offset=%d length=%d rule = カタカナ表記揺れ(%x)\n"; break;
            case 0x22: form = "offset=%d length=%d rule = 漢字表記揺れ(%x)\n"; break;
            case 4: form = "offset=%d length=%d rule = 誤り語(%x)\n"; break;
            default: break;
        }
        // The format is chosen at run time, so each form must take the same three integers in this
        // order. The rule is printed in hexadecimal, so 0x12 appears as 12.
        if (form) std::printf(form, r->offset, r->length, r->rule);
    }
    std::fflush(stdout);
    return 0;
}
