// The encoding of a page read from start to end: the reader's votes, a
// restart as Shift-JIS when the bytes are invalid under the guess, and the
// charset of a content-type META element while nothing has decided yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "page_reader.h"

namespace kelva::htmconv {

// The encoding a META element's CONTENT value names, or 0.
uint8_t MetaCharset(std::string_view upperContent);

// Reads the page in r (memory input) from its start with the guess
// start; on success sets encoding (an undecided Shift-JIS-or-EUC-JP page
// counts as EUC-JP) and returns 0, else the error: 31 for a UTF-16 page.
int DetectEncoding(Reader& r, uint8_t start, uint8_t& encoding);

}  // namespace kelva::htmconv
