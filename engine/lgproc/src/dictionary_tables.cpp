/*
 * Gathers the grammar's constant arrays into one DictionaryTables, built once and shared by
 * reference, and finds the syllable code of a katakana spelling by searching that table.
 */
#include "dictionary_tables.h"

#include "grammar.h"

namespace kelva::lgproc {

namespace {

DictionaryTables MakeTables() {
    DictionaryTables t{};
    // The bound is inclusive because each array has one slot more than its count, slot 0 being
    // unused.
    for (int i = 0; i <= DictionaryTables::kSyllables; ++i)
        t.syllables[size_t(i)] = grammar::kSyllables[i];
    for (int i = 0; i <= DictionaryTables::kPosCodes; ++i)
        t.posCodes[size_t(i)] = grammar::kPosCodeList[i];
    for (int i = 0; i <= DictionaryTables::kAttributeSets; ++i)
        for (int k = 0; k < 5; ++k)
            t.attributeSets[size_t(i)][size_t(k)] = grammar::kAttributeSets[i][k];
    for (int i = 0; i <= DictionaryTables::kAccentPairs; ++i)
        for (int k = 0; k < 2; ++k)
            t.accentPairs[size_t(i)][size_t(k)] = grammar::kAccentPairs[i][k];
    for (int i = 0; i <= DictionaryTables::kExtras; ++i)
        for (int k = 0; k < 4; ++k) t.extras[size_t(i)][size_t(k)] = grammar::kAccentExtras[i][k];
    for (int i = 0; i < 6; ++i) t.shortPosCodes[size_t(i)] = grammar::kShortPosCodes[i];
    return t;
}

}  // namespace

const DictionaryTables& BuiltInTables() {
    // Built on the first call; the language makes this initialisation safe when several threads
    // arrive together.
    static const DictionaryTables tables = MakeTables();
    return tables;
}

int SyllableCode(const DictionaryTables& tables, std::string_view katakana) {
    // Starting at 1 leaves 0 free to mean "not found".
    for (int i = 1; i <= DictionaryTables::kSyllables; ++i)
        if (katakana == tables.syllables[size_t(i)]) return i;
    return 0;
}

}  // namespace kelva::lgproc
