/*
 * Walks the analysed morph chain and turns it, one unit at a time, into Shift-JIS reading
 * candidates. Reset must come first: it binds the adapter and splits kanji numerals in the chain,
 * after which Next is called until it returns 255. For each unit Next has AddSlot collect
 * alternatives, asks EndsAfter whether to cut, then lets Enumerate combine the slots. Place names
 * and number rules are tried before context rules, and the morph's own readings come last. A unit
 * left without candidates goes through the analyser's lattice. The texts sit in pool_, which is
 * emptied for each new unit, so a unit's candidates must be used before the next call.
 */
#include "units.h"

#include <cstdint>
#include <cstring>

#include "char_class.h"
#include "reading_lattice.h"
#include "reading_rules.h"

namespace kelva::hconv {

namespace {

// Tested on one morph's third code and the next morph's first code, so EndsAfter can keep
// neighbouring numerals together.
bool IsNumeralJoin(uint8_t code) {
    return code == 10 || code == 'a';
}

// The range stops before ヶ (0x8396), which IsReadingKanji counts as kanji, so ヶ keeps the reading
// the dictionary gives it.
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

// Readings hold one byte per kana, and the lead byte is put back here: 0xA0 becomes 0x82 0xA0, あ.
// The two exceptions cannot clash with hiragana, whose second bytes start at 0x9F.
void AppendKana(uint8_t b, char* out, size_t& n) {
    out[n++] = char(b == 0x5B || b == 0x45 ? 0x81 : 0x82);  // ー ・
    out[n++] = char(b);
}

}  // namespace

// Besides the two kanji levels this takes 仝, 々, 〆 and ヶ. 〇 (0x815A) is outside, so a numeral
// containing it is not split by SplitNumerals.
bool IsReadingKanji(uint16_t c) {
    return (c >= 0x8157 && c <= 0x8159) || c == 0x8396 || (c >= 0x889F && c <= 0x9872) ||
           (c >= 0x989F && c <= 0xE9FC) || (c >= 0xEA40 && c <= 0xEAA4);
}

// The adapter and analyser are kept by pointer and must outlive the walk. candidateLimit must not
// exceed kMaxCandidates, the size of Unit::candidates. SplitNumerals runs last because it reads
// adapter_ and current_.
void UnitWalk::Reset(const Adapter& adapter, size_t candidateLimit, AnalyzerBinding* analyser) {
    adapter_ = &adapter;
    analyser_ = analyser;
    current_ = adapter.Head();
    candidateLimit_ = candidateLimit;
    SplitNumerals();
}

// Copies the bytes and adds a terminator, so size 4 uses 5 bytes of the pool. Null means the pool
// is full, and callers then drop that text and carry on.
const char* UnitWalk::Store(const char* bytes, size_t size) {
    if (poolUsed_ + size + 1 > sizeof pool_) return nullptr;
    char* at = pool_ + poolUsed_;
    std::memcpy(at, bytes, size);
    at[size] = 0;
    poolUsed_ += size + 1;
    return at;
}

// The text is copied, so callers may pass scratch buffers they reuse at once. Once the table or
// the pool is full, further alternatives are dropped silently.
void UnitWalk::Add(std::string_view text) {
    if (alternativeCount_ == kMaxAlternatives) return;
    if (const char* stored = Store(text.data(), text.size()))
        alternatives_[alternativeCount_++] = Alternative{stored, text.size()};
}

// A view into the input itself, two bytes per character and not terminated. It compares correctly
// with the literals here only while they are compiled in the same encoding as the input.
std::string_view UnitWalk::Surface(const MorphInfo& m) const {
    const AnalysisInput& in = adapter_->Input();
    return std::string_view(reinterpret_cast<const char*>(in.text + 2 * m.start),
                            2 * size_t(m.length));
}

void UnitWalk::AddReadings(const MorphRecord& r) {
    const AnalysisInput& in = adapter_->Input();
    const MorphInfo& m = r.info;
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
        // Stops while a whole two-byte kana still fits, so a longer reading is cut at 260
        // characters and never in the middle of one.
        for (size_t i = 0; i < size && n + 2 <= kMaxCandidateBytes; ++i) {
            if (marked && (p[i] == 7 || p[i] == 8)) {
                // A mark at index 0 opens character 0, so only later marks advance. With marks at
                // 0 and 3, bytes 1 and 2 belong to character 0 and those from 4 on to character 1.
                if (i > 0) ++ch;
                skipping = false;
                if (ch < m.length && IsKatakana(in.CharAt(m.start + ch))) {
                    const uint16_t k = in.CharAt(m.start + ch);
                    text[n++] = char(k >> 8);
                    text[n++] = char(k & 0xFF);
                    // The katakana has been copied from the surface, so its reading bytes are
                    // passed over until the next mark.
                    skipping = true;
                }
                continue;
            }
            if (!skipping) AppendKana(p[i], text, n);
        }
        Add(std::string_view(text, n));
        return true;
    });
}

namespace {

constexpr uint8_t kCounterCategory = 0x84;
constexpr uint8_t kPlaceCodes[3] = {7, 12, '\\'};

bool HasCodes(const MorphInfo& m, const uint8_t (&codes)[3]) {
    return std::memcmp(m.codes, codes, 3) == 0;
}

// The middle code is left out of the test, so this accepts more morphs than SplitNumerals, which
// also wants 17 there.
bool IsNumeralMorph(const MorphInfo& m) {
    return m.codes[0] == 10 && m.codes[2] == 'a';
}

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The class bits a numeral brings to a counter of the class table.
int NumeralBits(int value) {
    // A counter's class is a mask of these bits. With a mask of 5, the values 1, 8 and 10 take the
    // joining form while 6 and 100 keep the plain reading; a value that yields 0 never joins.
    switch (value) {
        case 1:
        case 10:
            return 1;
        case 6:
        case 100:
            return 2;
        case 8:
            return 4;
        default:
            return 0;
    }
}

// The form of a counter after a numeral of the given value.
const char* CounterSound(const SoundChange& c, int value) {
    // Missing forms fall back to the next one, ending at plain. For a counter with all three
    // forms, 3 takes voiced, 1 takes halfVoiced and 5 takes plain.
    switch (value) {
        case 3:
        case 98:
        case 99:
        case 1000:
            return c.voiced ? c.voiced : c.halfVoiced ? c.halfVoiced : c.plain;
        case 4: {
            const std::string_view counter = c.counter;
            // Four is the narrow case: only 敗 and counters beginning with 分 take the half-voiced
            // form. The length 2 covers the single character 分 in Shift-JIS.
            const bool minutes = counter.substr(0, 2) == std::string_view("分", 2);
            return (minutes || counter == "敗") && c.halfVoiced ? c.halfVoiced : c.plain;
        }
        case 1:
        case 6:
        case 8:
        case 10:
        case 100:
            return c.halfVoiced ? c.halfVoiced : c.plain;
        default:
            return c.plain;
    }
}

// Where word occurs in the text from character from on, in characters.
size_t FindText(const AnalysisInput& in, size_t from, std::string_view word) {
    const std::string_view text(reinterpret_cast<const char*>(in.text), 2 * in.chars);
    // Steps by two bytes to stay on character boundaries; a single-byte step could match the
    // second half of one character with the first half of the next.
    for (size_t at = 2 * from; at + word.size() <= text.size(); at += 2)
        if (text.substr(at, word.size()) == word) return at / 2;
    return SIZE_MAX;
}

}  // namespace

// Cuts a kanji numeral into one-character morphs so that NumberRule can read each with its
// neighbour. The first character stays in the original record and the rest are linked in from
// pieces_, so the adapter's chain itself changes and then points into this object.
void UnitWalk::SplitNumerals() {
    pieceCount_ = 0;
    const AnalysisInput& in = adapter_->Input();
    for (MorphRecord* r = current_; r; r = r->next) {
        MorphInfo& m = r->info;
        if (m.length < 2 || m.codes[0] != 10 || m.codes[1] != 17 || m.codes[2] != 'a') continue;
        uint16_t chars[kMaxInputChars];
        bool kanji = true;
        for (size_t i = 0; i < m.length; ++i) {
            chars[i] = in.CharAt(m.start + i);
            const NumeralClass c = ClassifyNumeral(chars[i]);
            kanji = kanji && c.kind != NumeralClass::kNone && IsReadingKanji(chars[i]);
        }
        if (!kanji || !NumeralSplits(chars, m.length)) continue;
        MorphRecord* before = r;
        for (size_t i = 1; i < m.length && pieceCount_ < kMaxInputChars; ++i) {
            MorphRecord& p = pieces_[pieceCount_++];
            // pieces_ is reused by each analysis, so the record is cleared before it is filled.
            p = MorphRecord{};
            p.info.start = uint8_t(m.start + i);
            p.info.length = 1;
            p.info.codes[0] = 10;
            p.info.codes[1] = 17;
            p.info.codes[2] = 'a';
            const NumeralClass c = ClassifyNumeral(chars[i]);
            // Decides whether a piece acts as a counter for the one before it. A big unit always
            // does; a position of value 2 or more does unless it follows a position of value 1 or
            // 2.
            const bool hundreds = c.kind == NumeralClass::kPosition && c.value >= 2;
            const bool afterTensOrHundreds =
                ClassifyNumeral(chars[i - 1]).kind == NumeralClass::kPosition &&
                ClassifyNumeral(chars[i - 1]).value <= 2;
            p.info.category = c.kind == NumeralClass::kBig || (hundreds && !afterTensOrHundreds)
                                  ? kCounterCategory
                                  : 10;
            p.next = before->next;
            p.prev = before;
            if (before->next) before->next->prev = &p;
            before->next = &p;
            before = &p;
        }
        // Must follow the loop, which still needs the full length. The stored reading belonged to
        // the whole number, so it is discarded.
        m.length = 1;
        m.readingLength = 0;
        // Continues after the last inserted piece.
        r = before;
    }
}

// Returns null before adding anything when the rule does not apply, so AddSlot can go on to other
// rules. Otherwise it returns the last morph the added text covers: the counter if its sound is
// included, or r itself if the counter still needs its own slot.
MorphRecord* UnitWalk::NumberRule(MorphRecord& r) {
    const MorphInfo& m = r.info;
    const AnalysisInput& in = adapter_->Input();
    const std::string_view text = Surface(m);
    const bool what = text == "何";
    if (!IsNumeralMorph(m) && !what) return nullptr;

    // The numeral as digits and its row: value, reading, joining form and
    // native prefix.
    NumeralRow row{};
    const NumeralRow* found = m.length == 1 ? FindNumeralRow(text) : nullptr;
    bool counters = true;
    int wholeValue = 0;  // the value when it is one digit or ten
    if (found) {
        row = *found;
        // Larger values become 0, so the whole-word and native readings below are reached only by
        // small numbers.
        wholeValue = row.value <= 10 ? row.value : 0;
        if (text == "百" && r.prev && IsNumeralMorph(r.prev->info) && r.prev->info.length == 1) {
            // 百 after its own digit: 六百 ろっぴゃく, 三百 さんびゃく.
            const NumeralRow* before = FindNumeralRow(Surface(r.prev->info));
            const int v = before ? before->value : 0;
            // The digit before 百 decides its sound: 6 gives ぴゃく, or ぴゃっ when a counter joins on,
            // and 3 gives びゃく or びゃっ.
            if (v == 1 || v == 6 || v == 8) {
                row.reading = row.prefix = "ぴゃく";
                row.joining = "ぴゃっ";
            } else if (v == 3 || v == 99) {
                row.reading = row.prefix = "びゃく";
                row.joining = "びゃっ";
            }
        }
    } else {
        uint16_t chars[kMaxInputChars];
        for (size_t i = 0; i < m.length; ++i) chars[i] = in.CharAt(m.start + i);
        if (!NumeralDigits(chars, m.length, scratch_)) return nullptr;
        const std::string_view digits = scratch_;
        // From here the end of the digit string picks the value that governs the counter. The
        // longest run of zeros is tested first, since ２０００ also ends in ００ and ０; it gives 1000,
        // ３００ gives 100 and １５ gives 5.
        if (digits == "０") {  // 〇 alone counts nothing
            row.value = 0;
            counters = false;
        } else if (EndsWith(digits, "０００") || EndsWith(digits, "まん")) {
            row.value = 1000;
        } else if (EndsWith(digits, "００")) {
            row.value = 100;
        } else if (EndsWith(digits, "０")) {
            row.value = 10;
        } else if (const NumeralRow* last = FindNumeralRow(digits.substr(digits.size() - 2))) {
            row.value = last->value;
            // A longer number ending in 2, such as １２, gets its plain reading, and the counter is
            // read from its own morph.
            if (m.length > 1 && (row.value == 2 || row.value == 0)) counters = false;
        } else {
            counters = false;  // ends in a big unit: 一億, 三兆
        }
        // These point into scratch_, which must stay unchanged until the reading has been added.
        row.reading = row.joining = row.prefix = scratch_.c_str();
        if (digits == "１０") wholeValue = 10;
        if (digits == "２０") wholeValue = 20;                            // 二十日 はつか
        if (m.length == 1 && digits.size() == 2) wholeValue = row.value;  // 壱つ
    }

    // 六百本: the digit stays alone, and 百 reads with the counter.
    MorphRecord* n = r.next;
    // 百 may itself be marked as a counter, and without this test the digit would be read together
    // with it instead of with its own reading.
    if (n && Surface(n->info) == "百" && n->next && n->next->info.category == kCounterCategory)
        counters = false;

    // A second buffer is needed because row.reading may point into scratch_.
    std::string& out = candidateScratch_;
    if (counters && n && n->info.category == kCounterCategory) {
        const std::string_view counter = Surface(n->info);
        const int v = row.value;
        // The counter changes sound, so both morphs share one alternative and n is returned. With
        // value 100 and a half-voiced form ぽん, ぴゃっ becomes ぴゃっぽん.
        if (const SoundChange* change = FindSoundChange(counter)) {
            // These pairs do not contract: 六千 is ろくせん, not ろっせん.
            const bool keepsReading = counter == "万" || counter == "億" ||
                                      (v == 6 && (counter == "千" || counter == "兆"));
            out = keepsReading ? row.reading : row.joining;
            out += CounterSound(*change, v);
            Add(out);
            return n;
        }
        // Only the numeral's ending depends on this counter, so r is returned and the counter
        // fills the next slot.
        if (const int bits = CounterClass(counter); bits >= 0) {
            Add((NumeralBits(v) & bits) ? row.joining : row.reading);
            return &r;
        }
        if (const int bits = NativeCounterClass(counter); bits >= 0) {
            // Six and ten have their own bits here, unlike in NumeralBits, and 1 and 2 bypass them
            // for the native prefix. Because wholeValue is tested, the prefix is used for a lone 一
            // but not for a number that merely ends in 1.
            const int own = v == 6 ? 2 : v == 10 ? 1 : 0;
            if (wholeValue == 1 || wholeValue == 2)
                Add(row.prefix);
            else
                Add((own & bits) ? row.joining : row.reading);
            return &r;
        }
        // The reading covers numeral and counter as one word, so n is returned and the counter is
        // not read again.
        if (const char* whole = WholeWordReading(wholeValue, counter)) {
            Add(whole);
            return n;
        }
    }
    if (what && n &&
        (IsParticleCategory(n->info.category) || n->info.category == '>' ||
         n->info.category == '?')) {
        Add("なに");
        return &r;
    }
    Add(row.reading);
    return &r;
}

// Readings that depend on the words around m; true when one applied.
bool UnitWalk::ContextRule(const MorphRecord& r) {
    const MorphInfo& m = r.info;
    const AnalysisInput& in = adapter_->Input();
    const std::string_view text = Surface(m);
    const MorphRecord* n = r.next;
    auto startsWord = [](const MorphRecord* p) { return p->info.flags & kMorphWordStart; };
    // Looks back over the words before m for one of these texts.
    auto wordBefore = [&](std::string_view a, std::string_view b) {
        // Each morph is compared before its flag is checked, so the first one that does not start
        // a word is still compared, and the search ends there.
        for (const MorphRecord* p = r.prev; p; p = p->prev) {
            const std::string_view t = Surface(p->info);
            if (t == a || t == b) return true;
            if (!startsWord(p)) return false;
        }
        return false;
    };

    if (text == "行" && n && Surface(n->info).substr(0, 2) == "っ") {
        // 調査を行った: おこなった, not いった.
        const MorphRecord* w = r.prev;
        while (w && !startsWord(w)) w = w->prev;
        // In 調査を行った, w goes back to 調査 and after is を. If 行 directly follows w, after is r itself
        // and the rule does not apply.
        const MorphRecord* after = w ? w->next : nullptr;
        if (after && after != &r && Surface(after->info) == "を" &&
            (w->info.codes[2] == 'S' || w->info.category == 'D')) {
            Add("おこな");
            return true;
        }
    }
    if ((text == "町" || text == "村") && r.prev && r.prev->info.category <= 12) {
        for (const MorphRecord* p = r.prev; p; p = p->prev) {
            if (!HasCodes(p->info, kPlaceCodes)) continue;
            std::string name(Surface(p->info));
            // The prefecture is looked up by its full name, so 埼玉 followed by a separate 県 is
            // tried as 埼玉県. A place with no known type is skipped and the search goes further
            // back.
            if (p->next && p->next != &r) {
                const std::string_view suffix = Surface(p->next->info);
                if (suffix == "県" || suffix == "府" || suffix == "都") name += suffix;
            }
            const int type = PrefectureType(name);
            if (type < 0) continue;
            const bool town = text == "町";
            // Both readings are added and their order is kept by Enumerate, so the region only
            // decides which comes first. Type 0 puts まち before ちょう, and type 1 puts そん before むら.
            const char* first =
                town ? (type == 0 ? "まち" : "ちょう") : (type == 1 ? "そん" : "むら");
            const char* second =
                town ? (type == 0 ? "ちょう" : "まち") : (type == 1 ? "むら" : "そん");
            Add(first);
            Add(second);
            return true;
        }
    }
    if (text == "字" && wordBefore("大字", "大字")) {
        Add("あざ");
        return true;
    }
    if (text == "行" && m.codes[0] == 30 && m.codes[1] == 1 && m.codes[2] == 'Q') {
        const bool vehicle = wordBefore("バス", "電車") ||
                             (n && n->info.category == 1 &&
                              (Surface(n->info) == "バス" || Surface(n->info) == "電車"));
        if (vehicle) {
            Add("ゆき");
            return true;
        }
    }
    if (m.length == 1 && r.prev && n && Surface(r.prev->info) == "（" && Surface(n->info) == "）") {
        if (const char* day = WeekdayReading(text)) {
            Add(day);
            return true;
        }
    }
    if (text == "人目") {
        // Each search stops at the first listed word that occurs anywhere from 人目 onward, which
        // need not be the earliest in the text. にんめ needs a visitor word and no eyes word before
        // it; otherwise the dictionary readings are used.
        size_t visitors = SIZE_MAX, eyes = SIZE_MAX;
        for (const char* w : kVisitorWords)
            if ((visitors = FindText(in, m.start, w)) != SIZE_MAX) break;
        for (const char* w : kEyesWords)
            if ((eyes = FindText(in, m.start, w)) != SIZE_MAX) break;
        if (visitors != SIZE_MAX && (eyes == SIZE_MAX || eyes > visitors)) {
            Add("にんめ");
            return true;
        }
    }
    return false;
}

// Fills one slot and returns the last morph it covers, from which Next continues. A morph with an
// attribute item skips the place and number rules.
MorphRecord* UnitWalk::AddSlot(MorphRecord& r) {
    const MorphInfo& m = r.info;
    const AnalysisInput& in = adapter_->Input();
    if (!HasItem(m.reading, m.readingLength, kItemAttribute)) {
        MorphRecord* n = r.next;
        // Tried before NumberRule, which would otherwise read the pair as a number with its
        // counter.
        if (m.length == 1 && m.category == 6 && n && n->info.length == 1 &&
            n->info.category == kCounterCategory) {
            std::string two(Surface(m));
            two += Surface(n->info);
            if (const char* place = NumeralPlaceName(two)) {
                Add(place);
                return n;
            }
        }
        if (m.category == 1) {
            if (const char* place = WholePlaceName(Surface(m))) {
                // The new category and codes describe the whole unit, so only its first morph may
                // set them. This relies on Next leaving current_ at that morph until every slot is
                // filled.
                if (&r == current_) {
                    recoded_ = true;
                    recodedCategory_ = 2;
                    std::memcpy(recodedCodes_, kPlaceCodes, 3);
                }
                Add(place);
                return &r;
            }
        }
        if (MorphRecord* last = NumberRule(r)) return last;
    }
    // Text without kanji is its own reading, including kana and symbols.
    if (!HoldsKanji(in, m)) {
        Add(Surface(m));
        return &r;
    }
    if (!ContextRule(r)) AddReadings(r);
    return &r;
}

// Called with the last morph of a slot and the one after it. Mode 3 cuts everywhere except between
// two unknown morphs; modes 1 and 2 build longer units by keeping numerals, counters and kanji
// runs together; other values mainly follow the word-start flag.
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
    // Two neighbouring all-kanji morphs stay in one unit unless either has a plain category.
    if (!IsPlainCategory(m.category) && !IsPlainCategory(n.category) && KanjiOnly(in, m) &&
        KanjiOnly(in, n))
        return false;
    if (m.codes[0] == 10 && m.codes[1] == 17 && m.codes[2] == 'a' && n.category == 0x84)
        return false;
    if (n.category == 0x82) return false;
    return true;
}

// Goes depth first, using candidate_ as a shared prefix, so the last slot varies fastest: slots
// {a, b} and {c, d} give ac, ad, bc, bd. A slot without alternatives therefore leaves the unit
// with no candidates at all.
void UnitWalk::Enumerate(size_t slot, size_t length, Unit& unit) {
    if (unit.candidateCount >= candidateLimit_) return;
    if (slot == slotCount_) {
        // Different combinations can spell the same reading, and only the first is kept.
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
        // Ends the text at the current length, since a longer alternative tried earlier may have
        // left bytes behind it.
        candidate_[length + alt.size] = 0;
        Enumerate(slot + 1, length + alt.size, unit);
        if (unit.candidateCount >= candidateLimit_) return;
    }
}

// Does nothing without a started analyser that has both lattice calls. The unit's text is copied
// first because the call takes a terminated string.
void UnitWalk::ReadThroughLattice(Unit& unit, uint8_t firstCode) {
    AnalyzerBinding* b = analyser_;
    if (!b || !b->started || !b->getYlat || !b->destroyYlat || unit.length == 0) return;
    char text[2 * kMaxInputChars + 1];
    std::memcpy(text, adapter_->Input().text + 2 * unit.start, 2 * unit.length);
    text[2 * unit.length] = 0;
    ylat* lattice = nullptr;
    // A failed lattice leaves the word without readings; the text is still
    // converted.
    if (b->getYlat(b->session, text, &lattice) != 0 || !lattice) return;

    class Sink final : public ReadingSink {
      public:
        Sink(UnitWalk& walk, Unit& unit) : walk_(walk), unit_(unit) {}
        bool Has(const char* reading) const override {
            for (size_t i = 0; i < unit_.candidateCount; ++i)
                if (std::strcmp(unit_.candidates[i], reading) == 0) return true;
            return false;
        }
        // Returns false once the limit is reached. If the pool is full the reading is dropped, but
        // the result still depends only on the count.
        bool Add(const char* reading, size_t size) override {
            if (unit_.candidateCount >= walk_.candidateLimit_) return false;
            if (const char* stored = walk_.Store(reading, size))
                unit_.candidates[unit_.candidateCount++] = stored;
            return unit_.candidateCount < walk_.candidateLimit_;
        }
        size_t Count() const override { return unit_.candidateCount; }

      private:
        UnitWalk& walk_;
        Unit& unit_;
    } sink(*this, unit);
    WalkReadingLattice(*lattice, reinterpret_cast<const uint8_t*>(text), unit.length, firstCode,
                       sink);
    // The readings have been copied into pool_ by now, so the lattice can be released.
    b->destroyYlat(b->session, &lattice);
}

int UnitWalk::Next(Unit& unit, int flags) {
    if (!current_) return 255;
    unit = Unit{};
    poolUsed_ = 0;
    alternativeCount_ = 0;
    slotCount_ = 0;
    recoded_ = false;
    const MorphRecord* first = current_;
    MorphRecord* m = current_;
    while (true) {
        // slotFirst_ holds the start of each slot and, after the last, the end. Slot s therefore
        // owns the alternatives from slotFirst_[s] up to slotFirst_[s + 1], and an empty slot has
        // equal bounds.
        slotFirst_[slotCount_] = alternativeCount_;
        m = AddSlot(*m);
        ++slotCount_;
        slotFirst_[slotCount_] = alternativeCount_;
        // The test for a next morph comes first because EndsAfter dereferences it.
        if (!m->next || EndsAfter(*m, *m->next, flags) || slotCount_ == kMaxSlots) break;
        m = m->next;
    }
    current_ = m->next;
    unit.start = first->info.start;
    // Measured from the first morph's start to the last one's end, so a counter merged into its
    // numeral is included: starts 3 and 5 with a last length of 2 give 4.
    unit.length = size_t(m->info.start) + m->info.length - first->info.start;
    unit.firstMorph = &first->info;
    unit.after9x = (first->info.flags & kMorphWordStart) && first->prev &&
                   IsParticleCategory(first->prev->info.category);
    candidate_[0] = 0;
    Enumerate(0, 0, unit);
    if (unit.candidateCount == 0) ReadThroughLattice(unit, first->info.codes[0]);
    unit.category = recoded_ ? recodedCategory_ : first->info.category;
    if (recoded_) {
        std::memcpy(unit.codes, recodedCodes_, 3);
    } else if ((first->info.flags & kMorphUnknown) && unit.candidateCount == 0) {
        // Tested after the lattice has been tried, so an unknown word that gained readings there
        // keeps its own codes.
        unit.codes[0] = unit.codes[1] = unit.codes[2] = 0xFF;
    } else {
        std::memcpy(unit.codes, first->info.codes, 3);
    }
    return 1;
}

}  // namespace kelva::hconv
