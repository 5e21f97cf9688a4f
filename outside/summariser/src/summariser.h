// The page summariser: a document of sentences, a digest generator that
// scores each sentence by the frequency of its terms (runs of kanji and
// katakana), its keywords, and the pieces chosen within the digest's size
// bounds, with full-width letters and digits made half-width and a marker
// between pieces on output. Text is CP932; sizes count characters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelva::summariser {

// Error categories the environment reports.
inline constexpr int kNoError = 0;
inline constexpr int kParameterError = 256;
inline constexpr int kInvalidCall = 512;
inline constexpr int kNoMemory = 768;

struct Environment {
    int lastError = kNoError;
};

// The sentences appended; the caller keeps their text alive.
struct Document {
    Environment* env;
    struct Sentence {
        const char* text;
        size_t length;
    };
    std::vector<Sentence> sentences;
};

// A list walked from its start: keywords or digest pieces.
struct TextList {
    std::vector<std::string> items;
    size_t at = 0;
    bool zen2han = false;
    std::string marker;
};

struct Generator {
    explicit Generator(Environment* e) : env(e) {}
    Environment* env;
    int maximumSize = 0;
    int minimumSize = 0;
    std::vector<std::string> extraKeywords;
    const Document* analysed = nullptr;
    std::vector<std::string> terms;  // by frequency, highest first
    std::vector<double> scores;      // a score per sentence
};

// Characters of a CP932 text (a double-byte character is one).
int CountCharacters(const char* text, size_t length);
// Terms of a text, in order of appearance (repeats kept).
std::vector<std::string> Terms(const char* text, size_t length);
// Full-width digits, letters and spaces as single bytes.
std::string ZenToHan(const std::string& text);

// Scores the document's sentences; false without sentences.
bool Analyse(Generator& g, const Document& doc);
// The keywords, most frequent first.
std::vector<std::string> Keywords(const Generator& g);
// The pieces of the digest in document order: sentences by score while
// they fit the maximum size, then more until the minimum is reached.
std::vector<std::string> Pieces(const Generator& g);
// Joins the list's pieces with its marker (converted when asked).
std::string Dump(const TextList& list);

}  // namespace kelva::summariser
