// Analyser sessions: each holds a kernel, private or shared with every
// other session made from init data, its last status and its switches;
// the text analysis that turns a CP932 text into a morph list.
//
// Creation and destruction are serialised; the sessions of one kernel are
// used from one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pavo/kernel.h"
#include "qelanlz.h"
#include "variants.h"

namespace kelva::kvo {

// A correction found in a chunk; offset relative to the chunk.
struct CorrectionItem {
    int offset = 0, length = 0;
    char text[64] = {};
    uint8_t rule = 0;
};

inline constexpr size_t kItemsMax = 64;
inline constexpr size_t kCorrectionsMax = 256;
inline constexpr size_t kProtectionsMax = 64;

// The work area of bunsetsu division, expansion and proofreading.
struct SentenceWork {
    // One record more than can be filled: the one after the last is
    // cleared.
    std::array<kvo_bunsetsu, KVO_BUNSETSU_MAX> bunsetsu{};
    int bunsetsu_count = 0;
    std::array<kvo_lattice_arc, KVO_LATTICE_ARCS> lattice{};
    int lattice_count = 0;
    std::array<CorrectionItem, kItemsMax> items{};
    int item_count = 0;
    // Protected morphs: first and end positions.
    std::vector<std::pair<int, int>> protections;
    std::array<kvo_correction_rec, kCorrectionsMax> corrections{};
    void ClearCounts() { bunsetsu_count = lattice_count = item_count = 0; }
};

// The sentence layer's parameters of a session.
struct SentenceParams {
    VariantTables tables;
    std::array<uint8_t, 256> pos_class{};  // bunsetsu classes 1 to 4
    uint8_t split_katakana_length = 8;
    uint8_t split_kanji_length = 4;
    uint8_t katakana_word_length = 4;
    uint8_t kanji_word_length = 2;
    uint8_t homonym_cost = 10;
    uint8_t katakana_variant_weight = 1;
    uint8_t kanji_variant_weight = 1;
    uint8_t hiragana_variant_weight = 1;
    SentenceWork work;
};

// The bunsetsu class of each part-of-speech code.
std::array<uint8_t, 256> PosClasses();

}  // namespace kelva::kvo

struct kvo_session_rec {
    int status = 0;
    uint8_t refer_famed = 1;
    // The sentence layer's parameters; null while the session does not
    // expand or proofread.
    kelva::kvo::SentenceParams* tparam = nullptr;
    uint8_t allow_erroneous = 0;
    kelva::pavo::pvlp kernel = nullptr;
    std::string user_dict = "NONE";
};

namespace kelva::kvo {

inline constexpr size_t kUserDictNameMax = 64;
// The longest surface a morph can have (255 characters).
inline constexpr size_t kSurfaceMax = 510;

int Create(kvo_session* out, const char* userDict, const char* profile);
int CreateShared(kvo_session* out, const kvo_initdata* init);
// The sentence layer's step of a creation, on the session whose kernel is
// set: 0, or the status the creation fails with.
using SentenceStep = int (*)(kvo_session);
// CreateShared with the sentence layer's step given: a failing step shows
// how a creation gives back what it took before.
int CreateShared(kvo_session* out, const kvo_initdata* init, SentenceStep sentenceStep);
int Destroy(kvo_session session);
// Sessions currently sharing the kernel.
int SharedCount();

// The text analysis: 0, a kernel code, or KVO_LATTICE | a lattice status.
// The list is the kernel's (sentence begin first); null on failure.
int AnalyzeText(kelva::pavo::pvlp kernel, char* text, kelva::pavo::pvl_morph_node** list,
                int method = 0, int count = 1);

}  // namespace kelva::kvo
