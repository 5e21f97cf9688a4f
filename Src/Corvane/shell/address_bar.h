// The address bar of the main frame and its helpers.
#pragma once

#include <string>
#include <vector>

namespace kelva::shell {

// A copy of the entry at index; index must be below list.size().
std::string GetArrayString(const std::vector<std::string>& list, size_t index);

}  // namespace kelva::shell
