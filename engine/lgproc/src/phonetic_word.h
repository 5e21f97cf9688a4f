// One analysed word as the phonetic string writer sees it: its reading
// and the accent, boundary and division facts the later stages chose.
#pragma once

#include <cstdint>
#include <string>

#include "sjis_char.h"

namespace kelva::lgproc {

// Boundary kinds after a word; a smaller number is a stronger boundary.
enum Boundary : uint8_t {
    kBoundaryQuestion = 1,
    kBoundarySentence = 2,
    kBoundaryComma = 3,
    kBoundaryShortPause = 4,
    kBoundaryPhrasePause = 5,
    kBoundaryPhrase = 6,
    kBoundaryAccentPhrase = 7,
    kBoundaryNone = 8,
};

struct PhoneticWord {
    std::u16string reading;  // katakana, may hold "’" and 0xFFFF (skipped)
    // User, lexicon, pronunciation-command and split words take their
    // accent from a "’" in the reading.
    bool accentFromReading = false;
    int accentType = -1;         // negative: not yet known
    int accentPosition = -1;     // mora of the accent nucleus in its accent phrase; 0 flat
    uint8_t accentMarkKind = 0;  // 0 "’", 1 "＊", 2 "”"
    uint8_t boundary = kBoundaryNone;
    uint8_t category = 0;  // prosodic category of the word
    uint8_t subcategory = 0;
    uint8_t thirdAttribute = 0;
    // A verb (6) or adjective (7) joined from its stem and ending: the
    // words after it combine with it as with a verb or an adjective.
    uint8_t joinedCategory = 0;
    // Phrase markers 0 and 1, then combination type and offset of slots
    // 0, 1 and 2.
    uint8_t accentAttributes[8] = {};
    int posCode = 0;
    int phrase = -1;  // index of the phrase the word belongs to
    // Surface characters when every one is a kanji, else 0.
    uint8_t kanjiChars = 0;
    // Starts a new part of a long run of auxiliaries and particles, whose
    // accent phrase is marked with the second mark kind.
    bool longCompoundPart = false;
    // A dependent noun or verb compound whose accent comes one mora earlier.
    bool lowersAccent = false;
    // Voice command: its letter ("Ｍ", "Ｆ", ...) and value.
    SjisChar commandLetter = 0;
    int commandValue = 0;
    // Set when the word ends a divided-text piece; the piece's flags.
    bool endsPiece = false;
    uint8_t pieceFlags = 0;
};

}  // namespace kelva::lgproc
