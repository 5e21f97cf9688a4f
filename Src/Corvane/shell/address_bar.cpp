#include "shell/address_bar.h"

namespace kelva::shell {

std::string GetArrayString(const std::vector<std::string>& list, size_t index) {
    return list[index];
}

}  // namespace kelva::shell
