// From a chunk's codes to its items: the voice commands at the chunk's
// start, the parse of accent phrases, morae, pauses and the chunk's end,
// and the fix that voices a devoiced vowel again before a mora without a
// consonant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "phonetic/mora_items.h"

namespace kelva::phonetic {

// The voice commands ("Ｓ５" and the like, up to a "　" or a sentence
// mark) at the start of codes, each handed to apply with its letter ('F',
// 'M', 'S', ...) and digit. Returns the index of the first code after the
// commands and their spaces: 0 when the chunk does not start with a
// command.
size_t ReadVoiceCommands(std::span<const uint16_t> codes,
                         const std::function<void(char letter, int digit)>& apply);

// Parses codes (a chunk, after its commands) into items. The last item is
// always the chunk's end; a chunk that ends without a sentence mark is
// closed as by "，".
Items ParseChunk(std::span<const uint16_t> codes);

// A devoiced i or u is voiced again when the next mora (geminates and
// non-mora items passed over) has no consonant.
void UndoDevoicing(Items& items);

}  // namespace kelva::phonetic
