// The accessors on a chain of result records: the phrase walk, the
// phrase's highest grade, its surface and its roman letters, the roman
// letters of any kana text, one result string, and the option setters.
#include <cstring>

#include "engine.h"
#include "romaji.h"

namespace kelva::hconv {

namespace {

// Copies text with its end byte into the buffer: 0, or the size needed
// (the buffer then untouched).
int CopyOut(const std::string& text, char* buffer, int size) {
    // The end byte needs room too: 5 bytes of text with a size of 5 copy nothing and return 6. A
    // null buffer therefore asks for the size needed.
    if (!buffer || size <= 0 || text.size() >= size_t(size)) return int(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size() + 1);
    return 0;
}

// Only the first reading counts; a record without readings, such as a word within the caller's
// grade, gives its surface.
const char* TextOf(const HConvPhrase& r) {
    if (r.readingCount > 0 && r.readings[0]) return r.readings[0];
    return r.surface ? r.surface : "";
}

// The phrase's roman letters; false when a character has no spelling.
bool PhraseLetters(HConvPhrase* record, const uint8_t* options, std::string& out) {
    out.clear();
    // Matches the test in PhraseWalk that makes such a record a phrase of its own. Its letters are
    // empty, which counts as success.
    if (record->readingCount == 0 && options[7] == 1) return true;
    HConvPhrase* const end = PhraseWalk(record, options);
    RomeSpeller speller(options);
    const HConvPhrase* previous = nullptr;
    for (HConvPhrase* r = record; r && r != end; r = r->next) {
        if (previous) {
            if (previous->category == 0x81 && options[4] == 3)
                speller.Separator("-");
            else if (previous->category == 0x82 && options[5] == 3)
                speller.Separator("-");
            // PhraseContinues tests options[3] too: at 2 it splits such a pair unless one of its
            // earlier rules joined it, so the space appears only inside those joined pairs.
            if (!IsPlainCategory(previous->category) && !IsPlainCategory(r->category)) {
                if (options[3] == 2) speller.Separator(" ");
                if (options[3] == 3) speller.Separator("-");
            }
        }
        // The plain path leaves sourceOffset at 0. In marked text a fixed segment at the very
        // start has offset 0 but sourceOffset 2, after its mark and opening code, so it does not
        // count here.
        const bool beginsText = r->offset == 0 && r->sourceOffset == 0;
        const RomeRecordRules rules =
            RulesOfRecord(r->surface ? r->surface : "", r->category, beginsText, options);
        if (!speller.Spell(TextOf(*r), rules)) return false;
        previous = r;
    }
    out = speller.Finish();
    return true;
}

}  // namespace

// Callers hold convertMutex_. The error is set here, so they only return their own failure value.
ThreadArea* Engine::LockedArea() {
    ThreadArea* area = areas_.FindOrCreate();
    if (!area) SetError(HCONV_E_MEMORY);
    return area;
}

HConvPhrase* Engine::PhraseNext(HConvPhrase* record) {
    std::lock_guard lock(convertMutex_);
    ThreadArea* area = LockedArea();
    return area ? PhraseWalk(record, area->romeEnv) : nullptr;
}

// Gives 0 when no record carries a grade: fixed segments and words within the caller's grade leave
// it at 0.
int Engine::PhraseGradeMax(HConvPhrase* record) {
    std::lock_guard lock(convertMutex_);
    ThreadArea* area = LockedArea();
    if (!area || !record) return -1;
    int grade = 0;
    for (HConvPhrase* end = PhraseWalk(record, area->romeEnv); record != end; record = record->next)
        grade = std::max(grade, int(record->grade));
    return grade;
}

int Engine::PhraseHyouki(HConvPhrase* record, char* buffer, int size) {
    std::lock_guard lock(convertMutex_);
    ThreadArea* area = LockedArea();
    if (!area || !record) return -1;
    std::string text;
    // The end is found before record advances; it is null for the last phrase. An empty
    // conversion's head record has no surface, hence the test.
    for (HConvPhrase* end = PhraseWalk(record, area->romeEnv); record != end; record = record->next)
        if (record->surface) text += record->surface;
    return CopyOut(text, buffer, size);
}

int Engine::PhraseRome(HConvPhrase* record, char* buffer, int size) {
    std::lock_guard lock(convertMutex_);
    ThreadArea* area = LockedArea();
    if (!area || !record) return -1;
    std::string text;
    if (!PhraseLetters(record, area->romeEnv, text)) return -1;
    return CopyOut(text, buffer, size);
}

int Engine::GetRomeString(const char* kana, int capitals, char* buffer, int size) {
    std::lock_guard lock(convertMutex_);
    ThreadArea* area = LockedArea();
    if (!area || !kana) return -1;
    RomeRecordRules rules;
    if (capitals == 2) rules.capitals = area->romeEnv[2] == 2 ? 2 : 1;
    RomeSpeller speller(area->romeEnv);
    if (!speller.Spell(kana, rules)) return -1;
    return CopyOut(speller.Finish(), buffer, size);
}

int Engine::GetResultString(HConvPhrase* first, char* buffer, int size) {
    std::lock_guard lock(convertMutex_);
    ThreadArea* area = LockedArea();
    if (!area) return -1;
    std::string text;
    // lastFlags belongs to this thread's latest conversion, even a failed one, not to the chain
    // passed in.
    if (area->lastFlags == 3) {
        std::string phrase;
        for (HConvPhrase* r = first; r; r = PhraseWalk(r, area->romeEnv)) {
            if (!PhraseLetters(r, area->romeEnv, phrase)) return -1;
            // Each phrase gives at most 511 bytes and is followed by a space, the last one
            // included.
            text.append(phrase, 0, 511);
            text += ' ';
        }
    } else {
        for (HConvPhrase* r = first; r; r = r->next) text += TextOf(*r);
    }
    return CopyOut(text, buffer, size);
}

int Engine::SetRomeOptions(const uint8_t* bytes, size_t count) {
    std::lock_guard lock(convertMutex_);
    ThreadArea* area = LockedArea();
    if (!area) return 0;
    std::memset(area->romeEnv, 0, sizeof area->romeEnv);
    if (count == 8) {
        std::memcpy(area->romeEnv, bytes, 8);
    } else {
        // Any count but 8 reads four bytes, so the caller must supply them: 1, 2, 3, 2 becomes 1,
        // 2, 3, 2, 1, 1, 2, 0.
        const uint8_t options[8] = {bytes[0], bytes[1], bytes[2], bytes[3], 1, 1, bytes[1], 0};
        std::memcpy(area->romeEnv, options, 8);
    }
    return 1;
}

}  // namespace kelva::hconv
