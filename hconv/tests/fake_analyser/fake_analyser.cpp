// A fake analyser library: every function the engine binds, answering from
// a script of words. Characters no word covers become one-character
// morphs in no dictionary.
#include "fake_analyser.h"

#include <cstring>
#include <string>
#include <vector>

#include "qelanlz.h"

namespace {

// Cuts a text into morphs by a scripted word list and answers the analyser's queries about them.
// fake_add_word fills gWords; kvo_analyze_string copies the text and fills gMorphs, and the morph
// handles are addresses in that array, which the query functions cast back. The state is global
// and the session argument goes unused, so a new analysis overwrites the morphs of the one before.
// Queries need an analysis first, with the word list not cleared in between. Session creation
// records its lists and keeps the counts that tests read.
struct Word {
    std::string surface;
    unsigned char lc, rc, sc;
    int pos;
    bool unknown;
    std::vector<unsigned char> data;  // with its length word
};

// start and size locate the morph in gText; word is an index into gWords, or -1 when no scripted
// word covers it. An index stays right when gWords grows.
struct Morph {
    size_t start = 0, size = 0;  // bytes
    int word = -1;
};

std::vector<Word> gWords;
std::string gText;
Morph gMorphs[300];
size_t gMorphCount = 0;
int gFailCreate = 0;
std::string gInit[3];
int gCreated = 0, gAlive = 0;
int gSessionToken = 0;

Morph* MorphOf(void* p) {
    return static_cast<Morph*>(p);
}

}  // namespace

struct kvo_session_rec {};
struct kvo_morph_rec {};

extern "C" {

// Sets the count of live sessions to 0 without ending any, so a session still open would take it
// to -1 when destroyed.
__attribute__((visibility("default"))) void fake_reset(void) {
    gWords.clear();
    gMorphCount = 0;
    gFailCreate = 0;
    for (auto& s : gInit) s.clear();
    gCreated = gAlive = 0;
}

__attribute__((visibility("default"))) void fake_add_word(const char* surface, unsigned char lc,
                                                          unsigned char rc, unsigned char sc,
                                                          int pos, int unknown, unsigned lengthWord,
                                                          const unsigned char* app,
                                                          size_t appSize) {
    Word w{surface, lc, rc, sc, pos, unknown != 0, {}};
    // The length word goes in low byte first and need not match appSize: 0x8005 is stored as 05
    // 80.
    w.data.push_back((unsigned char)(lengthWord & 0xFF));
    w.data.push_back((unsigned char)(lengthWord >> 8));
    if (app) w.data.insert(w.data.end(), app, app + appSize);
    gWords.push_back(std::move(w));
}

__attribute__((visibility("default"))) void fake_fail_create(int status) {
    gFailCreate = status;
}
__attribute__((visibility("default"))) const char* fake_last_init(int which) {
    return gInit[which].c_str();
}
__attribute__((visibility("default"))) int fake_sessions_created(void) {
    return gCreated;
}
__attribute__((visibility("default"))) int fake_sessions_alive(void) {
    return gAlive;
}

#define FAKE_EXPORT __attribute__((visibility("default")))

FAKE_EXPORT int kvo_create_on_initdata(kvo_session* out, const kvo_initdata* init) {
    gInit[0] = init->profile ? init->profile : "(null)";
    gInit[1] = init->dicts ? init->dicts : "(null)";
    gInit[2] = init->user_dicts ? init->user_dicts : "(null)";
    // The lists are recorded before this check, so a refused creation still shows what it was
    // given. One call uses up the status, and the counts stay as they were.
    if (gFailCreate) {
        const int status = gFailCreate;
        gFailCreate = 0;
        return status;
    }
    ++gCreated;
    ++gAlive;
    *out = reinterpret_cast<kvo_session>(&gSessionToken);
    return 0;
}

FAKE_EXPORT int kvo_destroy(kvo_session) {
    --gAlive;
    return 0;
}

FAKE_EXPORT int kvo_get_error_code(kvo_session) {
    return 0x2001;
}

FAKE_EXPORT int kvo_analyze_string(kvo_session, char* text, int maximum, kvo_morph* list) {
    gText.assign(text, size_t(maximum));
    gMorphCount = 0;
    // Two bytes must remain, so the two-byte step for uncovered text cannot pass the end; a single
    // byte left over gets no morph.
    for (size_t at = 0; at + 1 < gText.size() && gMorphCount < 300;) {
        int best = -1;
        for (size_t i = 0; i < gWords.size(); ++i) {
            const std::string& s = gWords[i].surface;
            // compare clips at the end of the text, so a word longer than the rest never matches.
            // The longest match wins, and of equally long ones the first added. With 漢 and 漢字
            // known, 漢字で gives a morph of 4 bytes at 0, then an uncovered one of 2 bytes at 4.
            if (gText.compare(at, s.size(), s) == 0 &&
                (best < 0 || s.size() > gWords[size_t(best)].surface.size()))
                best = int(i);
        }
        const size_t size = best < 0 ? 2 : gWords[size_t(best)].surface.size();
        gMorphs[gMorphCount++] = Morph{at, size, best};
        at += size;
    }
    *list = gMorphCount ? reinterpret_cast<kvo_morph>(&gMorphs[0]) : nullptr;
    return 0;
}

FAKE_EXPORT int kvo_get_first_morph(kvo_session, kvo_morph node, kvo_morph* out) {
    *out = node;
    return 0;
}

FAKE_EXPORT int kvo_get_next_morph_list(kvo_session, kvo_morph node, kvo_morph* out) {
    Morph* m = MorphOf(node);
    // The handle's distance from the start of the array is its index; null after the last morph
    // ends the walk.
    const size_t next = size_t(m - gMorphs) + 1;
    *out = next < gMorphCount ? reinterpret_cast<kvo_morph>(&gMorphs[next]) : nullptr;
    return 0;
}

FAKE_EXPORT int kvo_morph_lex(kvo_session, kvo_morph morph, char* text, int* length) {
    Morph* m = MorphOf(morph);
    std::memcpy(text, gText.data() + m->start, m->size);
    // The buffer needs one byte more than the morph, as the length leaves out the terminator.
    text[m->size] = 0;
    *length = int(m->size);
    return 0;
}

FAKE_EXPORT int kvo_morph_in_input(kvo_session, kvo_morph morph, int* position) {
    *position = int(MorphOf(morph)->start);
    return 0;
}

FAKE_EXPORT int kvo_morph_adjacent_code(kvo_session, kvo_morph morph, unsigned char* lc,
                                        unsigned char* rc, unsigned char* sc) {
    Morph* m = MorphOf(morph);
    if (m->word < 0) {
        *lc = 1, *rc = 1, *sc = 85;
    } else {
        const Word& w = gWords[size_t(m->word)];
        *lc = w.lc, *rc = w.rc, *sc = w.sc;
    }
    return 0;
}

FAKE_EXPORT int kvo_morph_unregistered_morph(kvo_session, kvo_morph morph, int* flag) {
    Morph* m = MorphOf(morph);
    *flag = m->word < 0 || gWords[size_t(m->word)].unknown;
    return 0;
}

FAKE_EXPORT int kvo_morph_application_data(kvo_session, kvo_morph morph, unsigned char* data) {
    Morph* m = MorphOf(morph);
    // A zero length word is the whole answer for an uncovered morph. For a scripted word its own
    // length word and data overwrite it, and the buffer must hold both.
    data[0] = data[1] = 0;
    if (m->word >= 0) {
        const auto& d = gWords[size_t(m->word)].data;
        std::memcpy(data, d.data(), d.size());
    }
    return 0;
}

FAKE_EXPORT int kvo_morph_pos_code(kvo_session, kvo_morph morph, int* pos) {
    Morph* m = MorphOf(morph);
    *pos = m->word < 0 ? 222 : gWords[size_t(m->word)].pos;
    return 0;
}

// The user-dictionary functions are in fake_user_dictionary.cpp.
FAKE_EXPORT int kvo_dict_create_empty_usrdic(const char*) {
    return 0;
}
FAKE_EXPORT int kvo_create_dict(const char*, kvo_entry_callback) {
    return 0;
}
FAKE_EXPORT int kvo_dict_match_sysdic(kvo_session, const char*, const unsigned char*,
                                      const unsigned char*, const unsigned char*, const int*,
                                      const int*, const unsigned char**, kvo_match_callback) {
    return 0;
}
FAKE_EXPORT int kvo_get_ylat(kvo_session, const char*, ylat** out) {
    *out = nullptr;
    return 0x6001;
}
#ifndef FAKE_WITHOUT_DESTROY_YLAT
// Leaving this one function out builds the incomplete library, whose binding must fail as a whole.
FAKE_EXPORT int kvo_destroy_ylat(kvo_session, ylat**) {
    return 0;
}
#endif

}  // extern "C"
