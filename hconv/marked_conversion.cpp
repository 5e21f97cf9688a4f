// The marked-text path of HConvConvert (flag 2) and HConvConvertEx: the
// fixed segments keep their own readings, shown above the reader's grade;
// the plain text around them is analysed and read as in the plain path.
#include <cstring>

#include "char_class.h"
#include "engine.h"
#include "marked_text.h"
#include "platform/cp932.h"

namespace kelva::hconv {

namespace {

// The analysis takes at most 255 characters; the normalisation reads at
// most 512 bytes. Longer plain texts are cut at a character boundary.
constexpr size_t kMarkedPlainChars = kMaxInputChars;
constexpr size_t kMarkedPlainBytes = 510;
// Pool bytes kept back, per plain byte not yet converted, for the first
// readings of the words that follow.
constexpr size_t kMarkedPoolReservePerByte = 16;

// Kanji for trimming: the reading rules' kanji and 〇.
bool IsTrimKanji(uint16_t c) {
    return IsReadingKanji(c) || c == 0x815A;
}
bool IsWideDigit(uint16_t c) {
    return c >= 0x824F && c <= 0x8258;
}

// The plain text's length cut to what one analysis takes.
size_t MarkedPlainLimit(std::string_view plain) {
    size_t bytes = 0, chars = 0;
    while (bytes < plain.size() && chars < kMarkedPlainChars) {
        const size_t step = platform::IsLeadByte(plain[bytes]) ? 2 : 1;
        if (bytes + step > plain.size() || bytes + step > kMarkedPlainBytes) break;
        bytes += step;
        ++chars;
    }
    return bytes;
}

// The first 256 bytes of an attribute record item in its parsed form:
// tag, 0, length, data.
bool CopyAttribute(const MorphInfo& m, uint8_t* out) {
    bool found = false;
    ForEachItem(m.reading, m.readingLength, [&](uint8_t tag, const uint8_t* data, size_t size) {
        if (tag != kItemAttribute) return true;
        std::memset(out, 0, kAttributeBytes);
        out[0] = tag;
        out[2] = uint8_t(size);
        std::memcpy(out + 3, data, std::min(size, kAttributeBytes - 3));
        found = true;
        return false;
    });
    return found;
}

bool HasAttribute(const Unit& unit) {
    return unit.firstMorph &&
           HasItem(unit.firstMorph->reading, unit.firstMorph->readingLength, kItemAttribute);
}

// Writes records into the thread's area; a record that does not fit ends
// the chain, extra candidates that do not fit are dropped.
class ChainWriter {
  public:
    explicit ChainWriter(uint8_t* block)
        : pool_(reinterpret_cast<char*>(block)),
          records_(block + kTextPoolBytes),
          attributes_(block + kTextPoolBytes + kRecordAreaBytes) {}

    bool Full() const { return full_; }
    HConvPhrase* Head() const { return head_; }

    // A record with surface bytes and up to n readings; null when full.
    // Readings after the first leave reserve pool bytes for the words
    // still to come.
    HConvPhrase* Add(std::string_view surface, const std::string_view* readings, size_t n,
                     size_t reserve = 0) {
        if (full_) return nullptr;
        auto bytesFor = [&](size_t count) {
            size_t total = surface.size() + 1;
            for (size_t i = 0; i < count; ++i) total += readings[i].size() + 1;
            return total;
        };
        while (n > 1 && (recordsUsed_ + RecordBytes(n) > kRecordAreaBytes ||
                         poolUsed_ + bytesFor(n) + reserve > kTextPoolBytes))
            --n;
        if (n == 1 && poolUsed_ + bytesFor(1) > kTextPoolBytes) n = 0;
        if (recordsUsed_ + RecordBytes(n) > kRecordAreaBytes ||
            poolUsed_ + bytesFor(0) > kTextPoolBytes) {
            full_ = true;
            return nullptr;
        }
        auto* r = reinterpret_cast<HConvPhrase*>(records_ + recordsUsed_);
        std::memset(r, 0, RecordBytes(n));
        recordsUsed_ += RecordBytes(n);
        if (last_) last_->next = r;
        if (!head_) head_ = r;
        last_ = r;
        r->surface = Store(surface);
        r->readingCount = unsigned(n);
        for (size_t i = 0; i < n; ++i) r->readings[i] = Store(readings[i]);
        return r;
    }

    void* Attribute(const MorphInfo& m) {
        if (attributesUsed_ + kAttributeBytes > kAttributePoolBytes) return nullptr;
        uint8_t* out = attributes_ + attributesUsed_;
        if (!CopyAttribute(m, out)) return nullptr;
        attributesUsed_ += kAttributeBytes;
        return out;
    }

  private:
    char* Store(std::string_view text) {
        char* p = pool_ + poolUsed_;
        std::memcpy(p, text.data(), text.size());
        p[text.size()] = 0;
        poolUsed_ += text.size() + 1;
        return p;
    }

    char* pool_;
    uint8_t* records_;
    uint8_t* attributes_;
    size_t poolUsed_ = 0, recordsUsed_ = 0, attributesUsed_ = 0;
    HConvPhrase* head_ = nullptr;
    HConvPhrase* last_ = nullptr;
    bool full_ = false;
};

}  // namespace

int Engine::ConvertEx(const char* marked, int grade, int flags, HConvPhrase** first) {
    // The marked path never writes into its text.
    return ConvertCall(1, const_cast<char*>(marked), grade, flags, first);
}

int Engine::ConvertMarked(ThreadArea& area, const char* marked, int grade, int flags, int kind,
                          HConvPhrase** first) {
    grade &= ~0x10;
    const int mode = (flags == 3 || flags == 66) ? 1 : flags == 130 ? 0 : 2;
    const int unitFlags = mode == 1 ? 3 : 2;
    *first = nullptr;

    MarkedText text;
    if (!ParseMarkedText(marked, text)) {
        SetError(HCONV_E_MARKED);
        return 0;
    }
    text.CutPlain(MarkedPlainLimit(text.plain));
    const std::string& plain = text.plain;

    Work& w = *work_;
    if (!Analyse(plain.data(), plain.size())) return 0;

    ChainWriter out(area.block.get());
    const int effectiveGrade = grade == 8 ? kLevelUnlisted : grade;
    w.units.Reset(w.adapter, env_[1] == 3 ? 1 : kMaxCandidates, &w.binding);

    Unit unit;
    size_t uStart = 0, uLength = 0;  // the unit's bytes in the plain text
    bool afterParticle = false;

    // Fills what every kind shares.
    auto finish = [&](HConvPhrase* r, size_t offset, size_t length, size_t unitOffset) {
        r->offset = unsigned(offset);
        r->length = unsigned(length);
        r->sourceOffset = unsigned(text.MarkedPosition(offset));
        r->unitOffset = unsigned(unitOffset);
        r->unitSourceOffset = unsigned(text.MarkedPosition(unitOffset));
        r->category = unit.category;
        std::memcpy(r->codes, unit.codes, 3);
        r->after9x = unit.after9x ? 1 : 0;
        if (kind == 1 && unit.firstMorph) r->attribute = out.Attribute(*unit.firstMorph);
    };
    // The unit offset of records other than read records.
    auto otherUnitOffset = [&](size_t offset) -> size_t {
        return mode == 1 || (afterParticle && mode == 0) ? offset : 0;
    };
    auto piece = [&](size_t from, size_t to) {
        if (from >= to) return;
        if (HConvPhrase* r = out.Add(std::string_view(plain).substr(from, to - from), nullptr, 0)) {
            finish(r, from, to - from, otherUnitOffset(from));
            r->readingState = 2;
        }
    };
    auto fixed = [&](const MarkedRun& run) {
        std::string_view readings[kMaxCandidates];
        size_t n = 0;
        for (const Annotation& a : run.annotations)
            if (a.level > grade && n < std::size(readings)) readings[n++] = a.text;
        const size_t length = std::min(run.length, plain.size() - run.plainPosition);
        if (HConvPhrase* r =
                out.Add(std::string_view(plain).substr(run.plainPosition, length), readings, n)) {
            finish(r, run.plainPosition, length, otherUnitOffset(run.plainPosition));
            if (r->readingCount == 0) r->readingState = 2;
        }
    };

    size_t carry = 0;
    // The fixed segments over the unit; true when they handled it.
    auto applyFixed = [&]() -> bool {
        const size_t uEnd = uStart + uLength;
        if (carry >= uLength && carry > 0) {
            carry -= uLength;
            return true;
        }
        const MarkedRun* begins = nullptr;
        for (const MarkedRun& r : text.runs)
            if (r.fixed && r.plainPosition >= uStart + carry && r.plainPosition < uEnd) {
                begins = &r;
                break;
            }
        if (carry == 0 && !begins) return false;
        size_t position = uStart + carry;
        carry = 0;
        for (const MarkedRun& r : text.runs) {
            if (!r.fixed || r.plainPosition < position || r.plainPosition >= uEnd) continue;
            piece(position, r.plainPosition);
            fixed(r);
            position = r.plainPosition + r.length;
        }
        if (position > uEnd)
            carry = position - uEnd;
        else
            piece(position, uEnd);
        return true;
    };

    while (!out.Full()) {
        const int got = w.units.Next(unit, unitFlags);
        if (got == 255) break;
        if (got != 1) return 0;
        uStart = 0;
        for (size_t i = 0; i < unit.start; ++i) uStart += w.normalised.map[i].sourceCount;
        uLength = 0;
        for (size_t i = unit.start; i < unit.start + unit.length; ++i)
            uLength += w.normalised.map[i].sourceCount;
        afterParticle = unit.after9x;

        if (applyFixed()) continue;

        const int level = UnitLevel(unit, grade);
        if (level > effectiveGrade) {
            // Trim the kana around the kanji (modes 0 and 2).
            size_t lead = 0, trail = 0, leadBytes = 0, trailBytes = 0;
            if (mode != 1) {
                const size_t end = unit.start + unit.length;
                size_t i = unit.start;
                while (i < end && !IsTrimKanji(w.normalised.map[i].wide) &&
                       !IsWideDigit(w.normalised.map[i].wide))
                    leadBytes += w.normalised.map[i++].sourceCount, ++lead;
                size_t j = end;
                while (j > i && !IsTrimKanji(w.normalised.map[j - 1].wide))
                    trailBytes += w.normalised.map[--j].sourceCount, ++trail;
                // A graded code outside the trimming kanji (an unassigned
                // row): nothing would be left, so the word stays whole.
                if (i == end) lead = trail = leadBytes = trailBytes = 0;
            }
            std::string_view readings[kMaxCandidates];
            size_t n = 0;
            for (size_t c = 0; c < unit.candidateCount; ++c) {
                std::string_view reading = unit.candidates[c];
                if (reading.size() <= 2 * (lead + trail)) continue;
                readings[n++] = reading.substr(2 * lead, reading.size() - 2 * (lead + trail));
            }
            const size_t offset = uStart + leadBytes;
            const size_t length = uLength - leadBytes - trailBytes;
            const size_t reserve = (plain.size() - uStart - uLength) * kMarkedPoolReservePerByte;
            if (HConvPhrase* r =
                    out.Add(std::string_view(plain).substr(offset, length), readings, n, reserve)) {
                // The unit offset stays at the whole word, before the kana
                // were cut, so that callers can mark where the word begins.
                finish(r, offset, length, uStart);
                r->grade = uint8_t(level);
                if (r->readingCount == 0) r->readingState = 1;
            }
            continue;
        }
        const bool wanted = mode == 1 || (mode == 0 && (unit.after9x || HasAttribute(unit)));
        if (wanted) {
            if (HConvPhrase* r =
                    out.Add(std::string_view(plain).substr(uStart, uLength), nullptr, 0))
                finish(r, uStart, uLength, otherUnitOffset(uStart));
        }
    }
    *first = out.Head();
    return 1;
}

}  // namespace kelva::hconv
