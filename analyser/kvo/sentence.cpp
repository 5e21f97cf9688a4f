/*
 * Proofreads double-byte text: an analysis splits it into morphs, these are grouped into bunsetsu,
 * and each bunsetsu's characters are laid out in a lattice beside homonyms and spelling variants.
 * A second analysis of that lattice yields morphs, and where one is spelled by an alternative arc,
 * a correction item arises. Items are copied into correction records, which are merged by offset
 * and linked for the caller. The working data lives in the session's SentenceWork, so one call's
 * lattice, items and records are overwritten by the next. Positions inside the division and the
 * lattice count characters, while items and records count bytes, two to a character.
 */
#include "sentence.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chars.h"
#include "pavo/vell_paths.h"

using namespace kelva::pavo;

namespace kelva::kvo {

namespace {

// Character positions that start a morph run from 0 to 255, so a bunsetsu's start fits its
// uint8_t. The arrays of Positions hold one more slot for the terminator.
constexpr int kPositions = 256;
constexpr uint16_t kMaru = 0x8142, kTen = 0x8141;  // 。、

// A kernel that gives no code, or gives 0, is reported as PVL_E_MEMORY, so that a failed call is
// not passed on as success.
int KernelCode(pvlp kernel) {
    int code = 0;
    if (pvl_get_error_code(kernel, &code) || code == 0) return PVL_E_MEMORY;
    return code;
}

// An odd last byte is dropped: five bytes give two codes.
std::vector<uint16_t> Codes(const std::string& text) {
    std::vector<uint16_t> out;
    for (size_t k = 0; k + 1 < text.size(); k += 2) out.push_back(CodeAt(text.data(), k / 2));
    return out;
}

// Stops at a zero code or after count codes, so it can read a fixed array that is full and has no
// terminator.
std::string Text(const uint16_t* codes, size_t count) {
    std::string out;
    for (size_t k = 0; k < count && codes[k]; ++k) AppendCode(out, codes[k]);
    return out;
}

// Copies text into a 64-byte field, cut at a character boundary.
void SetText(char (&field)[64], const std::string& text) {
    // At most 62 bytes, or 31 characters, are kept, which leaves room for the terminator.
    size_t n = std::min(text.size(), sizeof field - 2);
    n -= n % 2;
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// Offset and length are in bytes from the start of the text being divided. CopyItems later adds
// the place of that text within the caller's.
int AddItem(SentenceWork& w, int offset, int length, const std::string& text, uint8_t rule) {
    if (w.item_count >= int(kItemsMax)) return SENT_ITEMS_FULL;
    CorrectionItem& it = w.items[size_t(w.item_count++)];
    it.offset = offset;
    it.length = length;
    SetText(it.text, text);
    it.rule = rule;
    return 0;
}

// One slot per character of the divided text. Only a morph's first character carries its pos and
// flags; the others hold 0, and that is how DivideMorphs finds where morphs begin and how long
// they are.
struct Positions {
    uint16_t code[kPositions + 1] = {};
    uint8_t pos[kPositions + 1] = {};
    uint8_t flags[kPositions + 1] = {};
};

// The boundary automaton: whether a bunsetsu begins with the morph at p.
bool Boundary(const SentenceParams& t, const Positions& a, const std::vector<uint8_t>& starts,
              int p, int length, int& state) {
    // The class of the morph that many places back, 1 being the one just before p; 0 when there is
    // none. It looks back over the whole division, not just the current bunsetsu.
    auto cls = [&](size_t back) {
        return back <= starts.size() ? t.pos_class[starts[starts.size() - back]] : uint8_t(0);
    };
    // State carries a decision over to the next morph: 2 makes it open a bunsetsu, -1 makes it
    // join the current one. On entry 0 and 1 act alike and leave the choice to the tests below,
    // whose order matters because the first match decides.
    if (state == 2) {
        state = 1;
        return true;
    }
    // The first morph opens nothing, because DivideMorphs has already prepared bunsetsu 0.
    if (p == 0 || state == -1) {
        state = 0;
        return false;
    }
    const uint8_t c = t.pos_class[a.pos[p]], b = cls(1);
    state = 0;
    if (c == 1 && b == 1) return false;
    // After a class 1, 2 or 3 morph, a class 2 morph opens a bunsetsu only if an earlier morph is
    // of class 2 or 3: two back if the previous one is class 2, else three back. Three class 2
    // morphs in a row thus split before the third, while the second joins, since with nothing two
    // back the class is 0.
    if (c == 2 && b >= 1 && b <= 3) {
        const uint8_t x = cls(b == 2 ? 2 : 3);
        if (x == 2 || x == 3) state = 1;
        return state == 1;
    }
    const uint8_t code = a.pos[p];
    // Such a morph stands apart: it opens a bunsetsu here, and state 2 makes the following morph
    // open another.
    if (code == 95 || code == 56 || code == 94 || code == 246) {
        state = 2;
        return true;
    }
    // A morph beginning with kWo joins the current bunsetsu, and state -1 makes the one after it
    // join too, whatever its class.
    if (a.code[p] == kWo) {
        state = -1;
        return false;
    }
    // A change from hiragana to another kind of character marks a new bunsetsu. Reading p - 1 is
    // possible because p == 0 returned above.
    if (CharKindOf(a.code[p - 1]) == KIND_HIRAGANA && CharKindOf(a.code[p]) != KIND_HIRAGANA) {
        state = 1;
        return true;
    }
    // A long morph with enough katakana or kanji is set apart in the same way, with state 2
    // splitting again after it. The counts need not be of adjacent characters.
    if (length >= 4) {
        int kata = 0, kanji = 0;
        for (int k = p; k < p + length; ++k) {
            kata += CharKindOf(a.code[k]) == KIND_KATAKANA;
            kanji += CharKindOf(a.code[k]) == KIND_KANJI;
        }
        if (kata >= t.split_katakana_length || kanji >= t.split_kanji_length) {
            state = 2;
            return true;
        }
    }
    return false;
}

// A bunsetsu that fills its code array gets no terminator, so readers must go by length, not by a
// closing zero.
void CloseBunsetsu(kvo_bunsetsu& b, int chars) {
    if (chars < KVO_BUNSETSU_CHARS) b.codes[chars] = 0;
    b.length = uint8_t(chars);
}

}  // namespace

// Works in two passes: the first spreads the morphs' surfaces over Positions, the second walks the
// characters and groups morphs into w.bunsetsu. Special morphs and empty surfaces are left out.
// Items are added to those already in w, so the caller must have cleared the counts.
int DivideMorphs(kvo_session s, pvl_morph_node* list) {
    SentenceParams& t = *s->tparam;
    SentenceWork& w = t.work;
    auto a = std::make_unique<Positions>();
    std::vector<const Morph*> morphs;
    int n = 0;
    for (pvl_morph_node* node = list; node; node = node->next) {
        const Morph& m = *node->morph;
        if (pvl_morph_is_special(m)) continue;
        const std::string surface = MorphSurface(m);
        if (surface.empty()) continue;
        const int first = n;
        for (size_t k = 0; k < surface.size() / 2; ++k) {
            if (n >= kPositions) return SENT_TOO_LONG;
            a->code[n] = CodeAt(surface.data(), k);
            a->pos[n] = n == first ? uint8_t(m.pos) : 0;
            a->flags[n] = n == first ? uint8_t(pvl_morph_get_flags(m)) : 0;
            ++n;
        }
        morphs.push_back(&m);
        // A morph the dictionary flags as erroneous is a finding in itself and is recorded as rule
        // 4 before any lattice is built. Characters 3 to 5 give offset 6 and length 4.
        if (pvl_morph_get_flags(m) & ENTRY_ERRONEOUS) {
            int start = 0, end = 0;
            pvl_morph_get_position(m, &start, &end);
            if (int r = AddItem(w, 2 * start, 2 * (end - start), surface, 4)) return r;
        }
    }
    a->code[n] = 0;
    a->pos[n] = 0;
    int bi = 0, chars = 0, state = 0;
    size_t next = 0;
    std::vector<uint8_t> starts;
    w.bunsetsu[0] = kvo_bunsetsu{};
    // The walk includes the terminator at n, so that its zero is stored after the last character.
    // It is counted in chars as well, which is why the final close takes chars - 1.
    for (int p = 0; p <= n; ++p) {
        kvo_bunsetsu* b = &w.bunsetsu[size_t(bi)];
        if (a->pos[p] != 0 && next < morphs.size()) {
            int length = 1;
            while (p + length < n && a->pos[p + length] == 0) ++length;
            // The last bunsetsu allowed leaves one slot for the empty record written after the
            // loop. Once there, morphs join without a boundary test until one no longer fits, and
            // then the text is refused.
            const bool last = bi == KVO_BUNSETSU_MAX - 2;
            bool boundary = false;
            if (chars + length > KVO_BUNSETSU_CHARS || b->morph_count >= KVO_BUNSETSU_MORPHS) {
                if (last) return SENT_TOO_LONG;
                // The split is forced by lack of room, so the answer is ignored; the call is still
                // needed to move state on for the next morph.
                Boundary(t, *a, starts, p, length, state);
                boundary = true;
            } else if (!last) {
                boundary = Boundary(t, *a, starts, p, length, state);
            }
            if (boundary) {
                CloseBunsetsu(*b, chars);
                b = &w.bunsetsu[size_t(++bi)];
                *b = kvo_bunsetsu{};
                b->start = uint8_t(p);
                chars = 0;
            }
            const Morph& m = *morphs[next++];
            int id = 0;
            uint32_t entry = 0;
            pvl_morph_get_dict_entry(m, &id, &entry);
            b->morphs[b->morph_count++] =
                kvo_bunsetsu_morph{a->pos[p], uint8_t(length), a->flags[p], id, int(entry)};
            // Pushed only after Boundary has run, so that cls(1) there means the previous morph
            // and not this one.
            starts.push_back(a->pos[p]);
        }
        if (chars < KVO_BUNSETSU_CHARS) b->codes[chars] = a->code[p];
        ++chars;
    }
    CloseBunsetsu(w.bunsetsu[size_t(bi)], chars - 1);
    w.bunsetsu_count = bi + 1;
    // An empty record follows the last one, ending a scan that stops at length 0.
    w.bunsetsu[size_t(bi + 1)] = kvo_bunsetsu{};
    return 0;
}

// The analysis is given a copy because it takes a writable buffer and the caller's text is const.
int MakeBunsetsu(kvo_session s, const std::string& text) {
    std::string copy = text;
    pvl_morph_node* list = nullptr;
    if (int r = AnalyzeText(s->kernel, copy.data(), &list)) return r;
    return DivideMorphs(s, list);
}

// Returns 0 if the bunsetsu may be expanded with alternatives, 2 if it is protected and 3 if it is
// a lone homonym morph. With start 4 and length 3, a protection beginning at 6 counts and one at 7
// does not.
int CheckTenkai(kvo_session s, const kvo_bunsetsu& b) {
    // A bunsetsu that holds a protected morph's first position is left as
    // it is.
    for (const auto& [first, end] : s->tparam->work.protections)
        if (first >= b.start && first < b.start + b.length) return 2;
    if (b.morph_count == 1 && (b.morphs[0].flags & ENTRY_HOMONYM)) return 3;
    return 0;
}

namespace {

// The characters of a bunsetsu that its record holds.
int Chars(const kvo_bunsetsu& b) {
    // The length can exceed the stored codes, because a morph longer than KVO_BUNSETSU_CHARS still
    // gets a bunsetsu, with the codes past the limit left out.
    return std::min<int>(b.length, KVO_BUNSETSU_CHARS);
}

// Kind 0 marks the text's own characters and any other kind an alternative; MatchMorph relies on
// this to tell corrections from unchanged text. Codes beyond 64 are cut off.
int AddArc(SentenceWork& w, int from, int to, const uint16_t* codes, size_t count, uint8_t kind,
           int cost, bool alternative) {
    // The closing arc always has room: alternatives stop one short.
    if (alternative && w.lattice_count + 1 >= KVO_LATTICE_ARCS) return SENT_LATTICE_FULL;
    if (w.lattice_count >= KVO_LATTICE_ARCS) return SENT_LATTICE_FULL;
    kvo_lattice_arc& arc = w.lattice[size_t(w.lattice_count++)];
    arc = kvo_lattice_arc{};
    arc.from = uint8_t(from);
    arc.to = uint8_t(to);
    count = std::min<size_t>(count, 64);
    std::copy(codes, codes + count, arc.codes);
    arc.count = uint8_t(count);
    arc.kind = kind;
    arc.cost = cost;
    return 0;
}

// Each spelling in the entry's comma-separated list becomes one arc over the whole morph, however
// long the spelling is. An entry without a list adds nothing and is no error.
int Homonyms(kvo_session s, const kvo_bunsetsu_morph& m, int from) {
    char list[256];
    int r = pvl_entry_get_list_text(s->kernel, m.dict_id, uint32_t(m.entry), list, sizeof list);
    if (r <= 0) return 0;
    const std::string all(list, size_t(r));
    size_t at = 0;
    while (at <= all.size()) {
        // Searching by byte cannot split a character: the second byte of a Shift-JIS character is
        // 0x40 or above, and a comma is 0x2C.
        size_t end = all.find(',', at);
        if (end == std::string::npos) end = all.size();
        const std::vector<uint16_t> codes = Codes(all.substr(at, end - at));
        at = end + 1;
        if (codes.empty()) continue;
        if (int e = AddArc(s->tparam->work, from, from + m.length, codes.data(), codes.size(), 1,
                           s->tparam->homonym_cost, true))
            return e;
    }
    return 0;
}

// Variants of one run of text over [from, ...), piece by piece.
int Variants(kvo_session s, const std::string& run, int from) {
    const SentenceParams& t = *s->tparam;
    const std::vector<uint16_t> codes = Codes(run);
    size_t k = 0;
    while (k < codes.size()) {
        // The run is cut into pieces of one character kind, and pieces other than hiragana,
        // katakana and kanji get no variants. The three arc kinds 2, 0x12 and 0x22 share bit 2,
        // which MatchMorph tests.
        const int kind = CharKindOf(codes[k]);
        size_t e = k + 1;
        while (e < codes.size() && CharKindOf(codes[e]) == kind) ++e;
        uint8_t arcKind = 0, weight = 0;
        if (kind == KIND_HIRAGANA) arcKind = 2, weight = t.hiragana_variant_weight;
        if (kind == KIND_KATAKANA) arcKind = 0x12, weight = t.katakana_variant_weight;
        if (kind == KIND_KANJI) arcKind = 0x22, weight = t.kanji_variant_weight;
        if (arcKind) {
            const std::string piece = Text(codes.data() + k, e - k);
            std::vector<std::string> entries;
            if (int r = generate_variants(piece, 7, 31, t.tables, entries)) return 0x300 | r;
            for (const std::string& entry : entries) {
                // Entries read as cost, colon, text. One that is too long for the buffer or does
                // not parse ends the list for this piece, and the variants already added stay.
                int cost = 0;
                char text[256] = {};
                if (entry.size() >= sizeof text ||
                    std::sscanf(entry.c_str(), "%d:%255s", &cost, text) != 2)
                    break;
                // The text's own arcs cost 0, so a variant is given at least 1 before weighting;
                // with a weight of 3 it then costs 3 rather than tying with the original.
                if (cost == 0) cost = 1;
                Difference d;
                if (!FindDifference(piece, text, d)) continue;
                // Only the changed part becomes an arc; the rest of the word runs over the
                // character arcs. With the run at 2, the piece at 1 within it and the change at 1
                // within the piece, the arc starts at 4.
                const int at = from + int(k) + d.start;
                if (int r = AddArc(s->tparam->work, at, at + d.length, d.replacement.data(),
                                   d.replacement.size(), arcKind, cost * weight, true))
                    return r;
            }
        }
        k = e;
    }
    return 0;
}

// The katakana and kanji runs of a bunsetsu are short for the morphs that
// cover them, or it holds an unknown word.
bool WantsVariants(const SentenceParams& t, const kvo_bunsetsu& b) {
    // Maps each character to the index of its morph, so that the morphs touched by a run can be
    // counted from its two ends.
    std::vector<int> morphOf;
    for (int i = 0; i < b.morph_count; ++i)
        for (int c = 0; c < b.morphs[i].length; ++c) morphOf.push_back(i);
    for (int i = 0; i < b.morph_count; ++i)
        if (b.morphs[i].pos == 222) return true;
    const int n = std::min<int>(Chars(b), int(morphOf.size()));
    for (int k = 0; k < n;) {
        const int kind = CharKindOf(b.codes[k]);
        int e = k + 1;
        while (e < n && CharKindOf(b.codes[e]) == kind) ++e;
        if (kind == KIND_KATAKANA || kind == KIND_KANJI) {
            const int morphs = morphOf[size_t(e - 1)] - morphOf[size_t(k)] + 1;
            const int word = kind == KIND_KATAKANA ? t.katakana_word_length : t.kanji_word_length;
            // If the word length were 3, a katakana run of 4 characters over 2 morphs would be
            // short (4 < 6) and ask for variants, while the same run in one morph would not.
            if (e - k < word * morphs) return true;
        }
        k = e;
    }
    return false;
}

}  // namespace

// Lays out one bunsetsu with positions counted from its own start: a free arc for each character,
// arcs for homonyms, then variants if the division looks doubtful. At any position the character
// arc is added before the alternatives, and Chain depends on that order to prefer the unchanged
// spelling.
int TenkaiLattice(kvo_session s, const kvo_bunsetsu& b) {
    SentenceParams& t = *s->tparam;
    SentenceWork& w = t.work;
    w.lattice_count = 0;
    int p = 0;
    for (int i = 0; i < b.morph_count; ++i) {
        const kvo_bunsetsu_morph& m = b.morphs[i];
        const int from = p;
        for (int c = 0; c < m.length && p < Chars(b); ++c, ++p)
            if (int r = AddArc(w, p, p + 1, &b.codes[p], 1, 0, 0, false)) return r;
        if (m.flags & ENTRY_HOMONYM)
            if (int r = Homonyms(s, m, from)) return r;
    }
    if (WantsVariants(t, b)) {
        std::string run;
        int runStart = 0;
        p = 0;
        // The extra turn at morph_count flushes the last run. A homonym morph also ends a run, so
        // no variant replaces or reaches across it.
        for (int i = 0; i <= b.morph_count; ++i) {
            const bool end = i == b.morph_count;
            const bool homonym = !end && (b.morphs[i].flags & ENTRY_HOMONYM);
            if (end || homonym) {
                if (!run.empty())
                    if (int r = Variants(s, run, runStart)) return r;
                run.clear();
            }
            if (end) break;
            const int length = b.morphs[i].length;
            if (!homonym) {
                if (run.empty()) runStart = p;
                if (p < Chars(b)) run += Text(&b.codes[p], size_t(std::min(length, Chars(b) - p)));
            }
            p += length;
        }
    }
    // The closing arc holds a zero code, at which AnalyzeArcs stops reading.
    const uint16_t zero = 0;
    return AddArc(w, Chars(b), Chars(b) + 1, &zero, 1, 0, 0, false);
}

// Reduces a variant to the smallest replacement by stripping the shared start and then the shared
// end. For ABCD against AXCD this gives start 1, length 1 and replacement X. Variants that are
// empty, odd in size, equal to the piece or begin below 0x7E are refused.
bool FindDifference(const std::string& piece, const std::string& variant, Difference& out) {
    if (variant.empty() || variant.size() % 2 || uint8_t(variant[0]) < 0x7E || variant == piece)
        return false;
    const std::vector<uint16_t> o = Codes(piece), v = Codes(variant);
    const int no = int(o.size()), nv = int(v.size());
    int k = 0;
    while (k < no && k < nv && o[size_t(k)] == v[size_t(k)]) ++k;
    // The shared end never overlaps the shared start.
    int t = 0;
    while (t < no - k && t < nv - k && o[size_t(no - 1 - t)] == v[size_t(nv - 1 - t)]) ++t;
    int oStart = k, oEnd = no - t, vStart = k, vEnd = nv - t;
    // An arc needs at least one character on both sides. For AB against AXB the change is a bare
    // insertion, so it widens to A replaced by AX; for AB against XAB it widens forwards to A
    // replaced by XA.
    if (oEnd == oStart || vEnd == vStart) {
        // Nothing of the piece, or nothing of the variant, in the change:
        // it takes in the character before (or, at the start, after).
        if (oStart > 0) {
            --oStart;
            --vStart;
        } else {
            ++oEnd;
            ++vEnd;
        }
    }
    if (oEnd <= oStart || vEnd <= vStart || vEnd - vStart > 64) return false;
    out.start = oStart;
    out.length = oEnd - oStart;
    out.replacement.assign(v.begin() + vStart, v.begin() + vEnd);
    return true;
}

// Builds a kernel lattice from the arcs and analyses it; a negative method asks for the best path,
// others pass method and n through. Reading stops at count or at the first empty or zero-coded
// arc. On failure the list is null.
int AnalyzeArcs(kvo_session s, const kvo_lattice_arc* arcs, int count, pvl_morph_node** list,
                int method, int n) {
    *list = nullptr;
    pvlp kernel = s->kernel;
    if (pvl_reset_lattice_memory(kernel)) return KernelCode(kernel);
    CoreScope scope(kernel->core);
    vell* v = nullptr;
    if (int r = vell_create(&v)) return KVO_LATTICE | r;
    int added = 0;
    for (int i = 0; i < count && arcs[i].count > 0 && arcs[i].codes[0] != 0; ++i) {
        vell_arc* arc = nullptr;
        int r = vell_add_arc(v, arcs[i].from, arcs[i].to, &arc);
        if (!r) r = vell_arc_set_codes(arc, arcs[i].codes, std::min<int>(arcs[i].count, 64));
        if (!r) r = vell_arc_set_value(arc, arcs[i].cost);
        if (r) return KVO_LATTICE | r;
        ++added;
    }
    if (added == 0) return KVO_LATTICE | VELL_BAD_INPUT;
    if (int r = vell_init_for_perse(v)) return KVO_LATTICE | r;
    int16_t steps = 0;
    vell_get_length(v, &steps);
    // Erroneous entries are cut for this analysis unless the session allows them, so that they do
    // not win as corrections. They are allowed again straight after the analysis, before its
    // result is tested, so the cut does not outlast it.
    if (s->allow_erroneous != 1) pvl_cut_erroneous(kernel);
    int r = method < 0 ? pvl_analyze_vell_best(kernel, v, steps, list)
                       : pvl_analyze_vell(kernel, v, steps, list, method, n);
    pvl_allow_erroneous(kernel);
    vell_destroy(v);
    if (r == PVL_OK) return 0;
    *list = nullptr;
    // The missing path is recorded in the kernel first, because KernelCode reports what is
    // recorded there.
    if (r == PVL_FAIL) pvl_set_error(kernel, PVL_E_NO_PATH);
    return KVO_LATTICE | KernelCode(kernel);
}

namespace {

// A chain of candidate arcs from a to b spelling the codes; the first
// found in lattice order.
bool Chain(const SentenceWork& w, int a, int b, const uint16_t* codes, size_t count,
           std::vector<const kvo_lattice_arc*>& chain) {
    // Searches depth first and drops an arc again when the rest cannot be spelled. The codes must
    // run out exactly at b, and an arc must lead forward, which keeps the recursion finite. Since
    // character arcs come first at each position, unchanged text matches itself.
    for (int i = 0; i < w.lattice_count; ++i) {
        const kvo_lattice_arc& arc = w.lattice[size_t(i)];
        if (arc.from != a || arc.to > b || arc.count == 0 || arc.count > count ||
            !std::equal(arc.codes, arc.codes + arc.count, codes))
            continue;
        chain.push_back(&arc);
        if (arc.to == b ? arc.count == count
                        : (arc.to > a && Chain(w, arc.to, b, codes + arc.count,
                                               count - arc.count, chain)))
            return true;
        chain.pop_back();
    }
    return false;
}

// The corrections that one morph of a candidate analysis stands for.
int MatchMorph(kvo_session s, const Morph& m, int bunsetsuStart) {
    // Finds the arcs that spell the morph and records those that are not the text's own. A morph
    // of a bunsetsu starting at 5 that covers 2 to 4 gets offset 14 and length 4. If no chain
    // spells it, or its chain has only kind 0 arcs, nothing is recorded.
    SentenceWork& w = s->tparam->work;
    int a = 0, b = 0;
    pvl_morph_get_position(m, &a, &b);
    const std::string surface = MorphSurface(m);
    const int at = 2 * (bunsetsuStart + a);
    if (pvl_morph_get_flags(m) & ENTRY_ERRONEOUS) return AddItem(w, at, 2 * (b - a), surface, 4);
    const std::vector<uint16_t> codes = Codes(surface);
    std::vector<const kvo_lattice_arc*> chain;
    if (!Chain(w, a, b, codes.data(), codes.size(), chain)) return 0;
    std::vector<CorrectionItem> local;
    uint8_t rules = 0;
    for (const kvo_lattice_arc* arc : chain) {
        if (arc->kind == 0) continue;
        if (local.size() + 1 >= kItemsMax) return SENT_ITEMS_FULL;
        CorrectionItem it;
        it.offset = 2 * (bunsetsuStart + arc->from);
        it.length = 2 * (arc->to - arc->from);
        SetText(it.text, Text(arc->codes, arc->count));
        it.rule = arc->kind;
        rules |= arc->kind;
        local.push_back(it);
    }
    if (local.empty()) return 0;
    // If a spelling variant took part, the whole morph is given as one item with the kinds
    // combined, for example 1 and 0x22 as 0x23. Homonyms alone are recorded arc by arc.
    if (rules & 2) return AddItem(w, at, 2 * (b - a), surface, rules);
    if (local.size() == 1 && local[0].rule != 1) return SENT_ODD_ITEM;
    for (const CorrectionItem& it : local)
        if (int r = AddItem(w, it.offset, it.length, it.text, it.rule)) return r;
    return 0;
}

// The corrections of one bunsetsu from its candidate lattice.
int Candidates(kvo_session s, int bunsetsuStart) {
    SentenceWork& w = s->tparam->work;
    pvl_morph_node* list = nullptr;
    if (int r = AnalyzeArcs(s, w.lattice.data(), w.lattice_count, &list)) return r;
    for (pvl_morph_node* node = list; node; node = node->next) {
        const Morph& m = *node->morph;
        if (pvl_morph_is_special(m)) continue;
        // Morphs flagged ENTRY_FAMED yield corrections only if the session refers to them.
        if (!s->refer_famed && (pvl_morph_get_flags(m) & ENTRY_FAMED)) continue;
        if (int r = MatchMorph(s, m, bunsetsuStart)) return r;
    }
    return 0;
}

// Proofreads the divided bunsetsu.
int ProofreadBunsetsu(kvo_session s) {
    SentenceWork& w = s->tparam->work;
    for (int i = 0; i < w.bunsetsu_count && w.bunsetsu[size_t(i)].length > 0; ++i) {
        const kvo_bunsetsu b = w.bunsetsu[size_t(i)];
        w.lattice_count = 0;
        // A bunsetsu that may not be expanded gets no second analysis; rule 4 items from its
        // division remain.
        if (CheckTenkai(s, b) != 0) continue;
        if (int r = TenkaiLattice(s, b)) return r;
        if (int r = Candidates(s, b.start)) return r;
    }
    return 0;
}

int KouseiText(kvo_session s, const std::string& chunk) {
    if (int r = MakeBunsetsu(s, chunk)) return r;
    return ProofreadBunsetsu(s);
}

}  // namespace

// Merges two sequences, rule 4 and the rest, each expected in offset order; on equal offsets the
// other rule goes first. Rule 4 at 4 and 10 with others at 4 and 8 gives other 4, wrong 4, other
// 8, wrong 10. The links point into w.corrections, so the list belongs to the session and lasts
// until its records are refilled.
int MergeAndLink(SentenceWork& w, int count, kvo_correction_rec** out) {
    *out = nullptr;
    if (count == 0) return 0;
    std::vector<kvo_correction_rec> wrong, other;
    for (int i = 0; i < count; ++i)
        (w.corrections[size_t(i)].rule == 4 ? wrong : other).push_back(w.corrections[size_t(i)]);
    size_t a = 0, b = 0;
    for (int i = 0; i < count; ++i) {
        const bool takeWrong =
            b == other.size() || (a < wrong.size() && wrong[a].offset < other[b].offset);
        w.corrections[size_t(i)] = takeWrong ? wrong[a++] : other[b++];
    }
    for (int i = 0; i < count; ++i)
        w.corrections[size_t(i)].next = i + 1 < count ? &w.corrections[size_t(i + 1)] : nullptr;
    *out = &w.corrections[0];
    return 0;
}

namespace {

// Copies the chunk's items into the records; false when they are full.
bool CopyItems(SentenceWork& w, int chunkOffset, int& count) {
    // The count runs on across chunks, while the items start afresh for each.
    for (int i = 0; i < w.item_count; ++i) {
        if (count >= int(kCorrectionsMax)) return false;
        const CorrectionItem& it = w.items[size_t(i)];
        kvo_correction_rec& r = w.corrections[size_t(count++)];
        r.offset = it.offset + chunkOffset;
        r.length = it.length;
        std::memcpy(r.text, it.text, sizeof r.text);
        r.rule = it.rule;
        r.next = nullptr;
    }
    return true;
}

// Protections are kept for the calls that use those set beforehand with ProtectMorph, and dropped
// for those that start from plain text.
void Reset(kvo_session s, bool keepProtections) {
    s->status = 0;
    SentenceWork& w = s->tparam->work;
    if (!keepProtections) w.protections.clear();
    w.corrections[0].next = nullptr;
    w.ClearCounts();
}

// Proofreads the chunks of a text (up to its terminator or a line feed);
// the records filled go to count.
int Chunks(kvo_session s, const char* text, size_t bytes, int& count) {
    SentenceWork& w = s->tparam->work;
    std::string chunk;
    int offset = 0;
    // Offset is the byte position of the current chunk in the text. After four characters and a
    // separator the next chunk starts at 10; an empty chunk, as between two separators, moves it
    // by the separator's 2 alone. Counts are cleared after copying so that the next chunk does not
    // repeat these items.
    auto flush = [&]() -> int {
        if (chunk.empty()) {
            offset += 2;
            return 0;
        }
        if (int r = KouseiText(s, chunk)) return r | KVO_CAT_ANALYSIS;
        if (!CopyItems(w, offset, count)) return SENT_LIST_FULL;
        offset += 2 + int(chunk.size());
        chunk.clear();
        w.ClearCounts();
        return 0;
    };
    // A half character at the end stops the loop just as the terminator does, so chunks hold whole
    // characters only.
    for (size_t i = 0; i + 1 < bytes + 1; i += 2) {
        if (i >= bytes || text[i] == 0 || text[i] == '\n' || i + 1 >= bytes || text[i + 1] == 0)
            break;
        const uint16_t c = CodeAt(text, i / 2);
        if (c == kMaru || c == kTen) {
            if (int r = flush()) return r;
        } else {
            chunk.append(text + i, 2);
        }
    }
    if (!chunk.empty())
        if (int r = flush()) return r;
    return 0;
}

}  // namespace

int CorrectString(kvo_session s, char* text, int maximum, kvo_correction_rec** out) {
    *out = nullptr;
    Reset(s, false);
    size_t bytes = std::strlen(text);
    // A negative maximum means no limit. Otherwise the caller's buffer itself is cut: a maximum of
    // 5 on eight bytes leaves five, of which two characters are read.
    if (maximum >= 0 && bytes > size_t(maximum)) {
        text[maximum] = 0;
        bytes = size_t(maximum);
    }
    int count = 0;
    if (int r = Chunks(s, text, bytes, count)) return r;
    return MergeAndLink(s->tparam->work, count, out);
}

// Removes the protected ranges, proofreads what is left as one joined text and moves the offsets
// back. Without ranges it works on a copy, since CorrectString may write to its text.
int CorrectProtected(kvo_session s, const char* text, int length, const kvo_protected_range* r,
                     int count, kvo_correction_rec** out) {
    *out = nullptr;
    if (!r || count <= 0) {
        std::string copy(text, std::min(std::strlen(text), size_t(std::max(length, 0))));
        return CorrectString(s, copy.data(), int(copy.size()), out);
    }
    Reset(s, false);
    const size_t bytes = std::min(std::strlen(text), size_t(std::max(length, 0)));
    std::vector<kvo_protected_range> ranges(r, r + count);
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const auto& x, const auto& y) { return x.offset < y.offset; });
    // Sorting first means each range need only be compared with its successor. Ranges that overlap
    // or merely touch are refused: one at 2 with length 2 cannot be followed by one at 4.
    for (size_t k = 0; k < ranges.size(); ++k) {
        const kvo_protected_range& g = ranges[k];
        if (g.offset < 0 || g.length < 0 || size_t(g.offset) + size_t(g.length) > bytes ||
            (k + 1 < ranges.size() && ranges[k + 1].offset <= g.offset + g.length))
            return SENT_RANGES;
    }
    // The text without the protected bytes; each range's place in it.
    std::string filtered;
    std::vector<int> placed;
    size_t at = 0;
    for (const kvo_protected_range& g : ranges) {
        filtered.append(text + at, size_t(g.offset) - at);
        placed.push_back(int(filtered.size() / 2));
        at = size_t(g.offset + g.length);
    }
    filtered.append(text + at, bytes - at);
    if (filtered.empty()) return 0;
    int filled = 0;
    if (int e = Chunks(s, filtered.c_str(), filtered.size(), filled)) return e;
    SentenceWork& w = s->tparam->work;
    // A record moves by the lengths of the ranges removed at or before its position. With a range
    // at 4 of length 2, a correction at 4 in the joined text returns to 6 and one at 2 stays.
    for (int i = 0; i < filled; ++i) {
        kvo_correction_rec& rec = w.corrections[size_t(i)];
        const int position = rec.offset / 2;
        int shift = 0;
        for (size_t k = 0; k < ranges.size(); ++k)
            if (placed[k] <= position) shift += ranges[k].length;
        rec.offset += shift;
    }
    return MergeAndLink(w, filled, out);
}

// Starts from an analysis the caller already has, so there are no chunks and offsets follow the
// positions of the list's morphs.
int CorrectMorphList(kvo_session s, pvl_morph_node* list, kvo_correction_rec** out) {
    *out = nullptr;
    // Protections set on this list's morphs hold for this call.
    Reset(s, true);
    SentenceWork& w = s->tparam->work;
    int r = DivideMorphs(s, list);
    if (r) return r | KVO_CAT_ANALYSIS;
    r = ProofreadBunsetsu(s);
    int count = 0;
    if (!r && !CopyItems(w, 0, count)) r = SENT_LIST_FULL;
    w.ClearCounts();
    w.protections.clear();
    // A code with a category in its high byte is passed on as it is; a bare one is given the
    // analysis category.
    if (r) return r & 0xFF00 ? r : r | KVO_CAT_ANALYSIS;
    return MergeAndLink(w, count, out);
}

// Must come before CorrectMorphList or TenkaiAndAnalyze, which keep protections; CorrectString and
// CorrectProtected clear them. Protecting a morph twice takes two places.
int ProtectMorph(kvo_session s, const Morph& m) {
    auto& p = s->tparam->work.protections;
    if (p.size() >= kProtectionsMax) return SENT_PROTECTIONS_FULL;
    int first = 0, end = 0;
    pvl_morph_get_position(m, &first, &end);
    p.emplace_back(first, end);
    return 0;
}

// Prints the lattice analysis of each bunsetsu to standard output instead of returning
// corrections. The rows of morphs are printed here for method 0 only. The first error ends the
// loop and is returned.
int TenkaiAndAnalyze(kvo_session s, const std::string& text, int method, int count) {
    SentenceWork& w = s->tparam->work;
    Reset(s, true);
    int status = MakeBunsetsu(s, text);
    for (int i = 0; !status && i < w.bunsetsu_count && w.bunsetsu[size_t(i)].length > 0; ++i) {
        const kvo_bunsetsu b = w.bunsetsu[size_t(i)];
        w.lattice_count = 0;
        if (CheckTenkai(s, b) == 0) {
            status = TenkaiLattice(s, b);
        } else {
            // Unlike in proofreading, a bunsetsu that may not be expanded is still analysed, from
            // its own characters alone. It gets no closing arc, so the arc count ends the reading.
            for (int p = 0; !status && p < Chars(b); ++p)
                status = AddArc(w, p, p + 1, &b.codes[p], 1, 0, 0, false);
        }
        pvl_morph_node* list = nullptr;
        if (!status) status = AnalyzeArcs(s, w.lattice.data(), w.lattice_count, &list, method, count);
        if (status) break;
        if (method == 0) {
            for (pvl_morph_node* n = list; n; n = n->next) {
                const Morph& m = *n->morph;
                std::printf("%3d %3d %3d", m.lc, m.rc, m.sc);
                if (pvl_morph_is_special(m)) {
                    std::printf(" *\n");
                    continue;
                }
                const char* pos = pvl_morph_get_formatted_pos_name(s->kernel, m);
                std::printf(" %s%s\n", pos ? pos : "", MorphSurface(m).c_str());
            }
        }
        std::printf("\n");
    }
    std::fflush(stdout);
    w.ClearCounts();
    return status;
}

}  // namespace kelva::kvo
