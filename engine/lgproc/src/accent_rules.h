// Pauses, accent phrases and accent nuclei of one unit's words: the
// pause rules over phrases, the accent phrase rules inside phrases, the
// compound accent rules within each accent phrase, merging of short flat
// accent phrases and the accent mark kinds.
#pragma once

#include "mora_reader.h"
#include "phonetic_writer.h"

namespace kelva::lgproc {

// Sets boundaries, accent positions and mark kinds of the unit's words.
// False when the mora buffer overflows.
bool ApplyAccentRules(UnitToWrite& unit, MoraBuffer& morae);

}  // namespace kelva::lgproc
