// The fixed pipeline of stages that every analysis unit runs through.
#pragma once

#include <string_view>
#include <vector>

#include "string_buffer.h"
#include "text_division.h"

struct AnalysisContext;

namespace kelva::lgproc {

struct UnitRequest {
    unsigned division = 0;  // 0..3
    bool lexicon = false;   // look words up in the lexicon too
    StringBuffer* output = nullptr;
    StringBuffer* dump = nullptr;  // null: no morpheme dump
    // With division: the pieces of the analysis and the unit as the caller
    // gave it.
    DividedTextList* divided = nullptr;
    UnitSource source;
    // Per character of the normalised unit: written as a lower-case letter.
    const std::vector<bool>* lowerCase = nullptr;
};

// Runs the stages over one normalised unit. Returns 0 or a negative code
// that stops the analysis.
int AnalyzeSentence(AnalysisContext& context, std::string_view unit, const UnitRequest& request);

}  // namespace kelva::lgproc
