/*
 * Builds the falling half of every raised-cosine window once and hands out views into it. A length
 * is first rounded down to one the tables hold, and that length then selects the row.
 */
#include "join_windows.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace kelva::synthe {

namespace {

constexpr int kWindowCount = 32;

// Window i has n = 497 - 16 i points (i < 31) and the last one 9 points.
int PointsOf(int i) {
    return i < kWindowCount - 1 ? 497 - 16 * i : 9;
}

struct Windows {
    std::array<std::vector<uint16_t>, kWindowCount> falling;  // the inner n - 2 points
    Windows() {
        for (int i = 0; i < kWindowCount; ++i) {
            int n = PointsOf(i);
            for (int k = 1; k < n - 1; ++k)
                falling[i].push_back(static_cast<uint16_t>(std::lround(
                    kWindowUnity * (1 + std::cos(std::numbers::pi * k / (n - 1))) / 2)));
        }
    }
};

const Windows& Tables() {
    static const Windows windows;
    return windows;
}

int IndexOf(int d) {
    // 495 gives row 0 and 15 gives 480 / 16 = 30; 7 would also divide to 30, so it needs its own
    // case.
    return d == 7 ? kWindowCount - 1 : (kLongestJoin - d) / 16;
}

}  // namespace

int JoinLength(int64_t limit) {
    if (limit < 7) return 0;
    if (limit < 15) return 7;
    if (limit >= kLongestJoin) return kLongestJoin;
    return static_cast<int>(15 + (limit - 15) / 16 * 16);
}

std::span<const uint16_t> FallingWindow(int d) {
    return Tables().falling.at(IndexOf(d));
}

}  // namespace kelva::synthe
