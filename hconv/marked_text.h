// Marked text: CP932 text in which stretches with fixed readings are
// enclosed in control codes. A fixed segment is 0xFF, an opening code
// (any byte but 0), the base text, then either 0xFF 0x03, or annotations
// (0xFF, a code 0xE1..0xEA whose low four bits are the reading's grade
// level, the reading) closed by 0xFF 0x03. The parser splits the text into
// runs and joins their texts into the plain text the analyser sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::hconv {

struct Annotation {
    uint8_t level = 0;  // 1..10
    std::string_view text;
};

struct MarkedRun {
    bool fixed = false;
    size_t plainPosition = 0;   // byte offset in the plain text
    size_t markedPosition = 0;  // byte offset of the run's text (a base text) in the marked text
    size_t length = 0;          // bytes of its text
    std::vector<Annotation> annotations;
};

struct MarkedText {
    std::vector<MarkedRun> runs;
    std::string plain;
    // The marked-text position of a plain-text position: inside a run,
    // the run's marked position plus the distance into it; p itself when
    // no run holds it.
    size_t MarkedPosition(size_t p) const;
    // Keeps only the first size bytes of the plain text: runs after them
    // are dropped, a run across the end is shortened.
    void CutPlain(size_t size);
};

// Parses a zero-terminated marked text; false when it is malformed (0xFF
// before the end byte, a segment or annotation that runs into the end, an
// unknown code after a base text or an annotation).
bool ParseMarkedText(std::string_view marked, MarkedText& out);

}  // namespace kelva::hconv
