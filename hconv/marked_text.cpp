#include "marked_text.h"

namespace kelva::hconv {

namespace {

constexpr uint8_t kMark = 0xFF;
constexpr uint8_t kClose = 0x03;

bool IsAnnotationCode(uint8_t c) {
    return c >= 0xE1 && c <= 0xEA;
}

// The end of the bytes from i that are neither 0 nor 0xFF.
size_t TextEnd(std::string_view s, size_t i) {
    while (i < s.size() && uint8_t(s[i]) != kMark && s[i] != 0) ++i;
    return i;
}

}  // namespace

size_t MarkedText::MarkedPosition(size_t p) const {
    for (const MarkedRun& r : runs)
        if (p >= r.plainPosition && p < r.plainPosition + r.length)
            return r.markedPosition + (p - r.plainPosition);
    return p;
}

void MarkedText::CutPlain(size_t size) {
    if (plain.size() <= size) return;
    plain.resize(size);
    while (!runs.empty() && runs.back().plainPosition >= size) runs.pop_back();
    if (!runs.empty() && runs.back().plainPosition + runs.back().length > size)
        runs.back().length = size - runs.back().plainPosition;
}

bool ParseMarkedText(std::string_view s, MarkedText& out) {
    out.runs.clear();
    out.plain.clear();
    if (const size_t end = s.find('\0'); end != std::string_view::npos) s = s.substr(0, end);
    size_t i = 0;
    while (i < s.size()) {
        if (uint8_t(s[i]) != kMark) {
            const size_t end = TextEnd(s, i);
            out.runs.push_back({false, out.plain.size(), i, end - i, {}});
            out.plain.append(s.substr(i, end - i));
            i = end;
            continue;
        }
        // A segment: the mark, its opening code, the base text.
        if (i + 1 >= s.size()) return false;  // 0xFF before the end byte
        const size_t base = i + 2;
        const size_t baseEnd = TextEnd(s, base);
        if (baseEnd >= s.size()) return false;  // ran into the end
        if (baseEnd == base) {  // an empty base: the opener is skipped, with its close
            i = base + 1 < s.size() && uint8_t(s[base + 1]) == kClose ? base + 2 : base;
            continue;
        }
        MarkedRun run{true, out.plain.size(), base, baseEnd - base, {}};
        size_t j = baseEnd;
        while (true) {  // at a 0xFF: an annotation or the close
            if (j + 1 >= s.size()) return false;
            const uint8_t code = uint8_t(s[j + 1]);
            if (code == kClose) {
                j += 2;
                break;
            }
            if (!IsAnnotationCode(code)) return false;
            const size_t textEnd = TextEnd(s, j + 2);
            if (textEnd >= s.size()) return false;
            run.annotations.push_back({uint8_t(code & 0x0F), s.substr(j + 2, textEnd - j - 2)});
            j = textEnd;
        }
        out.plain.append(s.substr(base, baseEnd - base));
        out.runs.push_back(std::move(run));
        i = j;
    }
    return true;
}

}  // namespace kelva::hconv
