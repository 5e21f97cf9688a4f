/*
 * Scans the text once, cutting it at line ends, and keeps the first value given for each name;
 * lookups hand out pointers into the map.
 */
#include "foundation/name_value_map.h"

namespace kelva::foundation {

void CNameValueMap::Parse(const char* text, size_t length) {
    if (text == nullptr) return;
    size_t start = 0;
    // Runs one step past the text so that a last line without an end is stored too.
    for (size_t i = 0; i <= length; ++i) {
        bool end = i == length || text[i] == '\0' || text[i] == '\r' || text[i] == '\n';
        if (!end) continue;
        // Between CR and LF nothing lies, so CR LF adds no entry.
        if (i > start) {
            std::string_view line(text + start, i - start);
            size_t eq = line.find('=');
            std::string name;
            std::string value;
            if (eq == std::string_view::npos) {
                value = line;
            } else {
                name = line.substr(0, eq);
                value = line.substr(eq + 1);
            }
            values_.emplace(std::move(name), std::move(value));  // keeps an earlier name
        }
        start = i + 1;
    }
}

const std::string* CNameValueMap::GetValue(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

}  // namespace kelva::foundation
