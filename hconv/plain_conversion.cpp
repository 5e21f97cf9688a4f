// HConvConvert's plain path: the text cut to 254 bytes, made full-width,
// analysed, cut into words, and each word written as a record into the
// calling thread's result area with its readings when its hardest kanji
// is above the caller's grade.
#include <cstring>

#include "char_class.h"
#include "engine.h"
#include "platform/cp932.h"

namespace kelva::hconv {

namespace {

// Pool bytes kept back, per caller byte not yet converted, for the first
// readings of the words that follow.
constexpr size_t kPoolReservePerByte = 16;

bool AllFF(const HConvPhrase& r) {
    return r.codes[0] == 0xFF && r.codes[1] == 0xFF && r.codes[2] == 0xFF;
}

bool IsNumeralJoin(uint8_t code) {
    return code == 10 || code == 'a';
}

// Does the next record attach to the current one? Conjugation endings,
// auxiliaries and particles belong to the phrase of the word before them.
// A whole verb form carries the ending category but starts a phrase, as
// does an ending after a particle (する and くる have no stem: を|し|ない);
// after a symbol (a closing bracket) a particle starts one too.
bool Joins(const HConvPhrase& c, const HConvPhrase& n) {
    if (n.category == 0x88)
        return c.category != 12 && !IsParticleCategory(c.category) && !IsVerbStemClass(n.codes[0]);
    if (n.category == 0xC1 || IsParticleCategory(n.category)) return c.category != '?';
    return false;
}

// Joins n to the phrase ending in c?
bool PhraseContinues(const HConvPhrase& c, const HConvPhrase& n, const uint8_t* options) {
    if (AllFF(c)) return AllFF(n);
    if (IsNumeralJoin(c.codes[2]) && (IsNumeralJoin(n.codes[0]) || n.category == 0x84)) return true;
    if (c.category == 0x81) return options[4] != 2;
    if ((c.category == 12 || c.category == '>') && (n.category == 12 || n.category == '>'))
        return true;
    if (c.category != 12 && n.category == 0x82) return options[5] != 2;
    if (!IsPlainCategory(c.category) && !IsPlainCategory(n.category)) return options[3] != 2;
    return Joins(c, n);
}

}  // namespace

HConvPhrase* PhraseWalk(HConvPhrase* record, const uint8_t* options) {
    if (!record) return nullptr;
    if (record->readingCount == 0 && options[7] == 1) return record->next;
    HConvPhrase* c = record;
    while (c->next && PhraseContinues(*c, *c->next, options)) c = c->next;
    return c->next;
}

int Engine::Convert(char* text, int grade, int flags, HConvPhrase** first) {
    return ConvertCall(0, text, grade, flags, first);
}

int Engine::ConvertCall(int kind, char* text, int grade, int flags, HConvPhrase** first) {
    std::lock_guard lock(convertMutex_);
    DictionaryHold dictionaries(*this);
    if (!work_ || !text || !first) {
        SetError(HCONV_E_OTHER);
        return 0;
    }
    ThreadArea* area = areas_.FindOrCreate();
    if (!area) {
        SetError(HCONV_E_MEMORY);
        return 0;
    }
    int result = 0;
    if (kind == 1 && !(flags & 2)) {
        SetError(HCONV_E_NOT_MARKED);
    } else if (flags & 2) {
        result = ConvertMarked(*area, text, grade, flags, kind, first);
    } else if (std::strchr(text, '\xFF')) {
        SetError(HCONV_E_BYTE_FF);
    } else {
        result = ConvertPlain(*area, text, grade, flags, first);
    }
    area->lastKind = uint8_t(kind);
    area->lastGrade = grade;
    area->lastFlags = flags;
    return result;
}

int Engine::UnitLevel(const Unit& unit, int grade) const {
    int level = 0;
    for (size_t i = unit.start; i < unit.start + unit.length; ++i) {
        const uint16_t code = work_->normalised.map[i].wide;
        if (!IsGradedKanji(code)) continue;
        const int l = filter_.LevelAbove(code, grade);
        if (l > level) level = l;
    }
    return level;
}

bool Engine::Analyse(const char* text, size_t size) {
    Work& w = *work_;
    NormaliseWidth(text, size, w.normalised);
    if (w.normalised.chars == 0) return false;  // an empty text: no error
    if (!w.binding.started) {
        SetError(HCONV_E_ANALYSIS);
        return false;
    }
    if (unsigned code = w.adapter.Analyze(w.binding, w.normalised.text, w.normalised.chars)) {
        SetError(code == kAdapterMemory ? HCONV_E_MEMORY : HCONV_E_ANALYSIS);
        return false;
    }
    return true;
}

int Engine::ConvertPlain(ThreadArea& area, char* text, int grade, int flags, HConvPhrase** first) {
    size_t size = std::strlen(text);
    if (size > kMaxPlainBytes) {
        // Cut at a character boundary found from the start: a trail byte
        // can look like a lead byte.
        size = platform::TruncatedLength(std::string_view(text, size), kMaxPlainBytes);
        text[size] = 0;
    }
    Work& w = *work_;
    if (!Analyse(text, size)) return 0;

    uint8_t* const block = area.block.get();
    char* const pool = reinterpret_cast<char*>(block);
    size_t poolUsed = 0;
    uint8_t* const records = block + kTextPoolBytes;
    size_t recordsUsed = 0;
    auto* head = reinterpret_cast<HConvPhrase*>(records);
    std::memset(head, 0, kStandardRecordBytes);
    HConvPhrase* last = nullptr;
    const int effectiveGrade = grade == 8 ? kLevelUnlisted : grade;
    const size_t limit = env_[1] == 3 ? 1 : kMaxCandidates;
    w.units.Reset(w.adapter, limit, &w.binding);

    Unit unit;
    size_t mapped = 0, offset = 0;  // characters and caller bytes before the unit
    while (true) {
        const int got = w.units.Next(unit, flags);
        if (got == 255) break;
        if (got != 1) return 0;
        for (; mapped < unit.start; ++mapped) offset += w.normalised.map[mapped].sourceCount;
        size_t length = 0;
        for (size_t i = unit.start; i < unit.start + unit.length; ++i)
            length += w.normalised.map[i].sourceCount;

        const int level = UnitLevel(unit, grade);
        const bool needsReading = level > effectiveGrade;
        size_t n = needsReading ? unit.candidateCount : 0;
        // Candidates that do not fit the pool or the record area are
        // dropped. Second and later candidates leave room for the first
        // candidates of the words still to come.
        auto candidateBytes = [&](size_t count) {
            size_t total = 0;
            for (size_t i = 0; i < count; ++i) total += std::strlen(unit.candidates[i]) + 1;
            return total;
        };
        const size_t reserve = (size - offset - length) * kPoolReservePerByte;
        while (n > 1 && (recordsUsed + RecordBytes(n) > kRecordAreaBytes ||
                         poolUsed + length + 1 + candidateBytes(n) + reserve > kTextPoolBytes))
            --n;
        if (n == 1 && poolUsed + length + 1 + candidateBytes(1) > kTextPoolBytes) n = 0;
        if (recordsUsed + RecordBytes(n) > kRecordAreaBytes ||
            poolUsed + length + 1 > kTextPoolBytes)
            break;  // no room for another word: the chain ends here

        auto* r = reinterpret_cast<HConvPhrase*>(records + recordsUsed);
        std::memset(r, 0, RecordBytes(n));
        recordsUsed += RecordBytes(n);
        if (last) last->next = r;
        last = r;
        r->offset = unsigned(offset);
        r->length = unsigned(length);
        r->surface = pool + poolUsed;
        std::memcpy(pool + poolUsed, text + offset, length);
        pool[poolUsed + length] = 0;
        poolUsed += length + 1;
        if (needsReading) {
            r->grade = uint8_t(level);
            r->readingCount = unsigned(n);
            r->readingState = n == 0 ? 1 : 0;
            for (size_t i = 0; i < n; ++i) {
                const size_t bytes = std::strlen(unit.candidates[i]) + 1;
                r->readings[i] = pool + poolUsed;
                std::memcpy(pool + poolUsed, unit.candidates[i], bytes);
                poolUsed += bytes;
            }
        }
        r->after9x = unit.after9x ? 1 : 0;
        r->category = unit.category;
        std::memcpy(r->codes, unit.codes, 3);
    }
    *first = head;
    return 1;
}

}  // namespace kelva::hconv
