#include "shell/address_bar.h"

std::string GetArrayString(const std::vector<std::string>& list, size_t index) {
    return list[index];
}
