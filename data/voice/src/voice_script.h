// The script the voice is rendered from: nonsense words whose phonemes,
// taken together, hold every consonant-vowel mora of the voice before
// every phoneme that may follow it (consonants, N, Q and silence), every
// vowel after every vowel and N before and after what Japanese allows.
// The words are the voice's units, one each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelva::voice_data {

// A phoneme by its name in the rendering labels ("a", "ky", "cl", "sil",
// "I" for devoiced i, ...) and its code in the voice file.
struct Phone {
    const char* name;
    uint8_t code;
};

// The phonemes the voice is rendered with; Find returns null for others.
const std::vector<Phone>& Phones();
const Phone* FindPhone(const std::string& name);

// One mora: a consonant (may be empty) and a vowel, or N or Q alone.
struct Mora {
    std::string consonant;
    std::string vowel;  // "a".."o", "I", "U", "N" or "cl"
};

// A word: its morae. Rendered between silences as one accent phrase.
using Word = std::vector<Mora>;

// The phonemes of a word, "sil" at both ends.
std::vector<std::string> WordPhonemes(const Word& word);

// Designs the script. With tiny, only a few words of the most common
// morae (for tests of the builder that must stay cheap). Deterministic.
std::vector<Word> DesignScript(bool tiny = false);

// What a script covers: the consonant-vowel-next triples that are wanted
// and how many of them occur.
struct Coverage {
    size_t wanted = 0;
    size_t covered = 0;
    std::vector<std::string> missing;  // "k a t" for each uncovered triple
};
Coverage MeasureCoverage(const std::vector<Word>& script);

}  // namespace kelva::voice_data
