/*
 * Runs text in two-byte characters through a bound morphological analyzer and turns the result
 * into a doubly linked list of records holding position, category, codes and reading. Analyze
 * drives the run: it copies and classifies the text, then walks the analyzer's list, and for each
 * node FillInfo builds the record and Chain flags it. FillInfo settles a reading from the text
 * around the morph and from the record before it, so the walk must go left to right. The copied
 * text, the record array and the application data buffer are members reused by the next run, which
 * overwrites earlier results.
 */
#include "adapter.h"

#include <cstring>

#include "char_class.h"
#include "sjis_code.h"

namespace kelva::hconv {

namespace {

bool InParticles(uint8_t category) {
    return category >= 0x90 && category <= 0x9F;
}

// The fixed entries of あまり and 余り: kind 0x5D and their items.
const uint8_t kAmariItems[] = {0x59, 0x04, 0x4D, 0x3E, 0x24, 0x6A, 0x6B, 0x09, 0x01,
                               0x00, 0x01, 0x02, 0x00, 0x02, 0x20, 0x00, 0x03};
const uint8_t kAmariKanjiItems[] = {0x6B, 0x06, 0x02, 0x00, 0x47, 0x20, 0x00, 0x48};

}  // namespace

// Maps a part-of-speech number to a category by scanning inclusive ranges: 60 lies in 59 to 64 and
// gives 0x88.
uint8_t CategoryOfPos(int pos) {
    struct Row {
        int first, last;
        uint8_t category;
    };
    static constexpr Row kRows[] = {
        {1, 1, 0x5F},     {2, 9, 0x88},     {10, 10, 0x10},   {11, 12, 0x1E},   {13, 13, 0x1F},
        {14, 54, 0xC1},   {55, 55, 0x90},   {56, 56, 0x3E},   {57, 57, 0x01},   {58, 58, 0x5E},
        {59, 64, 0x88},   {65, 65, 0x11},   {66, 66, 0x05},   {67, 67, 0x83},   {68, 68, 0x02},
        {69, 69, 0x01},   {70, 70, 0x02},   {71, 71, 0x05},   {72, 72, 0x06},   {73, 73, 0x02},
        {74, 74, 0x44},   {75, 75, 0x03},   {76, 76, 0x01},   {77, 79, 0x81},   {80, 80, 0x1D},
        {81, 93, 0x82},   {94, 94, 0x0C},   {95, 95, 0x3F},   {96, 96, 0x42},   {97, 99, 0x88},
        {100, 100, 0x41}, {101, 108, 0x88}, {109, 109, 0x41}, {110, 117, 0x88}, {118, 118, 0x41},
        {119, 126, 0x88}, {127, 127, 0x41}, {128, 128, 0x45}, {129, 142, 0x88}, {143, 143, 0x41},
        {144, 151, 0x88}, {152, 152, 0x41}, {153, 160, 0x88}, {161, 161, 0x41}, {162, 169, 0x88},
        {170, 170, 0x41}, {171, 178, 0x88}, {179, 179, 0x41}, {180, 180, 0x43}, {181, 196, 0x88},
        {197, 197, 0x41}, {198, 205, 0x88}, {206, 206, 0x41}, {207, 214, 0x88}, {215, 215, 0x41},
        {216, 221, 0x88}, {223, 230, 0x9A}, {231, 231, 0x82},
    };
    for (const Row& r : kRows)
        if (pos >= r.first && pos <= r.last) return r.category;
    // Numbers outside the rows, such as 0, 222 or 232, end here. FillInfo relies on this when it
    // passes 0 for a user word without a usable reading.
    return 1;
}

// The application data starts with a two-byte word whose low 15 bits are the body size, so a body
// of up to 0x7FFF bytes fits behind it.
Adapter::Adapter() : records_(new MorphRecord[kMaxInputChars]), appData_(new uint8_t[2 + 0x8000]) {}

// True for a kana run of 4 or 6 characters whose second half repeats the first. With length 4,
// characters 0 and 1 must equal characters 2 and 3. FillInfo asks this for morphs the analyzer
// does not know.
bool Adapter::IsRepetition(size_t start, size_t length) const {
    const uint8_t cls = input_.classes[start];
    if (cls != kClassHiragana && cls != kClassKatakana) return false;
    if (length != 4 && length != 6) return false;
    const size_t half = length / 2;
    if (std::memcmp(input_.text + 2 * start, input_.text + 2 * (start + half), 2 * half) != 0)
        return false;
    // The first character sets the class. Later ones may also be long vowel marks, but a mix of
    // hiragana and katakana fails.
    for (size_t i = start + 1; i < start + length; ++i)
        if (input_.classes[i] != cls && input_.classes[i] != kClassLongVowel) return false;
    return true;
}

// Decides whether あまり or 余り takes its fixed items, from either side: a suitable morph before it or
// の or だ right after it is enough. With no previous morph, the following character alone decides.
bool Adapter::FixedReadingApplies(const MorphInfo& info, const MorphInfo* prev) const {
    const size_t s = info.start;
    const bool amari = info.length == 3 && input_.CharAt(s) == Sjis("あ") &&
                       input_.CharAt(s + 1) == Sjis("ま") && input_.CharAt(s + 2) == Sjis("り");
    const bool amariKanji =
        info.length == 2 && input_.CharAt(s) == Sjis("余") && input_.CharAt(s + 1) == Sjis("り");
    if (!amari && !amariKanji) return false;
    if (prev && (prev->category == 1 || prev->category == 0x84)) return true;
    if (prev && prev->category == 0x90 && prev->length == 1 &&
        input_.CharAt(prev->start) == Sjis("の"))
        return true;
    // The next character is read from the text because its morph has no record yet. At the end of
    // the input there is none, and the answer is false.
    const size_t after = s + info.length;
    return after < input_.chars &&
           (input_.CharAt(after) == Sjis("の") || input_.CharAt(after) == Sjis("だ"));
}

// Tells Choose whether the morph before this one supports a context reading. The tests run in
// order, and a previous category of 0xC2 rules it out before its codes are looked at.
bool Adapter::ContextRule(const MorphInfo& info, const MorphInfo* prev) const {
    if (!prev) return false;
    const uint8_t pc = prev->category;
    if (pc == 0xC2) return false;
    if ((prev->codes[1] >= 52 && prev->codes[1] <= 57) || prev->codes[2] == 'f' ||
        (InParticles(pc) && prev->codes[1] == kConjunctiveParticleRc))
        return true;
    const size_t s = info.start;
    const uint16_t first = input_.CharAt(s);
    if ((InParticles(pc) || pc == 'D') && (first == Sjis("で") || first == Sjis("出"))) return true;
    const uint16_t before = s > 0 ? input_.CharAt(s - 1) : 0;
    const bool goza = info.length >= 2 && (first == Sjis("ご") || first == Sjis("御")) &&
                      (input_.CharAt(s + 1) == Sjis("ざ") || input_.CharAt(s + 1) == Sjis("座"));
    // After a one-character morph in this range, が, は and も settle the answer here, either way: あ
    // must stand alone, while ご or 御 needs ざ or 座 next. に is stricter and wants that pair to be
    // the whole morph.
    if (InParticles(pc) && prev->length == 1) {
        if (before == Sjis("が") || before == Sjis("は") || before == Sjis("も"))
            return (info.length == 1 && first == Sjis("あ")) || goza;
        if (before == Sjis("に")) return goza && info.length == 2;
    }
    // FillInfo sets this flag for unknown letter morphs and kana repetitions, so a repetition
    // written in katakana passes, unless it ends in a long vowel mark.
    return (prev->flags & kMorphFixedClass) && s > 0 && input_.classes[s - 1] == kClassKatakana;
}

// Picks one of at most two entries and copies its kind and items into info. A lone entry is taken
// without looking at the context.
void Adapter::Choose(const ReadingEntry* e, size_t n, const MorphInfo* prev,
                     MorphInfo& info) const {
    const ReadingEntry* chosen = &e[0];
    if (n >= 2) {
        // An entry read as う+ご/御 wins exactly when those follow.
        bool decided = false;
        for (int i = 0; i < 2 && !decided; ++i) {
            const uint8_t k = e[i].kind;
            if ((k == '_' || k == 0xC1 || k == 0xC3) &&
                HasItem(e[i].items, e[i].itemsSize, kItemUGo)) {
                const size_t after = info.start + info.length;
                const bool ugo = after + 1 < input_.chars && input_.CharAt(after) == Sjis("う") &&
                                 (input_.CharAt(after + 1) == Sjis("ご") ||
                                  input_.CharAt(after + 1) == Sjis("御"));
                // Without う and ご or 御 behind the morph, the other entry wins outright, and
                // ContextRule is not asked.
                chosen = ugo ? &e[i] : &e[1 - i];
                decided = true;
            }
        }
        if (!decided) {
            // The entries come in order of preference: the first ordinary
            // one stands unless the other is a context reading whose
            // context holds.
            const int p = e[0].kind < 128 ? 0 : e[1].kind < 128 ? 1 : 0;
            const ReadingEntry& q = e[1 - p];
            chosen = ((q.kind == 0xC2 || q.kind == 0xC3) && ContextRule(info, prev)) ? &q : &e[p];
        }
    }
    info.category = chosen->kind;
    info.readingLength = uint8_t(chosen->itemsSize);
    std::memcpy(info.reading, chosen->items, chosen->itemsSize);
}

// Fills info for one morph and returns 0, or an error code that makes Analyze drop the whole list.
// The sources are tried in order: fixed values for unknown letters and repetitions, the part of
// speech when there is no application data, a user word's reading, then dictionary entries.
unsigned Adapter::FillInfo(AnalyzerBinding& b, kvo_morph morph, const MorphInfo* prev,
                           MorphInfo& info) {
    kvo_session s = b.session;
    int position = 0, length = 0;
    if (b.morphInInput(s, morph, &position) != 0 || b.morphLex(s, morph, surface_, &length) != 0)
        return kAdapterBadMorph;
    if (position < 0 || position > 512 || length < 2 || length > 512) return kAdapterBadMorph;
    // The analyzer counts in bytes, the record in two-byte characters: position 6 and length 4
    // become start 3 and 2 characters. The range check that follows keeps later reads of the
    // morph's characters inside the input.
    const size_t start = size_t(position) / 2, chars = size_t(length) / 2;
    if (start + chars > input_.chars) return kAdapterBadMorph;
    // Records are reused between runs, so old flags and readings must go before anything is set.
    info = MorphInfo{};
    info.start = uint8_t(start);
    info.length = uint8_t(chars);

    int unknown = 0;
    if (b.morphUnregistered(s, morph, &unknown) != 0) return kAdapterBadMorph;
    // Letters and repetitions get their codes here and skip the analyzer's. Other unknown morphs
    // take the analyzer's codes, but end with category 1 and no reading.
    if (unknown) {
        if (input_.classes[start] == kClassLetter) {
            info.category = 12;
            info.codes[0] = info.codes[1] = '+';
            info.flags = kMorphFixedClass;
            return 0;
        }
        if (IsRepetition(start, chars)) {
            info.category = 16;
            info.codes[0] = 12;
            info.codes[1] = 19;
            info.codes[2] = 'c';
            info.flags = kMorphFixedClass;
            return 0;
        }
        info.flags = kMorphUnknown;
    }
    if (b.morphAdjacentCode(s, morph, &info.codes[0], &info.codes[1], &info.codes[2]) != 0)
        return kAdapterBadMorph;
    if (info.flags & kMorphUnknown) {
        info.category = 1;
        return 0;
    }

    uint8_t* data = appData_.get();
    // The buffer still holds the previous morph's data. Clearing the size word makes a call that
    // writes nothing count as no data.
    data[0] = data[1] = 0;
    if (b.morphApplicationData(s, morph, data) != 0) return kAdapterBadMorph;
    // Low byte first: the top bit marks a user word and the rest is the body size. Bytes 0x05 0x80
    // give 0x8005, a user word with a 5-byte body.
    const size_t word = size_t(data[0] | data[1] << 8);
    const size_t size = word & 0x7FFF;
    if (size == 0) {
        int pos = 0;
        if (b.morphPosCode(s, morph, &pos) != 0) return kAdapterBadMorph;
        info.category = CategoryOfPos(pos);
        return 0;
    }
    const uint8_t* body = data + 2;
    if (word & 0x8000) {
        // A user word: its readings continue in chunks.
        uint8_t kind = 1;
        const size_t n = JoinLongForm(body, size, info.reading, kind);
        if (n && HasItem(info.reading, n, kItemUserWord)) {
            info.category = kind;
            info.readingLength = uint8_t(n);
            return 0;
        }
        // readingLength is not set on this path, so whatever JoinLongForm left in info.reading
        // does not count as a reading.
        info.category = CategoryOfPos(0);
        return 0;
    }
    ReadingEntry entries[2];
    const size_t n = ParseEntries(body, size, entries, 2);
    if (n == 0) {
        info.category = 1;
        return 0;
    }
    // The fixed reading replaces an entry only if that entry fills the whole body.
    const bool single = n == 1 && EntryAt(body, size).size == size;
    if (single && entries[0].kind == 16 && FixedReadingApplies(info, prev)) {
        const bool kana = info.length == 3;
        info.category = 0x5D;
        info.codes[0] = 1;
        info.codes[1] = 1;
        info.codes[2] = 'U';
        const uint8_t* items = kana ? kAmariItems : kAmariKanjiItems;
        const size_t itemsSize = kana ? sizeof kAmariItems : sizeof kAmariKanjiItems;
        std::memcpy(info.reading, items, itemsSize);
        info.readingLength = uint8_t(itemsSize);
        return 0;
    }
    Choose(entries, n, prev, info);
    return 0;
}

// Sets the flags that depend on the previous record, so r.prev and the category, codes and reading
// must be in place first.
void Adapter::Chain(MorphRecord& r) {
    MorphInfo& cur = r.info;
    const MorphInfo* prev = r.prev ? &r.prev->info : nullptr;
    const uint8_t c = cur.category;
    bool start = !prev;
    // After '?', anything outside the 0x90 to 0x9F range starts a word, even categories the next
    // test would exclude.
    if (prev && prev->category == '?' && !InParticles(c)) start = true;
    // Otherwise a low category or 0x81 starts a word, unless it follows 0x81. So 0x5F after 0x90
    // starts one, while 0x90 after 0x5F continues the word.
    if (prev && (c < 128 || c == 0x81) && cur.codes[0] != '!' && cur.codes[0] != '#' && c != '>' &&
        c != '?' && prev->category != 0x81)
        start = true;
    if (start) cur.flags |= kMorphWordStart;
    if (HasItem(cur.reading, cur.readingLength, kItemUserWord)) cur.flags |= kMorphUserWord;
}

// Returns 0 on success, the analyzer's own error code if the analysis call fails, or an adapter
// code. Input beyond kMaxInputChars is cut off without an error.
unsigned Adapter::Analyze(AnalyzerBinding& b, const uint8_t* text, size_t chars) {
    // Results are cleared first, so a failed run leaves an empty list instead of the previous one.
    head_ = nullptr;
    count_ = 0;
    singleChar_ = false;
    if (chars > kMaxInputChars) chars = kMaxInputChars;
    input_.chars = chars;
    std::memcpy(input_.text, text, 2 * chars);
    input_.text[2 * chars] = input_.text[2 * chars + 1] = 0;
    // FillInfo and its helpers read these classes, so they must be ready before the walk.
    for (size_t i = 0; i < chars; ++i) input_.classes[i] = ClassOf(input_.CharAt(i));

    kvo_morph list = nullptr;
    if (b.analyzeString(b.session, reinterpret_cast<char*>(input_.text), int(2 * chars), &list) !=
        0)
        return unsigned(b.getErrorCode(b.session));
    if (!list) return kAdapterEmptyList;

    MorphRecord* last = nullptr;
    for (kvo_morph node = list; node;) {
        // Checked before a record is taken: a list of exactly kMaxInputChars nodes still succeeds,
        // and one more fails.
        if (count_ == kMaxInputChars) {
            head_ = nullptr;
            count_ = 0;
            return kAdapterFull;
        }
        kvo_morph morph = nullptr;
        if (b.getFirstMorph(b.session, node, &morph) != 0 || !morph) {
            head_ = nullptr;
            count_ = 0;
            return kAdapterBadMorph;
        }
        MorphRecord& r = records_[count_];
        r.next = nullptr;
        r.prev = last;
        if (unsigned code = FillInfo(b, morph, last ? &last->info : nullptr, r.info)) {
            head_ = nullptr;
            count_ = 0;
            return code;
        }
        Chain(r);
        // A record is linked in only after it has been filled, so the list holds no half-built
        // entry.
        if (last)
            last->next = &r;
        else
            head_ = &r;
        last = &r;
        ++count_;
        if (b.getNextMorphList(b.session, node, &node) != 0) {
            head_ = nullptr;
            count_ = 0;
            return kAdapterBadMorph;
        }
    }
    // Reached only on success. A one-character input skips the loop and counts as a single
    // repeated character.
    singleChar_ = true;
    for (size_t i = 1; i < chars; ++i)
        if (input_.CharAt(i) != input_.CharAt(0)) singleChar_ = false;
    return 0;
}

}  // namespace kelva::hconv
