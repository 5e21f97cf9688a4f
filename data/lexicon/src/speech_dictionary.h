// Makes the language system dictionary from the packaged speech lexicon:
// every token of sys.dic mapped onto the grammar's codes, one-character
// fallback entries for every character the lexicon reads alone and for
// the kana and symbols, duplicates merged, and the file's bytes written.
// Counts every entry left out or simplified, by reason.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "lexicon_mapping.h"

namespace kelva::data {

struct GenerationReport {
    size_t tokens = 0;                               // lexicon entries read
    size_t mappedTokens = 0;                         // entries that gave words
    size_t words = 0;                                // words before merging
    size_t fallbacks = 0;                            // one-character fallback entries
    size_t rareEndings = 0;                          // colloquial ending words left out
    size_t entries = 0;                              // entries in the file
    size_t ownWords = 0;                             // words of the project's own table
    std::map<std::string, size_t> refused;           // entries left out, by reason
    std::map<std::string, size_t> simplified;        // entries kept with a detail lost, by reason
    std::map<std::string, std::string> examples;     // the first entry of each reason
    std::map<std::string, size_t> rejectedByFormat;  // merged words the file format refused
    std::map<int, size_t> codes;                     // entries in the file by part-of-speech code
};

// A word of the project's own table: symbols, currency signs, units and
// abbreviations the lexicon reads not at all or not as a reader expects.
// Its spelling replaces the lexicon's entries of that spelling.
struct OwnWord {
    std::string surface;   // UTF-8
    std::string features;  // as the lexicon's: eleven comma-separated fields
};

// The table's lines "<kind> <surface> <reading> <accent> [<rule>]", kind
// one of counter (also currency signs and units), symbol, noun, and the
// accent-connection rule as the lexicon writes it (counters C1 unless
// given); "#" comments.
// Throws std::runtime_error naming the line of a malformed one.
std::vector<OwnWord> ReadOwnWords(const std::string& text);

// The dictionary file made from the lexicon's sys.dic bytes and the
// project's own words.
std::vector<uint8_t> MakeSpeechDictionary(std::span<const uint8_t> sysDic, LexiconMapper& mapper,
                                          GenerationReport& report,
                                          const std::vector<OwnWord>& own = {});

// The report as text, one reason a line.
std::string FormatReport(const GenerationReport& report);

}  // namespace kelva::data
