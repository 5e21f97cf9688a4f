/*
 * Cuts the history text into lines, in order, keeping blank ones.
 */
#include "foundation/input_history.h"

namespace kelva::foundation {

std::vector<std::string> ParseInputHistory(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // A last line without LF still counts; a final LF adds no empty entry.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace kelva::foundation
