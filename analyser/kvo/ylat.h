// The reading lattice: every system-dictionary word that starts at each
// character of a text with the readings it can have, one-character arcs
// where no one-character word starts, and the list of every reading of the
// text from a position.
#pragma once

#include <string>
#include <vector>

#include "qelanlz.h"

namespace kelva::kvo {

// The readings (CP932 hiragana) of a word's application data, field after
// field and block after block, in both the short and the long form.
std::vector<std::string> ReadingsOfAppData(const unsigned char* app, size_t size);

int GetYlat(kvo_session session, const char* text, ylat** out);
void DestroyYlat(ylat* lattice);
int YmorphAppData(const ymorph* arc, unsigned char* data);
int YomiAllPaths(kvo_session session, ylat* lattice, int start, ylist** out);
void DestroyYlist(ylist* list);

}  // namespace kelva::kvo
