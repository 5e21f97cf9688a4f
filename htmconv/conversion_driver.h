// The conversion calls: one page (and its frames) or one text in memory,
// from the options to the result block.
#pragma once

#include <string>

#include "conversion_session.h"
#include "qelhtm.h"

namespace kelva::htmconv {

// One conversion inside the session lock: 1 or 0 (the last error says
// why). result is null for memory input.
int ConvWorker(HtmConvContext& context, const HtmConvOptions& options, const HtmCheckSettings* check,
               const HtmRomeOptions* rome, HtmConvResult* result);

// Puts "<!-- saved from url=(NNNN)URL -->" into a result file of a page
// from a server; false when the file was left as it was.
bool WriteSavedFromUrl(const std::string& path, const std::string& url);

// Sessions start and end without a remembered last source.
void ForgetLastSource();

}  // namespace kelva::htmconv
