// Test hooks that make the platform's file services fail on purpose, so
// that callers' error paths can be exercised. Process-wide.
#pragma once

namespace kelva::platform {

// The nth write to a file from now (1 = the next; MappedFile's WriteAt and
// Append, and every file written by file_io) fails with an I/O error; 0 or
// less disarms.
void FailNthFileWrite(int n);
// The nth mapping from now (a read-only file map, MappedFile::Map,
// MappedView::Anonymous or Grow) fails as if out of memory; 0 or less
// disarms.
void FailNthMapping(int n);
// The nth SharedLibrary::Open from now fails as if the loader ran out of
// memory (LibraryError::OutOfMemory); 0 or less disarms.
void FailNthLibraryLoad(int n);

}  // namespace kelva::platform
