// Base64 decoding of signed data that arrives as text (page manifests).
#pragma once

#include <cstddef>

namespace kelva::foundation {

// Decodes the standard Base64 alphabet with "=" padding. CR and LF are
// skipped anywhere; the remaining characters must come in groups of four.
// Decoding stops at the first "=" and ignores whatever follows it.
//
// On success returns true, sets *buffer to a block allocated with malloc
// (the caller frees it with free) and *size to the number of bytes in it.
// Returns false and leaves both outputs untouched when the text is not
// acceptable. Thread-safe.
bool Base64Decode(const char* text, size_t length, unsigned char** buffer, size_t* size);

}  // namespace kelva::foundation
