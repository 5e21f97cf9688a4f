/*
 * Turns the analysed words of one unit into phonetic text with accent, boundary and sound marks. A
 * voice command or an empty unit is written at once. Otherwise all readings are first converted to
 * morae, and a second pass writes them word by word, looking ahead to the end of the accent phrase
 * for the accent and to the next mora for the vowel marks. The mora buffer is cleared and refilled
 * on each such call, while text is appended to the output.
 */
#include "phonetic_writer.h"

#include <string>

#include "lng_codes.h"
#include "mora_inventory.h"

namespace kelva::lgproc {

namespace {

// Indexed by Boundary values 1 to 7. kBoundaryNone (8) has no entry, so a value must be checked
// before the lookup.
const char* const kBoundaryMarks[] = {"", "？", "．", "，", "・", "／／", "／", "　"};
const char* const kAccentMarks[] = {"’", "＊", "”"};

// Takes the consonant numbers of two morae in a row. Consonants 25 and 26 accept fewer followers
// than the others: 24 before 25 passes, 25 before 25 does not.
bool IsVoicelessNext(int c, int n) {
    bool wide = (c == 24 || c == 27 || c == 28 || c == 29 || c == 30) &&
                ((n >= 21 && n <= 23) || (n >= 25 && n <= 30));
    bool narrow = (c == 25 || c == 26 || c == 27) && ((n >= 21 && n <= 23) || (n >= 27 && n <= 30));
    return wide || narrow;
}

bool IsHighVowel(Vowel v) {
    return v == Vowel::kI || v == Vowel::kU;
}

bool IsDependentCategory(int category) {
    return category == 9 || category == 10 || (category >= 12 && category <= 15);
}

bool IsBoundary(int kind) {
    return kind >= 1 && kind <= 7;
}

// A mark needs both the unit's division bit and the piece's flag: division 3 with flags 1 writes
// only ＄Ｓ.
void AppendDivisionMarks(std::string& text, unsigned division, uint8_t flags) {
    if ((division & 2) && (flags & 2)) text += "＄Ｗ";
    if ((division & 1) && (flags & 1)) text += "＄Ｓ";
}

// 0x824F is the full-width zero in Shift-JIS. Values are held to 0 to 99: 7 gives ７, 45 gives ４５
// and 120 gives ９９.
void AppendDigits(std::string& text, int value) {
    if (value < 0) value = 0;
    if (value > 99) value = 99;
    if (value > 9) AppendChar(text, SjisChar(0x824F + value / 10));
    AppendChar(text, SjisChar(0x824F + value % 10));
}

}  // namespace

int WritePhoneticString(UnitToWrite& unit, MoraBuffer& morae, StringBuffer& out) {
    auto& words = unit.words;
    std::string text;
    // A command in front takes up the whole unit; the words after it are not written.
    if (!words.empty() && words.front().commandLetter) {
        const PhoneticWord& command = words.front();
        AppendChar(text, command.commandLetter);
        AppendDigits(text, command.commandValue);
        text += "　・";
        if (command.endsPiece) AppendDivisionMarks(text, unit.division, command.pieceFlags);
        return out.Append(text) ? kLngOk : kLngMemory;
    }
    if (words.empty()) {
        // Without words, a removed boundary of kind 1 to 4 still writes its mark, and failing that
        // the last piece its division marks. With neither, the unit is an error.
        if (unit.removedBoundary >= 1 && unit.removedBoundary <= 4) {
            if (unit.noPause && unit.removedBoundary <= 2) text += "＠０";
            text += kBoundaryMarks[unit.removedBoundary];
        } else if (unit.lastPieceFlags) {
            AppendDivisionMarks(text, unit.division, *unit.lastPieceFlags);
        } else {
            return kLngUnit;
        }
        return out.Append(text) ? kLngOk : kLngMemory;
    }

    // Readings become morae first; "none" before the first word and after
    // every boundary.
    morae.Clear();
    // The spans are filled before any text is written, because the last mora of a word is judged
    // by the first mora of the next.
    std::vector<MoraBuffer::Span> spans(words.size());
    int previous = -1;
    for (size_t w = 0; w < words.size(); ++w) {
        if (w > 0 && IsBoundary(words[w - 1].boundary)) previous = -1;
        if (!morae.ReadWord(words[w], previous, spans[w])) return kLngMemory;
    }

    // The phrase's accent is stored on its last word, so that word is found before the first is
    // written. With boundaries 8, 6, 8 it is word 1 for the first two words and word 2 for the
    // third.
    size_t phraseEnd = 0;  // index of the word that ends the current accent phrase
    // Counts morae from 1 since the last boundary, to match accentPosition; a position of 0 or
    // below therefore never matches.
    int i = 0;
    for (size_t w = 0; w < words.size(); ++w) {
        const PhoneticWord& word = words[w];
        if (w >= phraseEnd) {
            phraseEnd = w;
            while (phraseEnd + 1 < words.size() && !IsBoundary(words[phraseEnd].boundary))
                ++phraseEnd;
        }
        const int accent = words[phraseEnd].accentPosition;
        const int markKind = words[phraseEnd].accentMarkKind;
        const MoraBuffer::Span span = spans[w];
        for (size_t j = 0; j < span.count; ++j) {
            const int number = morae.At(span.first + j);
            const Mora& mora = MoraAt(number);
            const bool first = j == 0, last = j + 1 == span.count;
            ++i;
            text += mora.text;
            if (mora.consonant == 17 || mora.consonant == 18) {
                bool afterObstruent = !first && morae.At(span.first + j - 1) == kMoraObstruent;
                if ((!first && !afterObstruent) ||
                    (first && (word.category == 9 || word.category == 10 || word.category == 12 ||
                               word.category == 13 || word.category == 15)))
                    text += "＆";
            }
            if (IsHighVowel(mora.vowel)) {
                if (!last) {
                    if (IsVoicelessNext(mora.consonant,
                                        MoraAt(morae.At(span.first + j + 1)).consonant))
                        text += "％";
                } else if (word.boundary == kBoundarySentence) {
                    // Before a full stop the mark also needs the accent to lie on an earlier mora
                    // of the phrase.
                    if (accent > 0 && accent < i && mora.consonant >= 24 && mora.consonant <= 30)
                        text += "％";
                } else if (word.boundary == kBoundaryNone && w + 1 < words.size() &&
                           IsDependentCategory(words[w + 1].category) && spans[w + 1].count > 0) {
                    int next = MoraAt(morae.At(spans[w + 1].first)).consonant;
                    if (IsVoicelessNext(mora.consonant, next)) text += "％";
                }
            }
            // An accent on the last mora of the phrase is left unwritten: of 4 morae, accent 3
            // puts the mark after the third and accent 4 puts none.
            if (i == accent && !(last && w == phraseEnd)) text += kAccentMarks[markKind % 3];
        }
        if (IsBoundary(word.boundary)) {
            if (unit.noPause && word.boundary <= 4 && w + 1 == words.size()) text += "＠０";
            text += kBoundaryMarks[word.boundary];
            i = 0;
        }
        if (word.endsPiece) AppendDivisionMarks(text, unit.division, word.pieceFlags);
        // Text goes out word by word, so when an append fails the earlier words are already in
        // out.
        if (!out.Append(text)) return kLngMemory;
        text.clear();
    }
    return kLngOk;
}

}  // namespace kelva::lgproc
