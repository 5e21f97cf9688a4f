#include "units.h"

#include <cstring>

#include "char_class.h"

namespace kelva::hconv {

namespace {

bool IsNumeralJoin(uint8_t code) {
    return code == 10 || code == 'a';
}

bool IsKatakana(uint16_t code) {
    return code >= 0x8340 && code <= 0x8395;
}

bool KanjiOnly(const AnalysisInput& in, const MorphInfo& m) {
    for (size_t i = m.start; i < size_t(m.start) + m.length; ++i)
        if (!IsReadingKanji(in.CharAt(i))) return false;
    return true;
}

bool HoldsKanji(const AnalysisInput& in, const MorphInfo& m) {
    for (size_t i = m.start; i < size_t(m.start) + m.length; ++i)
        if (IsReadingKanji(in.CharAt(i))) return true;
    return false;
}

void AppendKana(uint8_t b, char* out, size_t& n) {
    out[n++] = char(b == 0x5B || b == 0x45 ? 0x81 : 0x82);  // ー ・
    out[n++] = char(b);
}

}  // namespace

bool IsReadingKanji(uint16_t c) {
    return (c >= 0x8157 && c <= 0x8159) || c == 0x8396 || (c >= 0x889F && c <= 0x9872) ||
           (c >= 0x989F && c <= 0xE9FC) || (c >= 0xEA40 && c <= 0xEAA4);
}

void UnitWalk::Reset(const Adapter& adapter, size_t candidateLimit) {
    adapter_ = &adapter;
    current_ = adapter.Head();
    candidateLimit_ = candidateLimit;
}

const char* UnitWalk::Store(const char* bytes, size_t size) {
    if (poolUsed_ + size + 1 > sizeof pool_) return nullptr;
    char* at = pool_ + poolUsed_;
    std::memcpy(at, bytes, size);
    at[size] = 0;
    poolUsed_ += size + 1;
    return at;
}

size_t UnitWalk::AddAlternatives(const MorphRecord& r) {
    const AnalysisInput& in = adapter_->Input();
    const MorphInfo& m = r.info;
    const size_t before = alternativeCount_;
    auto add = [&](const char* text, size_t size) {
        if (alternativeCount_ == kMaxAlternatives) return;
        if (const char* stored = Store(text, size))
            alternatives_[alternativeCount_++] = Alternative{stored, size};
    };
    const char* surface = reinterpret_cast<const char*>(in.text + 2 * m.start);
    if (!HoldsKanji(in, m)) {
        add(surface, 2 * size_t(m.length));
        return alternativeCount_ - before;
    }
    // Each reading item is one alternative; marks 7 and 8 begin the
    // reading of each surface character, and a katakana character then
    // stands for itself.
    ForEachItem(m.reading, m.readingLength, [&](uint8_t tag, const uint8_t* p, size_t size) {
        if (tag != kItemReading) return true;
        char text[kMaxCandidateBytes + 2];
        size_t n = 0;
        bool marked = false;
        for (size_t i = 0; i < size; ++i)
            if (p[i] == 7 || p[i] == 8) marked = true;
        size_t ch = 0;  // surface character of the current mark
        bool skipping = false;
        for (size_t i = 0; i < size && n + 2 <= kMaxCandidateBytes; ++i) {
            if (marked && (p[i] == 7 || p[i] == 8)) {
                if (i > 0) ++ch;
                skipping = false;
                if (ch < m.length && IsKatakana(in.CharAt(m.start + ch))) {
                    const uint16_t k = in.CharAt(m.start + ch);
                    text[n++] = char(k >> 8);
                    text[n++] = char(k & 0xFF);
                    skipping = true;
                }
                continue;
            }
            if (!skipping) AppendKana(p[i], text, n);
        }
        add(text, n);
        return true;
    });
    return alternativeCount_ - before;
}

bool UnitWalk::EndsAfter(const MorphRecord& mr, const MorphRecord& nr, int flags) const {
    const MorphInfo& m = mr.info;
    const MorphInfo& n = nr.info;
    if (flags == 3) return !((m.flags & kMorphUnknown) && (n.flags & kMorphUnknown));
    if (HasItem(m.reading, m.readingLength, kItemAttribute) ||
        HasItem(n.reading, n.readingLength, kItemAttribute))
        return true;
    if (flags != 1 && flags != 2) {
        return m.category == 12 || adapter_->SingleCharacterText() ||
               (m.category == 0x81 && n.category == 0x81) || (n.flags & kMorphWordStart);
    }
    const AnalysisInput& in = adapter_->Input();
    if (IsNumeralJoin(m.codes[2]) && IsNumeralJoin(n.codes[0])) return false;
    if (m.category == 0x81) return false;
    if (!IsPlainCategory(m.category) && !IsPlainCategory(n.category) && KanjiOnly(in, m) &&
        KanjiOnly(in, n))
        return false;
    if (m.codes[0] == 10 && m.codes[1] == 17 && m.codes[2] == 'a' && n.category == 0x84)
        return false;
    if (n.category == 0x82) return false;
    return true;
}

void UnitWalk::Enumerate(size_t slot, size_t length, Unit& unit) {
    if (unit.candidateCount >= candidateLimit_) return;
    if (slot == slotCount_) {
        for (size_t i = 0; i < unit.candidateCount; ++i)
            if (std::strcmp(unit.candidates[i], candidate_) == 0) return;
        if (const char* stored = Store(candidate_, length))
            unit.candidates[unit.candidateCount++] = stored;
        return;
    }
    for (size_t a = slotFirst_[slot]; a < slotFirst_[slot + 1]; ++a) {
        const Alternative& alt = alternatives_[a];
        if (length + alt.size > kMaxCandidateBytes) continue;  // too long: dropped
        std::memcpy(candidate_ + length, alt.text, alt.size);
        candidate_[length + alt.size] = 0;
        Enumerate(slot + 1, length + alt.size, unit);
        if (unit.candidateCount >= candidateLimit_) return;
    }
}

int UnitWalk::Next(Unit& unit, int flags) {
    if (!current_) return 255;
    unit = Unit{};
    poolUsed_ = 0;
    alternativeCount_ = 0;
    slotCount_ = 0;
    const MorphRecord* first = current_;
    const MorphRecord* m = current_;
    while (true) {
        slotFirst_[slotCount_] = alternativeCount_;
        AddAlternatives(*m);
        ++slotCount_;
        slotFirst_[slotCount_] = alternativeCount_;
        if (!m->next || EndsAfter(*m, *m->next, flags) || slotCount_ == kMaxSlots) break;
        m = m->next;
    }
    current_ = m->next;
    unit.start = first->info.start;
    unit.length = size_t(m->info.start) + m->info.length - first->info.start;
    unit.after9x = (first->info.flags & kMorphWordStart) && first->prev &&
                   IsParticleCategory(first->prev->info.category);
    candidate_[0] = 0;
    Enumerate(0, 0, unit);
    unit.category = first->info.category;
    if ((first->info.flags & kMorphUnknown) && unit.candidateCount == 0) {
        unit.codes[0] = unit.codes[1] = unit.codes[2] = 0xFF;
    } else {
        std::memcpy(unit.codes, first->info.codes, 3);
    }
    return 1;
}

}  // namespace kelva::hconv
