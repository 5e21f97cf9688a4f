// The synthesis library's phrase-insertion calls, reached through a table
// so that tests can stand in for them. Each returns 0 or 1 (generation: more follows) or a negative
// SYT_ERROR, as the synthesis library's own calls do.
#pragma once

#include "qd7msy6.h"

namespace kelva::quvo {

struct PhraseInsertionCalls {
    int (*setPhraseDic)(SynthesisInstance* handle, const char* path);
    int (*checkParam)(SynthesisInstance* handle, int phrase, const char* slots, int length);
    int (*generatePcmStart)(SynthesisInstance* handle, int phrase, const char* slots, int length);
    int (*generatePcm)(SynthesisInstance* handle, char* buffer, int size, int* written);
    int (*generatePcmStop)(SynthesisInstance* handle);
};

// The synthesis library's own calls, which the adapter uses by default.
const PhraseInsertionCalls& PhraseInsertion();

}  // namespace kelva::quvo
