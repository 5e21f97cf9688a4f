/*
 * Joins lead and trail bytes pairwise; an odd last byte is dropped.
 */
#include "sjis_char.h"

namespace kelva::lgproc {

std::u16string ToChars(std::string_view text) {
    std::u16string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(CharAt(text, i));
    return out;
}

}  // namespace kelva::lgproc
