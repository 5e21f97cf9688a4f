// The fake analyser's user dictionary: the words added in memory, the
// reloads counted, and a switch that makes adding stop the process in the
// middle of the call (for tests that kill a process holding the guard).
#include <unistd.h>

#include <string>
#include <vector>

#include "fake_analyser.h"
#include "qelanlz.h"

namespace {

// Holds dictionary entries in memory: adding appends one, deleting removes by key, and matching or
// dumping hands them to a callback. The key is the word with its three codes. When gDictFailure is
// set, these calls return it instead of doing their work. No dictionary file is read, so the dump
// gives the same entries for any index path that is not null.
struct Entry {
    std::string word;
    unsigned char codes[3];
    std::vector<unsigned char> data;  // with its length word
};

std::vector<Entry> gEntries;
std::string gLastReload;
int gReloads = 0;
int gDictFailure = 0;
bool gPauseInAdd = false;

bool Matches(const Entry& e, const char* word, unsigned char lc, unsigned char rc,
             unsigned char sc) {
    return e.word == word && e.codes[0] == lc && e.codes[1] == rc && e.codes[2] == sc;
}

}  // namespace

#define FAKE_EXPORT __attribute__((visibility("default")))

extern "C" {

FAKE_EXPORT void fake_reset_user_dictionary(void) {
    gEntries.clear();
    gLastReload.clear();
    gReloads = 0;
    gDictFailure = 0;
    gPauseInAdd = false;
}
FAKE_EXPORT int fake_reloads(void) {
    return gReloads;
}
FAKE_EXPORT const char* fake_last_reload(void) {
    return gLastReload.c_str();
}
FAKE_EXPORT void fake_fail_dictionary(int status) {
    gDictFailure = status;
}
FAKE_EXPORT void fake_pause_in_add(int pause) {
    gPauseInAdd = pause != 0;
}

FAKE_EXPORT int kvo_dict_add(kvo_session, const char* word, unsigned char lc, unsigned char rc,
                             unsigned char sc, int, int, const unsigned char* data) {
    // Waits before anything is stored, so a process killed here leaves the word unadded; a signal
    // whose handler returns lets the call go on.
    if (gPauseInAdd) pause();
    if (gDictFailure) return gDictFailure;
    Entry e{word, {lc, rc, sc}, {}};
    // The top bit of the length word is masked off: bytes 05 80 give 5, and with the length word
    // itself 7 bytes are copied.
    const size_t n = data ? (size_t(data[0]) | size_t(data[1]) << 8) & 0x7FFF : 0;
    if (data) e.data.assign(data, data + 2 + n);
    gEntries.push_back(std::move(e));
    return 0;
}

FAKE_EXPORT int kvo_dict_delete(kvo_session, const char* word, unsigned char lc, unsigned char rc,
                                unsigned char sc, int, int, const unsigned char*) {
    if (gDictFailure) return gDictFailure;
    const size_t before = gEntries.size();
    // Duplicates go together, since adding does not check for them; 0x4001 means no entry had this
    // key.
    std::erase_if(gEntries, [&](const Entry& e) { return Matches(e, word, lc, rc, sc); });
    return gEntries.size() < before ? 0 : 0x4001;
}

FAKE_EXPORT int kvo_dict_match(kvo_session, const char* word, const unsigned char* lc,
                               const unsigned char* rc, const unsigned char* sc, const int*,
                               const int*, const unsigned char**, kvo_match_callback callback) {
    if (gDictFailure) return gDictFailure;
    // The callback must not add or delete words, as that would change the vector under the loop.
    // Its result is ignored here, while in kvo_dump_dict a negative one stops the walk.
    for (const Entry& e : gEntries)
        if (Matches(e, word, *lc, *rc, *sc))
            callback(e.word.c_str(), e.codes[0], e.codes[1], e.codes[2], 0, 0, e.data.data());
    return 0;
}

FAKE_EXPORT int kvo_dump_dict(const char* index, kvo_match_callback callback) {
    if (gDictFailure || !index) return gDictFailure ? gDictFailure : 0x1040;
    for (const Entry& e : gEntries)
        if (callback(e.word.c_str(), e.codes[0], e.codes[1], e.codes[2], 0, 0, e.data.data()) < 0)
            break;
    return 0;
}

FAKE_EXPORT int kvo_reload_usrdict(kvo_session, const char* list) {
    // Counted and recorded before the status is returned, so a failing reload is seen as well.
    ++gReloads;
    gLastReload = list ? list : "(null)";
    return gDictFailure;
}

}  // extern "C"
