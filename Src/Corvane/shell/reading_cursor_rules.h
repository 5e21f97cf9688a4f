// The reading cursor's rules: the marks that end a chunk, the symbols the
// caret walk looks through, the spoken labels of form fields, and how each
// text-range behaviour the cutting relies on is decided for the live page.
// Each rule names the conformance page that shows it; the tests read every
// page and check its chunks. Texts here are UTF-8.
#pragma once

#include <span>

namespace kelva::shell {

// The five characters that end a chunk: 、。, the ideographic space, ？！.
extern const char* const kReadingBreakMarks;
// Characters the caret walk treats as symbols (no opening parenthesis).
extern const char* const kReadingSymbols;
// Input types whose value is typed text (spoken as a text field).
extern const char* const kReadingTextTypes;

// Spoken descriptions of form fields.
struct ReadingLabels {
    const char* button;    // after a button's value or an image button's alt
    const char* file;      // before a file field's value
    const char* password;  // a password field (its value is never read)
    const char* text;      // before a text field's value
    const char* radio;
    const char* checkbox;
    const char* textArea;  // before a text area's text
};
extern const ReadingLabels kReadingLabels;

struct RangeRule {
    const char* behaviour;  // what the cutting needs of a text range
    const char* decision;   // how the live page does it
    const char* page;       // the conformance page that shows it
};
std::span<const RangeRule> RangeRules();

}  // namespace kelva::shell
