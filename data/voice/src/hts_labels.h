// Full-context labels for rendering one word: the quinphone with "xx"
// beyond the silences at both ends, the mora position of each phoneme in
// its accent phrase and the phrase's size. The word is one accent phrase
// in one breath group, a noun without accent nucleus.
#pragma once

#include <string>
#include <vector>

#include "voice_script.h"

namespace kelva::voice_data {

// One label per phoneme of WordPhonemes(word), in order.
std::vector<std::string> WordLabels(const Word& word);

}  // namespace kelva::voice_data
