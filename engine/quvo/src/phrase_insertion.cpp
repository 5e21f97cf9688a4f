#include "phrase_insertion.h"

namespace kelva::quvo {

namespace {

constexpr int kNoPhraseDictionary = -82;
constexpr int kNoPhraseStarted = -4;

const PhraseInsertionCalls kUnavailable = {
    [](SynthesisInstance*, const char*) { return kNoPhraseDictionary; },
    [](SynthesisInstance*, int, const char*, int) { return kNoPhraseDictionary; },
    [](SynthesisInstance*, int, const char*, int) { return kNoPhraseDictionary; },
    [](SynthesisInstance*, char*, int, int*) { return kNoPhraseStarted; },
    [](SynthesisInstance*) { return 0; },
};

}  // namespace

const PhraseInsertionCalls& PhraseInsertion() {
    return kUnavailable;
}

}  // namespace kelva::quvo
