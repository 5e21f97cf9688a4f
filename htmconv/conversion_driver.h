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

// Creates prefix, five digits of a number drawn from seed, "." and the
// extension in folder, never over an existing file or through a link: a
// taken name tries the next number. 0 with the name and the open file, or
// the error (103, 2 or 21).
int CreateNumberedFile(const char* folder, const char* prefix, const char* extension,
                       unsigned& seed, std::string& name, int& fd);

// Cuts the "#" fragment off the address and returns it; empty when none.
std::string SplitFragment(std::string& url);

// Sessions start and end without a remembered last source.
void ForgetLastSource();

}  // namespace kelva::htmconv
