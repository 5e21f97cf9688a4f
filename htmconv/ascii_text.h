// Prefix and suffix tests on CP932 text with ASCII letters in either case.
#pragma once

#include <string_view>

#include "platform/cp932.h"

namespace kelva::htmconv {

inline bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

inline bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace kelva::htmconv
