// The character entities that text mode recognises.
#pragma once

#include <string_view>

namespace kelva::htmconv {

// True for the text between "&" and ";" of a named HTML 4.01 entity or of
// a decimal reference to one of their characters (or "&#124;").
bool IsKnownEntity(std::string_view body);

}  // namespace kelva::htmconv
