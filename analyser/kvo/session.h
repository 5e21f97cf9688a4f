// Analyser sessions: each holds a kernel, private or shared with every
// other session made from init data, its last status and its switches;
// the text analysis that turns a CP932 text into a morph list.
//
// Creation and destruction are serialised; the sessions of one kernel are
// used from one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "pavo/kernel.h"
#include "qelanlz.h"

struct kvo_session_rec {
    int status = 0;
    uint8_t refer_famed = 1;
    // The sentence layer's parameters; null while the session does not
    // expand or proofread.
    void* tparam = nullptr;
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
int Destroy(kvo_session session);
// Sessions currently sharing the kernel.
int SharedCount();

// The text analysis: 0, a kernel code, or KVO_LATTICE | a lattice status.
// The list is the kernel's (sentence begin first); null on failure.
int AnalyzeText(kelva::pavo::pvlp kernel, char* text, kelva::pavo::pvl_morph_node** list,
                int method = 0, int count = 1);

namespace testing {
// Makes the next creation fail after its kernel step (memory for the
// sentence layer).
void FailAfterKernelStep();
}  // namespace testing

}  // namespace kelva::kvo
