// The quiet square: how far the pointer may wander from its last reported
// position before it counts as moved.
#pragma once

#include <cstdint>

namespace kelva::hook {

// True when (x, y) lies in the square of half-size area around (lastX,
// lastY). Left and top edges are inside, right and bottom edges outside,
// so the square is 2*area pixels wide and not centred on the last position.
constexpr bool InQuietSquare(int32_t lastX, int32_t lastY, int32_t area, int32_t x, int32_t y) {
    const int64_t a = area;
    return x >= lastX - a && x < lastX + a && y >= lastY - a && y < lastY + a;
}

}  // namespace kelva::hook
