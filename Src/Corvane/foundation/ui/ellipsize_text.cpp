#include "foundation/ui/ellipsize_text.h"

#include <vector>

namespace kelva::foundation {

namespace {

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

std::string EllipsizeText(const kelva::ui::CDC& dc, std::string_view text, int width, int margin) {
    if (text.empty() || dc.GetTextExtent(text).cx + margin <= width) return std::string(text);
    // Where each character ends; a lead byte at the very end stands alone.
    std::vector<size_t> ends;
    for (size_t i = 0; i < text.size();) {
        i += IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        ends.push_back(i);
    }
    const int dots = dc.GetTextExtent("...").cx;
    size_t keep = ends.size() - 1;  // at least one character is cut
    while (keep > 1 && dc.GetTextExtent(text.substr(0, ends[keep - 1])).cx + dots + margin > width)
        --keep;
    if (keep == 0) keep = 1;  // the first character always stays
    return std::string(text.substr(0, ends[keep - 1])) + "...";
}

}  // namespace kelva::foundation
