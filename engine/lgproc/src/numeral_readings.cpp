/*
 * Gives the numerals, place words, unit words and counters on the path their contextual readings
 * and accents, and marks where one number stops and the next begins. ReadNumbers drives it: a
 * state machine cuts the path into short segments, Rewrite picks readings inside each segment, a
 * second walk fixes numerals before a decimal point, and the accent and boundary passes follow.
 * The steps communicate through the path nodes: a new reading is a fresh record hung on the node,
 * and a dot whose reading was emptied no longer counts as a decimal point. Numerals are compared
 * by surface, so changed readings do not disturb later tests.
 */
#include "numeral_readings.h"

#include <cstring>
#include <string>
#include <vector>

#include "char_classes.h"
#include "grammar.h"
#include "lng_codes.h"
#include "number_words.h"

namespace kelva::lgproc {

namespace {

using grammar::kNumeralNone;

// Readings of the variant codes 0-9 by numeral value; empty: the word
// keeps its reading.
const char* const kVariants[21][10] = {
    {"レー"},
    {"イチ", "", "", "イッ", "", "", "", "", "ヒト"},
    {"ニ", "", "", "", "", "", "ニー", "", "フタ"},
    {"サン", "", "", "", "", "", "", "", "ミッ"},
    {"ヨン", "", "", "", "", "", "", "ヨ", "ヨッ", "シ"},
    {"ゴ", "", "", "", "", "", "ゴー", "", "イツ"},
    {"ロク", "", "", "ロッ", "", "", "", "", "ムッ"},
    {"ナナ", "", "", "", "", "", "", "シチ", "ナナ"},
    {"ハチ", "", "", "ハッ", "", "", "", "", "ヤッ"},
    {"キュー", "", "", "", "", "", "", "ク", "ココノ"},
    {"イク"},
    {"ナン"},
    {"スー"},
    {"ジュー", "", "", "ジュッ"},
    {"ヒャク", "ビャク", "ピャク", "ヒャッ", "ビャッ", "ピャッ"},
    {"セン", "ゼン"},
    {"マン"},
    {"オク"},
    {"チョー"},
    {"ケー"},
    {"ガイ"},
};

// The form of a numeral before "・" and a further numeral or counter.
const char* const kForms[21] = {"レー",   "イッ", "ニー",   "サン", "ヨン",   "ゴー", "ロク",
                                "ナナ",   "ハッ", "キュー", "イク", "ナン",   "スー", "ジュッ",
                                "ヒャク", "セン", "マン",   "オク", "チョー", "ケー", "ガイ"};

// Bounds within the numeral values: 十 百 千 are 13 to 15 and the unit words run from 16 to 20.
// Subtracting kTen or kFirstUnit and adding 1 gives the accent table indices 1 to 3 and 1 to 5.
constexpr int kTen = 13, kHundred = 14, kThousand = 15, kFirstUnit = 16;

// Checks the code first, then asks for a surface of one character. Everything else, null included,
// gives kNotNumeral (9999), so callers can test for a numeral with <= 20 and need no null check of
// their own.
int Value(const LatticeNode* n) {
    if (!IsNumeralWord(n) || n->word->surfaceLength != 1) return kNotNumeral;
    return NumeralValue(FirstChar(*n));
}

bool IsDigitNode(const LatticeNode* n) {
    return n && n->posCode == kCodeDigit;
}

bool IsPlaceOrUnit(const LatticeNode* n) {
    return n && (n->posCode == kCodePlace || n->posCode == kCodeUnit);
}

// The class is the high nibble of the attribute byte, capped at the last class so that it can
// index the sound-change tables directly.
int CounterClass(const LatticeNode& n) {
    return std::min(n.word->attributes[4] >> 4, grammar::kCounterClasses - 1);
}

bool IsNativeCounter(const LatticeNode& n) {
    return n.posCode == kCodeCounter && (n.word->attributes[1] & 0x80);
}

// Matches the whole surface. Null means that the counter has no row, and Natives then leaves the
// regular readings alone.
const grammar::NativeCounter* NativeRow(const LatticeNode& n) {
    for (const auto& row : grammar::kNativeCounters)
        if (n.word->Surface() == row.surface) return &row;
    return nullptr;
}

// The counter's reading with its first kana voiced (1) or semi-voiced (2).
std::string SoundChanged(std::string_view reading, int change) {
    // Pairs of plain and voiced kana, two Shift-JIS bytes each, hence the step of 4 below; the
    // triples in the next table step by 6.
    static const char kVoicing[] = "カガキギクグケゲコゴサザシジスズセゼソゾタダチヂツヅテデトド";
    static const char kHRow[] = "ハバパヒビピフブプヘベペホボポ";
    std::string out(reading);
    // Change 0, or a reading too short to hold one two-byte kana, comes back as it is.
    if (reading.size() < 2 || !change) return out;
    const SjisChar first = CharAt(reading, 0);
    SjisChar to = 0;
    for (size_t i = 0; i + 1 < sizeof kVoicing - 1; i += 4)
        if (CharAt(kVoicing, i) == first && change == 1) to = CharAt(kVoicing, i + 2);
    // The change number picks the column: for ホン the triple ホボポ gives ボ at offset 2 for change 1
    // and ポ at offset 4 for change 2. When neither table supplies a kana, to stays 0 and the
    // reading is unchanged.
    for (size_t i = 0; i + 1 < sizeof kHRow - 1; i += 6)
        if (CharAt(kHRow, i) == first) to = CharAt(kHRow, i + 2 * size_t(change));
    if (to) out[0] = char(to >> 8), out[1] = char(to & 0xFF);
    return out;
}

// What one ReadNumbers call shares between its passes: the path, the two modes and the arena that
// new records come from. The lattice and the arena are held by reference and must outlive it.
struct Context {
    const Lattice& lattice;
    int numericMode;
    int signMode;
    UnitArena& arena;

    // Hangs a changed copy on the node instead of editing the record, so other holders of the old
    // record keep their reading. A negative accent leaves the copy's accent alone. False means the
    // arena is full, and the node is then unchanged.
    bool SetReading(LatticeNode* n, std::string_view reading, int accent = -1) {
        WordRecord* w = WithReading(arena, *n->word, reading);
        if (!w) return false;
        if (accent >= 0) w->accentType = uint8_t(accent);
        n->word = w;
        return true;
    }

    // The start and end nodes only frame the path, so neighbours go through this test before they
    // count as context.
    bool IsPathWord(const LatticeNode* n) const {
        return n && n != lattice.start && n != lattice.end;
    }

    // Input classes of the second segment machine.
    int Classify(const LatticeNode& n, int state) const {
        const LatticeNode* prev = IsPathWord(n.prev) ? n.prev : nullptr;
        const LatticeNode* next = IsPathWord(n.next) ? n.next : nullptr;
        // Class 18, a digit read by itself, is decided before any other: by the node's own flag,
        // by being the last digit of a run marked kPosDigits, or by mode 3 when the digit has no
        // place values. A kPosDigits digit with another digit after it can still fall through to
        // class 2.
        if (n.posCode == kCodeDigit) {
            if (n.flags & kNodeDigitByDigit) return 18;
            if ((n.positionFlags & kPosDigits) && !IsDigitNode(next)) return 18;
            if (numericMode == 3 && !(n.positionFlags & kPosPlaceValues)) return 18;
        }
        // A hyphen or bracket between two digits is a separator (19) only in states 20 and 21,
        // which are entered through class 18 digits. Elsewhere it falls through to the class of
        // its part-of-speech code.
        if ((state == 20 || state == 21) &&
            (IsSingle(n, ch::kHyphen) || IsSingle(n, ch::kOpenParen) ||
             IsSingle(n, ch::kCloseParen)) &&
            IsDigitNode(prev) && IsDigitNode(next))
            return 19;
        // Needs a numeral word before and a digit after, so a period that closes a sentence after
        // a numeral is not taken for a decimal point.
        if ((IsSingle(n, ch::kPeriod) || IsSingle(n, ch::kMiddleDot)) && IsNumeralWord(prev) &&
            IsDigitNode(next))
            return 10;
        switch (n.posCode) {
            case kCodeDigit:
                return 2;
            case kCodeNumeralPrefix:
                return 3;
            case kCodeCounter:
                return 4;
            case kCodeNumeralWord:
                return 5;
            case kCodeNumeralDot:
                return 6;
            case kCodePlace:
                return 7;
            case kCodeUnit:
                return 8;
            case kCodeApproximate:
                return 9;
            default:
                return 1;
        }
    }

    // An inclusive run of path nodes. The type is the state entered by the run's first word, or 1
    // for ordinary words, and does not change when later words extend the run.
    struct Segment {
        int type;
        LatticeNode* first;
        LatticeNode* last;
    };

    std::vector<Segment> Segments() const;
    int Rewrite(Segment& s);
    int Natives(const Segment& s);
    int Accents();
};

// One table entry: the state to enter and what to do with the word. Actions 1 and 3 open a segment
// typed by the next state, 2 extends the current segment, 4 opens a segment of ordinary words, and
// 5 extends such a segment or opens one.
struct Move {
    int8_t next;
    int8_t action;
};
// States and input classes are sparse numbers; their positions in these two lists are the row and
// column of kMachine. A class returned by Classify or a non-zero next state must be listed here,
// because the position found is used directly as an index.
constexpr int kStates[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 20, 21, 22};
constexpr int kInputs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 19};
// clang-format off
constexpr Move kMachine[15][12] = {
    {{1, 5}, {2, 3},  {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}, {20, 3}, {0, 0}},
    {{1, 4}, {17, 2}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}, {20, 1}, {6, 2}},
    {{1, 4}, {2, 1},  {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {20, 1}, {0, 0}},
    {{1, 4}, {2, 1},  {3, 1}, {4, 1}, {5, 2}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {20, 1}, {0, 0}},
    {{1, 4}, {2, 1},  {3, 1}, {4, 1}, {5, 2}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {20, 1}, {0, 0}},
    {{1, 4}, {2, 1},  {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {20, 1}, {0, 0}},
    {{1, 4}, {2, 1},  {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 1}, {8, 2}, {9, 2}, {10, 2}, {20, 1}, {0, 0}},
    {{1, 4}, {2, 1},  {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 1}, {8, 1}, {9, 2}, {10, 2}, {20, 1}, {0, 0}},
    {{1, 4}, {2, 1},  {3, 1}, {4, 2}, {5, 2}, {6, 1}, {7, 1}, {8, 1}, {9, 2}, {10, 1}, {20, 1}, {0, 0}},
    {{1, 4}, {16, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {20, 1}, {0, 0}},
    {{1, 4}, {17, 2}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}, {20, 1}, {6, 2}},
    {{1, 4}, {16, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 1}, {8, 1}, {9, 2}, {10, 2}, {20, 1}, {6, 2}},
    {{1, 4}, {21, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {20, 1}, {22, 1}},
    {{1, 4}, {20, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {20, 1}, {22, 1}},
    {{1, 4}, {20, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {20, 1}, {22, 1}},
};
// clang-format on

int IndexOf(const int* values, int count, int v) {
    for (int i = 0; i < count; ++i)
        if (values[i] == v) return i;
    return -1;
}

// Trace for 三十五個 with plain digit words: 三 opens a segment of type 2, 十 (class 7) extends it by
// {7, 2}, 五 meets {2, 1} in state 7 and opens another, and 個 extends that one. The result is
// 三十|五個, and Rewrite looks up sound changes inside each piece.
std::vector<Context::Segment> Context::Segments() const {
    std::vector<Segment> segments;
    int state = 1;
    for (LatticeNode* n = lattice.start->next; n != lattice.end; n = n->next) {
        const int in = IndexOf(kInputs, 12, Classify(*n, state));
        const Move m = kMachine[IndexOf(kStates, 15, state)][in];
        // The {0, 0} entries stand in the column of class 19, which Classify gives only in states
        // 20 and 21, where the move is {22, 1}.
        if (!m.next) continue;
        const bool extend =
            m.action == 2 || (m.action == 5 && !segments.empty() && segments.back().type == 1);
        if (extend && !segments.empty())
            segments.back().last = n;
        else
            segments.push_back({m.action == 4 || m.action == 5 ? 1 : m.next, n, n});
        state = m.next;
    }
    return segments;
}

// Needs a segment of two or more words, because the walk starts at the second node and stops only
// at s.last; Rewrite returns early for shorter ones. It runs after the sound changes, so a native
// reading replaces what they chose.
int Context::Natives(const Segment& s) {
    for (LatticeNode* c = s.first->next;; c = c->next) {
        LatticeNode* n = c->prev;
        if (IsNativeCounter(*c) && IsNumeralWord(n)) {
            const grammar::NativeCounter* row = NativeRow(*c);
            int v = Value(n);
            if (v == kTen) v = 10;
            // The word before the numeral may lie in the previous segment: 十三日 is cut into 十|三日,
            // yet 十 must still keep 三 from its native reading, which it has in a plain 三日.
            const LatticeNode* before = IsPathWord(n->prev) ? n->prev : nullptr;
            const bool day = c->word->Surface() == "日";
            const bool flagged = (n->positionFlags & (kPosDigits | kPosPlaceValues)) != 0;
            if (row && v <= 10 && !flagged) {
                bool native = !IsDigitNode(before) && !IsPlaceOrUnit(before);
                // 一日 is native only straight after a month: in 一月一日 the word before the second 一
                // is the counter 月. Anywhere else it keeps the regular reading.
                if (day && v == 1)
                    native = native && before && before->posCode == kCodeCounter &&
                             before->word->Surface() == "月";
                // 十四日 and 二十四日 take the native four although a place word stands before it.
                if (day && v == 4 && before && Value(before) == kTen) native = true;
                // Days 17, 19, 27, 29: ジューシチニチ, ジュークニチ.
                if (day && (v == 7 || v == 9) && before && Value(before) == kTen &&
                    !SetReading(n, v == 7 ? "シチ" : "ク"))
                    return kLngMemory;
                // The test on the word before 二 keeps 百二十日 out. That one reaches the next branch,
                // where the digit 二 before 十 has already barred the native reading.
                if (day && v == 10 && before && Value(before) == 2 &&
                    !IsPlaceOrUnit(IsPathWord(before->prev) ? before->prev : nullptr)) {
                    // 二十日: one word.
                    LatticeNode* two = n->prev;
                    // The whole reading sits on 二, with accent 0. 十 and 日 stay on the path with
                    // empty readings, so the segment's ends remain valid.
                    if (!SetReading(two, "ハツカ", 0) || !SetReading(n, "") || !SetReading(c, ""))
                        return kLngMemory;
                    native = false;
                } else if (native) {
                    // The row holds the two readings separately; the numeral carries the accent of
                    // the pair and the counter gets 0.
                    const auto& e = row->entries[v];
                    if (!SetReading(n, e.numeral, e.accent) || !SetReading(c, e.counter, 0))
                        return kLngMemory;
                }
            }
        }
        if (c == s.last) break;
    }
    return kLngOk;
}

// Takes the segment by reference because replacing a dash changes its ends. The pause step comes
// before the early return, so it also reaches a segment that is nothing but the dash.
int Context::Rewrite(Segment& s) {
    std::vector<LatticeNode*> words;
    for (LatticeNode* n = s.first;; n = n->next) {
        words.push_back(n);
        if (n == s.last) break;
    }
    // A dash between digits read one by one is a pause.
    if (signMode == 1 && (s.type == 22 || (IsSingle(*s.first, ch::kHyphen) &&
                                           (s.first->positionFlags & kPosDigits)))) {
        LatticeNode* dash = s.first;
        WordRecord* w = NewWordRecord(arena, "、", "", 0);
        if (!w) return kLngMemory;
        w->posCode = kCodeComma;
        w->kind = kWordSystem;
        LatticeNode* pause = NewPathNode(arena, w, *dash, dash->start, dash->length);
        if (!pause) return kLngMemory;
        pause->piece = dash->piece;
        ReplaceRun(dash, dash, {pause});
        words[0] = pause;
        // Both ends must name nodes that are on the path now, since ReadNumbers later compares
        // a.last->next with b.first.
        if (s.last == dash) s.last = pause;
        s.first = pause;
    }
    // Single words and ordinary words have nothing to combine. Past this line there are at least
    // two words, which the words.size() - 2 lookups and Natives rely on.
    if (words.size() < 2 || s.type == 1) return kLngOk;
    // Values first: the readings change below.
    std::vector<int> values;
    for (LatticeNode* n : words) values.push_back(Value(n));
    for (size_t i = 0; i < words.size(); ++i) {
        LatticeNode* n = words[i];
        const int v = values[i];
        if (v > 20) {
            if (n->posCode == kCodeCounter && i > 0 && values[i - 1] <= 20) {
                // A table value of 0 leaves the counter alone. For 三本 the row is the class of 本
                // and the column is 3; a 1 there turns ホン into ボン.
                const int change = grammar::kCounterVoicing[CounterClass(*n)][values[i - 1]];
                if (change && !SetReading(n, SoundChanged(n->word->Reading(), change)))
                    return kLngMemory;
            }
            continue;
        }
        // A numeral that opens the segment has kNumeralNone on its left, even when the previous
        // segment ends in a numeral.
        const int prev = i > 0 && values[i - 1] <= 20 ? values[i - 1] : kNumeralNone;
        // The right side starts as none and is replaced only for a following numeral or counter;
        // another word, such as a dot, leaves it at none.
        int right = grammar::kNumeralRightClass[v][kNumeralNone];
        if (i + 1 < words.size()) {
            if (values[i + 1] <= 20)
                right = grammar::kNumeralRightClass[v][values[i + 1]];
            else if (words[i + 1]->posCode == kCodeCounter)
                right = grammar::kNumeralCounterClass[v][CounterClass(*words[i + 1])];
        }
        const int left = grammar::kNumeralLeftClass[prev][v];
        // Left and right class together pick the column: variant 1 of 百 is ビャク, and variant 3 of 一
        // is イッ. A null or empty entry keeps the current reading.
        const char* reading = kVariants[v][grammar::kNumeralVariant[left][right]];
        if (reading && *reading && n->word->Reading() != reading)
            if (!SetReading(n, reading)) return kLngMemory;
        // "五・六人": the numeral before the dot takes its joining form and
        // the dot is not read.
        if (i + 2 < words.size() && IsSingle(*words[i + 1], ch::kMiddleDot) &&
            (values[i + 2] <= 20 || words[i + 2]->posCode == kCodeCounter))
            if (!SetReading(n, kForms[v]) || !SetReading(words[i + 1], "")) return kLngMemory;
    }
    // A dot closing this segment before the next numeral.
    LatticeNode* last = words.back();
    // The loop above needs the word after the dot in the same segment. Here that word opens the
    // next segment, so the path is asked instead.
    if (IsSingle(*last, ch::kMiddleDot) && values[words.size() - 2] <= 20 &&
        IsPathWord(last->next) && (Value(last->next) <= 20 || last->next->posCode == kCodeCounter))
        if (!SetReading(words[words.size() - 2], kForms[values[words.size() - 2]]) ||
            !SetReading(last, ""))
            return kLngMemory;
    return Natives(s);
}

// Walks the whole path instead of segments, because the accent depends on the place and unit words
// that follow. For 五百万, 五 sees place 2 (百) and unit 1 (万) and takes kNumeralAccent[1][5][2]. A
// digit with neither after it keeps the accent it has.
int Context::Accents() {
    for (LatticeNode* n = lattice.start->next; n != lattice.end; n = n->next) {
        const int v = Value(n);
        if (v > 20) continue;
        LatticeNode* next = IsPathWord(n->next) ? n->next : nullptr;
        const int nv = Value(next);
        int place = nv >= kTen && nv <= kThousand ? nv - kTen + 1 : 0;
        LatticeNode* afterPlace = place ? (IsPathWord(next->next) ? next->next : nullptr) : next;
        const int uv = Value(afterPlace);
        const int unit = uv >= kFirstUnit && uv <= 20 ? uv - kFirstUnit + 1 : 0;
        int accent = grammar::kNoNumeralAccent;
        if (v <= 12 && (place || unit)) {
            accent = grammar::kNumeralAccent[unit][v][place];
            // A negative entry depends on what comes after the place or unit: with -2, a numeral
            // from 1 to 9 there makes the accent 0, and anything else makes it 2.
            if (accent != grammar::kNoNumeralAccent && accent < 0) {
                LatticeNode* after = unit ? afterPlace->next : (place ? next->next : next);
                const int av = IsPathWord(after) ? Value(after) : kNotNumeral;
                accent = av >= 1 && av <= 9 ? 0 : -accent;
            }
        } else if (v >= kTen && v <= kThousand && unit == 0 && nv >= kFirstUnit && nv <= 20) {
            accent = grammar::kPlaceAccent[nv - kFirstUnit + 1][v - kTen + 1];
        } else if (v >= kFirstUnit) {
            accent = grammar::kPlaceAccent[v - kFirstUnit + 1][0];
        }
        // Numerals whose reading was emptied, like the 十 of 二十日, are passed over.
        if (accent != grammar::kNoNumeralAccent && accent >= 0 && n->word->readingLength)
            const_cast<WordRecord*>(n->word)->accentType = uint8_t(accent);
    }
    return kLngOk;
}

// A dot read as the decimal point.
bool IsDecimalPoint(const LatticeNode* n) {
    // Rewrite empties the dot in 五・六人, so a dot that still has a reading is a decimal point. The
    // test is meaningful only after Rewrite has run.
    return (IsSingle(*n, ch::kPeriod) || IsSingle(*n, ch::kMiddleDot)) && n->word->readingLength;
}

// Of the segment types the machine produces only type 1 is left out; separators of type 22 count
// as number segments.
bool IsNumberSegment(int type) {
    return (type >= 2 && type <= 10) || type == 16 || type == 17 || (type >= 20 && type <= 22);
}

// Whether segment b goes on the number that segment a ends: a counter
// after a fraction (二．五|個; after a whole number the accent rules join
// them), after a place or unit word a digit or a
// smaller place or unit (十|五, 千|五百, 一万|五千), after a decimal point
// its digits (二十五．|五), and the digits of a fraction read one by one
// (三．一|四). The machine cuts the words there, but they are read as one
// number.
bool ContinuesNumber(const LatticeNode* aLast, const LatticeNode* bFirst, bool inFraction) {
    if (bFirst->posCode == kCodeCounter) return inFraction;
    const int last = Value(aLast), first = Value(bFirst);
    // Values must fall: after 十 (13) a 五 (5) goes on, while an equal or larger value starts a new
    // number. kNotNumeral is above them all and so ends the number.
    if (last >= kTen && last <= 20) return first < last;
    if (inFraction && last <= 9 && first <= 9) return true;
    if (last <= 9 && IsDecimalPoint(bFirst)) return true;  // 〇|．五
    return IsDecimalPoint(aLast) && first <= 9;
}

}  // namespace

// The order of the passes matters: IsDecimalPoint and Accents both ask whether a reading is empty,
// which Rewrite settles, and the number ends are judged by the same decimal points.
int ReadNumbers(const Lattice& lattice, int numericMode, int signMode, UnitArena& arena) {
    if (!lattice.start || !lattice.end || !lattice.start->next) return kLngUnit;
    Context c{lattice, numericMode, signMode, arena};
    std::vector<Context::Segment> segments = c.Segments();
    for (auto& s : segments)
        if (int r = c.Rewrite(s)) return r;
    // A number before its decimal point takes its joining form where that
    // is a geminate (一．五 イッテンゴ, 八．五, 十．五 ジュッテンゴ); a
    // dotted sequence (１９２．１６８．０．１) keeps its digits plain.
    int dots = 0;  // decimal points in the number so far
    LatticeNode* geminate = nullptr;
    // The walk takes in the end node, so that a number closing the path is settled too.
    for (LatticeNode* n = lattice.start->next;; n = n->next) {
        const bool inNumber = n != lattice.end && (Value(n) <= 20 || IsDecimalPoint(n));
        if (!inNumber) {
            // For 一．五, 一 is remembered, the dot makes dots 1, and the first word past the number
            // triggers the change to イッ.
            if (geminate && dots == 1 && !c.SetReading(geminate, kForms[Value(geminate)]))
                return kLngMemory;
            dots = 0, geminate = nullptr;
            if (n == lattice.end) break;
            continue;
        }
        if (IsDecimalPoint(n)) {
            ++dots;
            continue;
        }
        const int v = Value(n);
        // Only 一, 八 and 十 are held, because theirs are the geminate entries of kForms. Requiring
        // dots == 0 limits this to the numeral before the first point.
        if (dots == 0 && (v == 1 || v == 8 || v == kTen) && c.IsPathWord(n->next) &&
            IsDecimalPoint(n->next))
            geminate = n;
    }
    if (int r = c.Accents()) return r;
    bool inFraction = false;  // after a decimal point, in the same number
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        const Context::Segment& a = segments[i];
        const Context::Segment& b = segments[i + 1];
        if (!IsNumberSegment(a.type) || !IsNumberSegment(b.type) || a.last->next != b.first) {
            inFraction = false;
            continue;
        }
        // In 二．|五個 the dot ends a, so inFraction turns true and 五 goes on the number. In 一二|三四
        // outside a fraction no rule holds, and 二 gets kNodeNumberEnd.
        inFraction = inFraction || IsDecimalPoint(a.last);
        if (ContinuesNumber(a.last, b.first, inFraction)) continue;
        a.last->flags |= kNodeNumberEnd;
        inFraction = false;
    }
    return kLngOk;
}

}  // namespace kelva::lgproc
