// The code of a one-character CP932 literal, high byte first.
#pragma once

#include <cstdint>

namespace kelva::hconv {

constexpr uint16_t Sjis(const char (&s)[3]) {
    return uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1]));
}

}  // namespace kelva::hconv
