// The analysis loop over the units of a text, behind the analysis exports.
#pragma once

#include "qd7mlg6.h"

struct AnalysisContext;

namespace kelva::lgproc {

// division 0..3; divided and dump may be null (not wanted).
int AnalyzeText(AnalysisContext* context, LNG_ANALYZEPARAM* param, unsigned division, bool lexicon,
                LNG_DIVIDEDTEXT** divided, char** dump);
int FindAnalyzeUnit(AnalysisContext* context, LNG_ANALYZEPARAM* param, short* length);

}  // namespace kelva::lgproc
