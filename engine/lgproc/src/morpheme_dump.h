// The morpheme dump: one fixed-column line per word of a unit's chosen
// path, for inspecting the analysis.
#pragma once

#include "string_buffer.h"
#include "word_lattice.h"

namespace kelva::lgproc {

// Appends the lines of the path's words; a line that does not fit is
// dropped.
void AppendMorphemeDump(const Lattice& lattice, StringBuffer& dump);

}  // namespace kelva::lgproc
