/*
 * Sorts double-byte characters into classes and uses them to propose words straight from the
 * lattice. unknown_extract walks the arcs from a position depth first, keeping its stack in
 * core.analysis.walk, and a small automaton decides where a run becomes a word. Finished paths go
 * through Emit to make_unknown_word, which builds a morph, costs it and adds it to the CYK table.
 * Before that, init_undefined_word_process must have stored the codes the morphs copy, and
 * mark_position_classes must have filled the boundary marks.
 */
#include "pavo/unknown.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "pavo/core.h"

namespace kelva::pavo {

namespace {

constexpr uint16_t kFirstCode = 0x8100;
constexpr uint16_t kLastCode = 0xFCFF;
constexpr size_t kCodes = size_t(kLastCode - kFirstCode + 1);

struct CharTables {
    std::array<uint16_t, kCodes> flags{};
    std::array<uint8_t, kCodes> classes{};
};

CharTables g_chars;

void SetRange(uint16_t first, uint16_t last, uint16_t flag) {
    for (uint32_t c = first; c <= last; ++c) g_chars.flags[c - kFirstCode] |= flag;
}

// Every double-byte character of a CP932 literal.
void SetChars(const char* text, uint16_t flag) {
    // The literals must be compiled to CP932 bytes: each pair becomes an index into flags, and
    // another encoding would give other codes, possibly below kFirstCode.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p[0] && p[1];
         p += 2)
        g_chars.flags[uint16_t(p[0] << 8 | p[1]) - kFirstCode] |= flag;
}

void Build() {
    g_chars.flags.fill(CHAR_ANY);
    SetRange(0x889F, 0xEAA2, CHAR_KANJI);
    SetChars("仝々〆", CHAR_KANJI);
    SetRange(0x829F, 0x82F1, CHAR_HIRAGANA);
    SetChars("゛゜ヽヾゝゞ", CHAR_HIRAGANA);
    SetRange(0x8340, 0x8396, CHAR_KATAKANA);
    SetChars("゛゜ー", CHAR_KATAKANA);
    SetChars("一二三四五六七八九十百千万億兆京垓壱弐参拾〇", CHAR_KANJI_NUMERAL);
    SetRange(0x8260, 0x829A, CHAR_LETTER);
    SetChars("―－", CHAR_DASH);
    SetRange(0x824F, 0x8258, CHAR_DIGIT);
    SetChars("ー", CHAR_LONG_VOWEL);
    SetChars("がはにをでとへもかよねの", CHAR_PARTICLE);
    SetChars(
        "ぁぃぅぇぉっゃゅょゎをんァィゥェォッャュョヮヲヵヶンー々゛゜"
        "…・！？）］｝】〕」』。、％／“”「『゛゜ヽヾゝゞ―　",
        CHAR_NO_START);
    SetChars("を", CHAR_WO);
    // Flags overlap, so the order of the tests picks the class: 一 is kanji and kanji numeral and
    // gets 4, ゛ is hiragana and katakana and gets 2. A character with only extra flags, such as 、,
    // stays 10.
    for (size_t i = 0; i < kCodes; ++i) {
        const uint16_t f = g_chars.flags[i];
        uint8_t c = 10;
        if (f == CHAR_ANY)
            c = 10;
        else if (f & CHAR_KANJI_NUMERAL)
            c = 4;
        else if (f & CHAR_KANJI)
            c = 1;
        else if (f & CHAR_HIRAGANA)
            c = 2;
        else if (f & CHAR_KATAKANA)
            c = 3;
        else if (f & CHAR_LETTER)
            c = 5;
        else if (f & CHAR_DIGIT)
            c = 6;
        else if (f & CHAR_DASH)
            c = 7;
        g_chars.classes[i] = c;
    }
    // These follow the loop because they replace its results: － had class 7 from its dash flag.
    // With their own classes, － can start a number and the other two can continue one.
    g_chars.classes[0x817C - kFirstCode] = 8;  // －
    g_chars.classes[0x8143 - kFirstCode] = 9;  // ，
    g_chars.classes[0x8144 - kFirstCode] = 9;  // ．
}

// The automaton's states: kind, output, fallback and transitions by class.
enum Kind : uint8_t { PASS = 0, ACCEPT = 1, ENDED = 2 };
enum Output : uint8_t { WORD = 0, NUMERAL = 1 };
// An ACCEPT state emits a word at the end of an arc; a PASS state waits until the run breaks or
// the lattice ends. fallback gives the ENDED state whose output applies when a run is cut without
// a transition, and 0 there means that nothing is emitted.
struct State {
    Kind kind;
    Output output;
    uint8_t fallback;
    // For ＡＢ followed by の the states run 1, 7, 7, 8, and reaching 8 emits ＡＢ without の. State 0
    // discards the path.
    std::array<uint8_t, 11> next;  // by class 0-10
};

// Classes: 0 none, 1 kanji, 2 hiragana, 3 katakana, 4 kanji numeral,
// 5 letter, 6 digit, 7 dash, 8 minus, 9 comma and full stop, 10 other.
constexpr State kStates[11] = {
    {PASS, WORD, 0, {}},
    {PASS, WORD, 0, {0, 2, 3, 4, 5, 7, 9, 0, 9, 0, 0}},
    {ACCEPT, WORD, 0, {0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0}},
    {ACCEPT, WORD, 0, {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
    {ACCEPT, WORD, 0, {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}},
    {PASS, NUMERAL, 6, {6, 6, 6, 6, 5, 6, 6, 6, 6, 6, 6}},
    {ENDED, NUMERAL, 0, {}},
    {PASS, WORD, 8, {8, 8, 8, 8, 8, 7, 7, 7, 7, 8, 8}},
    {ENDED, WORD, 0, {}},
    {PASS, NUMERAL, 10, {10, 10, 10, 10, 10, 10, 9, 9, 9, 9, 10}},
    {ENDED, NUMERAL, 0, {}},
};

constexpr int kHiraganaState = 3;
constexpr int kMaxRun = 30;
constexpr int kMaxUnknownBytes = 510;

// A token of a connection information string as a code.
bool InfoValue(const Core& core, const char* table, const char* token, int* value) {
    if (!*token) return false;
    // A leading digit means a number, so a symbol that begins with a digit is never looked up.
    if (std::isdigit(static_cast<unsigned char>(*token))) {
        *value = DecimalValue(token);
        return true;
    }
    return symbol_table_lookup(core, table, token, value) == 0;
}

// The cell already holds a morph over the same arcs' ends.
bool CellHoldsSameSpan(Core& core, int x, int y, const vell_arc* const* arcs, int count) {
    // Compares end nodes, not arcs: parallel arcs with other text between the same boundaries
    // count as the same span.
    for (MorphCell* c = core.analysis.table.Cell(x, y); c; c = c->next) {
        const LatticeHit* h = c->morph->hit;
        if (!h || h->arc_count != count) continue;
        bool same = true;
        for (int i = 0; i < count && same; ++i) same = h->arcs[i]->to == arcs[i]->to;
        if (same) return true;
    }
    return false;
}

// Sets what a hit derives from its arcs.
void FinishHit(LatticeHit* hit, int count) {
    int codes = 0;
    int32_t recognition = 0;
    for (int i = 0; i < count; ++i) {
        codes += hit->arcs[i]->count;
        recognition += hit->arcs[i]->value;
    }
    hit->arc_count = uint16_t(count);
    hit->code_count = uint16_t(codes);
    hit->recognition_cost = recognition;
    hit->end = uint16_t(count ? hit->arcs[count - 1]->to->index : 0);
}

// The hit of the arcs of a path, from the arena.
LatticeHit* MakeHit(AnalysisArena& arena, const vell_arc* const* arcs, int count) {
    LatticeHit* hit = NewLatticeHit(arena, count);
    if (!hit) return nullptr;
    std::copy(arcs, arcs + count, hit->arcs);
    FinishHit(hit, count);
    return hit;
}

void SetUnknownCodes(const Core& core, Morph& m, bool numeral) {
    const AnalysisState& st = core.analysis;
    const ConnectInfo& info = numeral ? st.numeralInfo : st.unknownInfo;
    m.lc = info.lc;
    m.rc = info.rc;
    m.sc = info.sc;
    m.pos = numeral ? st.numeralPos : st.unknownPos;
    m.dict_id = numeral ? DICT_NUMERAL : DICT_UNKNOWN;
}

constexpr int kMaxPathArcs = VELL_MAX_NODES * 2;

// The arcs of the walk's path that ends with the arc of entry last, read
// back through the parents; its length and characters are counted first,
// the arcs copied only for a word that is made.
struct WalkPath {
    // Held by reference, with parents as indices into it, so the walk must not change while a
    // WalkPath is in use.
    const std::vector<WalkEntry>& walk;
    int last;
    int count = 0;  // arcs
    int codes = 0;  // characters over all arcs

    WalkPath(const std::vector<WalkEntry>& w, int l) : walk(w), last(l) {
        for (int e = last; e >= 0; e = walk[size_t(e)].parent) {
            ++count;
            codes += walk[size_t(e)].arc->count;
        }
    }
    const vell_arc* Last() const { return walk[size_t(last)].arc; }
    // The arcs in input order.
    void CopyTo(const vell_arc** out) const {
        int i = count;
        for (int e = last; e >= 0; e = walk[size_t(e)].parent) out[--i] = walk[size_t(e)].arc;
    }
};

int make_unknown_word(Core& core, int x, Output output, const WalkPath& path, int state) {
    const int count = path.count;
    const int codes = path.codes;
    const int b = 2 * codes;
    if (b > kMaxUnknownBytes || count == 0) return 0;
    // An arc from boundary x - 1 to x gives y = 0; a word ending at boundary x + 2 gives y = 2.
    const int y = path.Last()->to->index - x;
    if (y < 0) return 0;
    if (output == WORD) {
        bool check = true;
        // Lengths are in bytes, two per character. With an unconditional length of 4 and a maximum
        // of 12, two characters skip the cell check, seven are refused, and three to six depend on
        // the check.
        if (state == kHiraganaState) {
            if (b <= core.costs.unconditional_hiragana_length)
                check = false;
            else if (b > core.costs.max_hiragana_unknown_length)
                return 0;
        }
        if (check) {
            // Mode 1 refuses the word if a morph in the cell has the same arc ends, mode 2 never
            // refuses it, and other values refuse it once the cell holds a morph. Morphs meant to
            // block the word must therefore be in the cell first.
            const int mode = core.costs.unknown_registered_check;
            if (mode == 1) {
                // Emit turns away paths longer than kMaxPathArcs, which keeps this buffer large
                // enough.
                const vell_arc* arcs[kMaxPathArcs];
                path.CopyTo(arcs);
                if (CellHoldsSameSpan(core, x, y, arcs, count)) return 0;
            } else if (mode != 2 && core.analysis.table.Cell(x, y)) {
                return 0;
            }
        }
    } else if (codes == 1) {
        return 0;
    }
    Morph* m = new_morph(core);
    LatticeHit* hit = m ? NewLatticeHit(core.arena, count) : nullptr;
    if (!hit) return 1;
    path.CopyTo(hit->arcs);
    FinishHit(hit, count);
    SetUnknownCodes(core, *m, output == NUMERAL);
    m->x = x;
    m->y = y;
    m->hit = hit;
    // unknown_word_cost reads arcs and counts through m->hit, so the hit must be finished and
    // attached by now.
    const int32_t own =
        output == NUMERAL ? dict_word_cost(core, *m, x) : unknown_word_cost(core, *m);
    m->cost = WeightedMorphCost(core, own, hit->recognition_cost);
    if (cyk_table_add_candidate(core, x, y, m)) return 1;
    core.analysis.found = true;
    return 0;
}

// Emits the path that ends with the arc of entry last (none: nothing).
int Emit(Core& core, int x, int last, Output output, int state) {
    if (last < 0) return 0;
    const WalkPath path(core.analysis.walk, last);
    if (path.count > kMaxPathArcs) return 0;
    return make_unknown_word(core, x, output, path, state);
}

// Pushes the arcs leaving a node so that its first arc lies on top.
void PushArcs(std::vector<WalkEntry>& walk, const vell_node& node, int parent, int state) {
    const size_t first = walk.size();
    for (const vell_arc* a = node.arcs; a; a = a->next) walk.push_back({a, parent, state, false});
    // Reverses the newly pushed stretch, where j is one past its end: a, b, c becomes c, b, a, so
    // a is walked first.
    for (size_t i = first, j = walk.size(); i + 1 < j; ++i, --j) std::swap(walk[i], walk[j - 1]);
}

}  // namespace

void char_tables_build() {
    // Built once, thread-safely, by the first caller.
    static const bool built = (Build(), true);
    (void)built;
}

uint16_t char_flags(uint16_t code) {
    if (code < kFirstCode || code > kLastCode) return 0;
    char_tables_build();
    return g_chars.flags[code - kFirstCode];
}

uint8_t char_class(uint16_t code) {
    if (code < kFirstCode || code > kLastCode) return 0;
    char_tables_build();
    return g_chars.classes[code - kFirstCode];
}

int str2connect_info(Core& core, const char* text, ConnectInfo* out) {
    const char* src = text ? text : "";
    constexpr const char* kDelimiters = " \t,";
    char tokens[3][256];
    const char* p = src;
    for (auto& token : tokens) p = strtoken(p, kDelimiters, token, sizeof token);
    if (!*tokens[0]) {
        core.Message("str2connect_info: %s: 接続情報が得られませんでした", src);
        return 1;
    }
    // Parsed into a local first, so a failed string leaves *out unchanged.
    ConnectInfo info;
    if (!InfoValue(core, "lc", tokens[0], &info.lc)) {
        core.Message("str2connect_info: %s: 前接コード(lc)が数値に直せませんでした", src);
        return 1;
    }
    if (!InfoValue(core, "rc", tokens[1], &info.rc)) {
        core.Message("str2connect_info: %s: 後接コード(rc)が数値に直せませんでした", src);
        return 1;
    }
    if (!InfoValue(core, "sc", tokens[2], &info.sc)) {
        core.Message("str2connect_info: %s: 補助隣接番号(sc)が数値に直せませんでした", src);
        return 1;
    }
    *out = info;
    return 0;
}

int init_undefined_word_process(Core& core) {
    AnalysisState& st = core.analysis;
    // Cleared first so that values from an earlier run do not survive a failure. The steps stop at
    // the first error, and whatever was read before it stays set.
    st.unknownPos = st.numeralPos = 0;
    st.unknownInfo = st.numeralInfo = ConnectInfo{};
    const char* numeral = get_field_value(core, "未登録数詞コード");
    if (!numeral || !*numeral) {
        core.Message("init_undefined_word_process: 未登録数詞の品詞コードが指定されていません");
        return 1;
    }
    if (symbol_table_lookup(core, "pos", numeral, &st.numeralPos)) {
        core.Message("init_undefined_word_process: %s: 未登録数詞の品詞のコードが見つかりません",
                     numeral);
        return 1;
    }
    const char* unknown = get_field_value(core, "未登録語コード");
    if (!unknown || !*unknown) {
        core.Message("init_undefined_word_process: 未登録語の品詞コードが指定されていません");
        return 1;
    }
    if (symbol_table_lookup(core, "pos", unknown, &st.unknownPos)) {
        core.Message("init_undefined_word_process: %s: 未登録語の品詞のコードが見つかりません",
                     unknown);
        return 1;
    }
    const char* unknownInfo = get_field_value(core, "未登録語接続情報");
    if (!unknownInfo || str2connect_info(core, unknownInfo, &st.unknownInfo)) {
        core.Message("init_undefined_word_process: 未登録語の接続情報が指定されていません");
        return 1;
    }
    const char* numeralInfo = get_field_value(core, "未登録数詞接続情報");
    if (!numeralInfo || str2connect_info(core, numeralInfo, &st.numeralInfo)) {
        core.Message("init_undefined_word_process: 未登録数詞の接続情報が指定されていません");
        return 1;
    }
    return 0;
}

// The marks tell unknown_extract whether a position continues a run of one class. Bits are only
// added, so node_work[0] must be zero on entry. Boundary 0 gets all bits, which lets a run of any
// class start there.
void mark_position_classes(vell* v) {
    uint16_t* marks = v->node_work[0];
    if (!marks || v->cnnum < 1) return;
    marks[0] = 0xFFFF;
    for (int b = 0; b + 1 < v->cnnum; ++b) {
        for (const vell_arc* a = v->nodes[b].arcs; a; a = a->next) {
            if (!a->to) continue;
            uint16_t& end = marks[a->to->index];
            // An empty arc hands on the marks of its source. These are complete only if arcs lead
            // to higher indices, since b rises.
            if (a->count <= 0) {
                end |= marks[b];
                continue;
            }
            const uint8_t last = char_class(a->codes[a->count - 1]);
            bool same = true;
            for (int i = 0; i < a->count && same; ++i) same = char_class(a->codes[i]) == last;
            // CHAR_NO_START is 0x0400, the same bit as class 10, so a mixed arc looks like a
            // foreign class to letters, digits and numerals.
            end |= same ? uint16_t(1u << last) : uint16_t(CHAR_NO_START);
        }
    }
}

// A visited entry stays on the stack while the arcs beyond it are walked, so its index remains
// valid as their parent; it is popped when it reaches the top again. A return of 1 means that a
// word could not be allocated or added.
int unknown_extract(Core& core, vell* v, int x) {
    std::vector<WalkEntry>& walk = core.analysis.walk;
    uint16_t* marks = v->node_work[0];
    uint16_t* seen = v->node_work[1];
    uint16_t* ended = v->node_work[2];
    walk.clear();
    PushArcs(walk, v->nodes[x - 1], -1, 1);
    int count = 0;
    int farthest = x - 1;
    int status = 0;
    while (!walk.empty() && status == 0) {
        const size_t top = walk.size() - 1;
        if (walk[top].visited) {
            walk.pop_back();
            continue;
        }
        walk[top].visited = true;
        const WalkEntry entry = walk[top];
        const vell_arc* arc = entry.arc;
        const int parentEnd = entry.parent >= 0 ? walk[size_t(entry.parent)].arc->to->index : x - 1;
        int s = entry.state;
        bool dropped = false;
        for (int k = 0; k < arc->count && !dropped; ++k) {
            const uint16_t c = arc->codes[k];
            const uint16_t f = char_flags(c);
            const int cls = char_class(c);
            // Matters only in state 1: ー cannot begin a word, yet it continues a katakana run.
            if (s == 1 && (f & CHAR_NO_START)) {
                dropped = true;
                break;
            }
            if (s != 1) {
                // count is not taken back on backtracking, so the limit applies to the walk from x
                // as a whole, not to a single path.
                count += arc->count;
                if ((f & CHAR_WO) || count > kMaxRun) {
                    const int fb = kStates[s].fallback;
                    // を and the limit cut the run before this arc, so the parent's path is the
                    // word. For 三十 before を, state 5 falls back to 6 and 三十 becomes a numeral.
                    // States 2 to 4 fall back to 0, as their words were handled at the arc ends.
                    if (entry.state != 1 && kStates[fb].kind == ENDED &&
                        !(ended[parentEnd] & (1u << s))) {
                        ended[parentEnd] |= uint16_t(1u << s);
                        status = Emit(core, x, entry.parent, kStates[fb].output, fb);
                        // Makes this boundary look like a change of class, so the rest of a long
                        // run can start a word when its position is processed.
                        if (count > kMaxRun) marks[parentEnd] |= CHAR_NO_START;
                    }
                    dropped = true;
                    break;
                }
            }
            const int before = s;
            s = kStates[s].next[size_t(cls)];
            if (s == 0) {
                dropped = true;
                break;
            }
            if (kStates[s].kind == ENDED) {
                // When the first arc itself mixes classes, entry.state is still 1 and there is no
                // earlier path to emit. The ended bit stops other arcs leaving the same boundary
                // from emitting the word again.
                if (entry.state != 1 && !(ended[parentEnd] & (1u << before))) {
                    ended[parentEnd] |= uint16_t(1u << before);
                    status = Emit(core, x, entry.parent, kStates[s].output, s);
                }
                dropped = true;
                break;
            }
            // Letter, digit and kanji-numeral words do not start inside a
            // run of their own class.
            if (entry.state == 1 && k == 0 && kStates[s].kind == PASS &&
                (marks[x - 1] & ~(1u << cls)) == 0) {
                // With one character per arc, boundary 1 inside ＡＢＣ holds only 1 << 5, so Ｂ at x =
                // 2 is dropped. After a kanji the mark is 1 << 1, and Ｂ may start a word.
                dropped = true;
                break;
            }
        }
        if (dropped || status) continue;
        const vell_node* to = arc->to;
        const int end = to->index;
        if (end > farthest) farthest = end;
        // Each boundary is expanded once per state. Later paths arriving in the same state are
        // neither emitted nor extended, so the path walked first stands for them.
        if (seen[end] & (1u << s)) continue;
        seen[end] |= uint16_t(1u << s);
        if (kStates[s].kind == ACCEPT) status = Emit(core, x, int(top), kStates[s].output, s);
        if (status) break;
        if (!to->arcs) {
            // No arc is left to break the run, so a PASS state gets its word here.
            const int fb = kStates[s].fallback;
            if (kStates[fb].kind == ENDED) status = Emit(core, x, int(top), kStates[fb].output, fb);
        } else {
            PushArcs(walk, *to, int(top), s);
        }
    }
    // The next position reuses these arrays, so they are zeroed on failure too. marks keeps its
    // added bits for later positions.
    for (int b = x; b <= farthest; ++b) seen[b] = ended[b] = 0;
    walk.clear();
    return status;
}

// Uses the whole first arc, even if it holds several characters, and ignores what the cell
// contains. An arc that ends before x is skipped, since y would be negative. analysis.found is not
// set here.
int make_one_char_unknown(Core& core, vell* v, int x) {
    const vell_arc* arc = v->nodes[x - 1].arcs;
    if (!arc || arc->to->index < x) return 0;
    Morph* m = new_morph(core);
    LatticeHit* hit = m ? MakeHit(core.arena, &arc, 1) : nullptr;
    if (!hit) return 1;
    SetUnknownCodes(core, *m, false);
    m->x = x;
    m->y = arc->to->index - x;
    m->hit = hit;
    m->cost = WeightedMorphCost(core, unknown_word_cost(core, *m), hit->recognition_cost);
    // Raising max_y keeps the word linkable when its arc is longer than
    // every other candidate.
    return cyk_table_add_candidate(core, x, m->y, m);
}

// Rules are tried in order: particles at the ends of a word starting with hiragana, then length in
// bytes, with separate settings for katakana. A hit without characters costs 0.
int32_t unknown_word_cost(const Core& core, const Morph& m) {
    const LatticeHit* hit = m.hit;
    const int b = hit ? 2 * hit->code_count : 0;
    if (b == 0) return 0;
    const CostSettings& c = core.costs;
    const vell_arc* firstArc = hit->arcs[0];
    const vell_arc* lastArc = hit->arcs[hit->arc_count - 1];
    const uint16_t f1 = char_flags(firstArc->count > 0 ? firstArc->codes[0] : 0);
    const uint16_t fn = char_flags(lastArc->count > 0 ? lastArc->codes[lastArc->count - 1] : 0);
    int32_t u = c.unknown_cost;
    if (f1 & CHAR_HIRAGANA) {
        if (f1 & CHAR_PARTICLE) u = c.hiragana_particle_edge_cost;
        // First and last can be the same character: が alone passes both tests and gets the cost
        // for both ends.
        if (fn & CHAR_PARTICLE)
            u = u == c.hiragana_particle_edge_cost ? c.hiragana_particle_both_cost
                                                   : c.hiragana_particle_edge_cost;
        if (u != c.unknown_cost) return u;
    }
    if (!(f1 & CHAR_KATAKANA)) {
        // With a limit of 10 and a factor of 50, a kanji word of 14 bytes costs long_unknown_cost
        // + 200. Words starting with a letter or digit keep unknown_cost at any length.
        if (b >= c.long_unknown_length && !(f1 & (CHAR_LETTER | CHAR_DIGIT)))
            u = (b - c.long_unknown_length) * c.long_unknown_cost_factor + c.long_unknown_cost;
    } else {
        // Exactly at the limit this is long_katakana_unknown_cost; each further character adds 2.
        if (b >= c.long_katakana_unknown_length)
            return c.long_katakana_unknown_cost - c.long_katakana_unknown_length + b;
        if (b < 3) return c.one_char_katakana_unknown_cost;
    }
    return u;
}

}  // namespace kelva::pavo
