// Unknown words: the character flags and classes, the class marks of the
// lattice boundaries, connection information strings, and the automaton
// that proposes runs of kanji, hiragana, katakana, letters and numerals
// that no dictionary covers.
//
// Not thread-safe (the walk uses the kernel's analysis state); the
// character tables are built once per process and only read.
#pragma once

#include <cstdint>

#include "lattice/vell.h"
#include "pavo/cyk.h"

namespace kelva::pavo {

struct Core;

enum CharFlag : uint16_t {
    CHAR_KANJI = 0x0001,
    CHAR_HIRAGANA = 0x0002,
    CHAR_KATAKANA = 0x0004,
    CHAR_KANJI_NUMERAL = 0x0008,
    CHAR_LETTER = 0x0010,
    CHAR_DIGIT = 0x0020,
    CHAR_ANY = 0x0040,
    CHAR_LONG_VOWEL = 0x0100,
    CHAR_PARTICLE = 0x0200,
    CHAR_NO_START = 0x0400,
    CHAR_WO = 0x0800,
    CHAR_DASH = 0x1000,
};

// Builds the flag and class tables (once; later calls do nothing).
void char_tables_build();
// Flags of a double-byte code (lead byte high); 0 outside 0x8100-0xFCFF.
uint16_t char_flags(uint16_t code);
// Class 0-10; 0 outside the table.
uint8_t char_class(uint16_t code);

// Parses "lc rc sc" (blanks or ","; numbers or symbols of the tables
// "lc", "rc", "sc"): 0, or 1 with a message.
int str2connect_info(Core& core, const char* text, ConnectInfo* out);
// The unknown-word and numeral codes and their connection information:
// 0, or 1 with a message.
int init_undefined_word_process(Core& core);

// Class marks of the boundaries (node_work[0]); needs node_work.
void mark_position_classes(vell* lattice);

// Proposes the unknown words starting at position x into the CYK table: 0,
// or 1 when memory is missing.
int unknown_extract(Core& core, vell* lattice, int x);
// A one-character unknown word over the first arc leaving boundary x - 1.
int make_one_char_unknown(Core& core, vell* lattice, int x);
int32_t unknown_word_cost(const Core& core, const Morph& morph);

}  // namespace kelva::pavo
