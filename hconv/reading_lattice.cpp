/*
 * Joins dictionary readings along the paths through a word's lattice and hands each new joined
 * string to the sink. WalkReadingLattice builds a Walker, whose Walk calls itself for each arc it
 * takes and records that arc in path_; Finish joins path_ once the end of the text is reached. The
 * grammar tests apply only while the sink already holds a reading, so an empty sink gets its first
 * one without them. A false result at any depth unwinds the whole walk.
 */
#include "reading_lattice.h"

#include <array>
#include <cstring>

#include "units.h"

namespace kelva::hconv {

namespace {

// Connection bits: row a (a previous word's right code) holds bit
// 7 - ((b - 1) mod 8) of byte (b - 1) / 8 for each left code b that may
// follow it. The dictionary's connection table forbids no pair of classes
// (a dear pair only costs more), so every pair of codes 1..64 connects.
constexpr std::array<std::array<uint8_t, 8>, 65> MakeConnections() {
    // Row 0 stays all zero, so code 0 on the left connects to nothing.
    std::array<std::array<uint8_t, 8>, 65> rows{};
    for (size_t a = 1; a < rows.size(); ++a)
        for (uint8_t& byte : rows[a]) byte = 0xFF;
    return rows;
}
constexpr std::array<std::array<uint8_t, 8>, 65> kConnections = MakeConnections();

constexpr char kAsterisk[] = "＊";
constexpr size_t kMaxDepth = KVO_YLAT_MAX_CHARS;
// Arcs tried before a walk gives up: a long word of many short dictionary
// words has more paths than are worth trying.
constexpr size_t kMaxSteps = 20000;

bool InRange(unsigned v, unsigned low, unsigned high) {
    return v >= low && v <= high;
}

// text points into the lattice or into Walker's own_ and is not owned here.
struct Step {
    const ylat_reading* arc;
    const char* text;  // its reading, or the character an asterisk stands for
    size_t size;
};

class Walker {
  public:
    Walker(const ylat& lattice, const uint8_t* text, size_t chars, uint8_t firstCode,
           ReadingSink& sink)
        : lattice_(lattice), text_(text), chars_(chars), firstCode_(firstCode), sink_(sink) {}

    // False when the whole walk stops.
    bool Walk(size_t at, size_t depth);

  private:
    bool FirstArcTaken(const ymorph& a) const;
    static bool LastArcRefused(const ymorph& a);
    static bool FollowsTaken(const Step& p, const ymorph& a);
    // False when the sink wants no more readings.
    bool Finish(size_t depth);

    const ylat& lattice_;
    const uint8_t* text_;
    size_t chars_;
    uint8_t firstCode_;
    ReadingSink& sink_;
    Step path_[kMaxDepth];
    char own_[kMaxDepth][3];  // characters that asterisks stand for
    // Shared by all depths, so kMaxSteps limits the walk as a whole and not one path.
    size_t steps_ = 0;
};

// With firstCode_ 5, an arc of left code 12 is refused because 12 is above 9. Left codes of 65 and
// up skip the comparison with firstCode_.
bool Walker::FirstArcTaken(const ymorph& a) const {
    const unsigned k1 = a.lc, c = firstCode_;
    if (InRange(k1, 20, 30) && k1 != 26) return false;
    if (k1 < 65) {
        const bool verb = k1 == 15 || k1 == 16;
        if ((c == 15 || c == 16) && !verb) return false;
        if (c == 14 && k1 != 14) return false;
        if (c <= 9 && k1 > 9) return false;
    }
    return true;
}

bool Walker::LastArcRefused(const ymorph& a) {
    const unsigned k3 = a.sc;
    return InRange(k3, 65, 75) || k3 == 'M' || k3 == 'N' || k3 == 'e' || (a.rc == 23 && k3 == 'f');
}

// The order of the tests matters: a left code below 20 first needs a right code in 20..30, and an
// exact match of p.sc and k1 is accepted before the classes 65..75, 'M' and 'N' are refused.
bool Walker::FollowsTaken(const Step& step, const ymorph& a) {
    const ymorph& p = *step.arc->arc;
    const unsigned k1 = a.lc;
    if (k1 < 20 && !InRange(p.rc, 20, 30)) return false;
    if (k1 == 'a' && p.sc != 'a') return false;
    if (p.sc == k1) return true;
    if (InRange(p.sc, 65, 75) || p.sc == 'M' || p.sc == 'N') return false;
    if (k1 == 254 || p.rc == 254) return true;
    if (p.rc == 0 || k1 == 0 || p.rc > 65 || k1 > 65) return false;
    if (!LatticeConnects(p.rc, k1)) return false;
    const bool oneEach = p.to && p.from && p.to->index - p.from->index == 1 && a.to && a.from &&
                         a.to->index - a.from->index == 1;
    if (oneEach && p.lc < 17 && k1 < 31) return false;
    return !(p.rc == '.' && k1 != 31 && k1 != 32);
}

bool Walker::Finish(size_t depth) {
    char joined[kMaxCandidateBytes + 1];
    size_t n = 0;
    for (size_t i = 0; i < depth; ++i) {
        // Only whole steps are copied, so a reading that is too long is cut between words.
        if (n + path_[i].size > kMaxCandidateBytes) break;
        std::memcpy(joined + n, path_[i].text, path_[i].size);
        n += path_[i].size;
    }
    joined[n] = 0;
    // An empty or known reading is passed over and the walk goes on; only the answer of Add can
    // end it here.
    if (n == 0 || sink_.Has(joined)) return true;
    return sink_.Add(joined, n);
}

bool Walker::Walk(size_t at, size_t depth) {
    if (at == chars_) return Finish(depth);
    if (at >= lattice_.node_count || depth >= kMaxDepth) return true;
    const ylat_node& node = lattice_.nodes[at];
    const char* tried = nullptr;
    for (const ylat_reading* r = node.readings; r; r = r->next) {
        // Arcs that are skipped below count as well.
        if (++steps_ > kMaxSteps) return false;
        const char* previous = tried;
        tried = r->text;
        // Only neighbours in the list are compared, so equal readings are tried once only when
        // they stand together.
        if (previous && std::strcmp(previous, r->text) == 0) continue;
        if (!r->arc || !r->to) continue;
        const ymorph& a = *r->arc;
        const size_t end = r->to->index;
        // Each arc must move forward, which bounds the recursion, and must not pass the end of the
        // word.
        if (end <= at || end > chars_) continue;
        Step step{r, r->text, std::strlen(r->text)};
        const uint16_t c = uint16_t(text_[2 * at] << 8 | text_[2 * at + 1]);
        if (std::strcmp(r->text, kAsterisk) == 0 && c != 0x8196) {
            const bool only = r == node.readings && !r->next;
            // The placeholder is used only when the node offers nothing else.
            if (!only) continue;
            const uint8_t lead = text_[2 * at], trail = text_[2 * at + 1];
            const bool plain = lead == 0x81 || (lead == 0x82 && trail < 0x9F);
            // Full-width signs, digits and Latin letters can stand for themselves; hiragana starts
            // at 0x829F. Any other character here ends the whole walk.
            if (end != at + 1 || !plain) return false;
            // Each depth has its own slot, so the text stays valid while deeper calls run.
            own_[depth][0] = char(lead);
            own_[depth][1] = char(trail);
            own_[depth][2] = 0;
            step.text = own_[depth];
            step.size = 2;
        }
        if ((a.lc == 15 || a.lc == 16) && a.rc == '?') continue;
        if (sink_.Count() > 0) {
            if (depth == 0 && !FirstArcTaken(a)) continue;
            if (end == chars_ && LastArcRefused(a)) continue;
            if (depth > 0 && !FollowsTaken(path_[depth - 1], a)) continue;
        }
        path_[depth] = step;
        if (!Walk(end, depth + 1)) return false;
    }
    return true;
}

}  // namespace

bool LatticeConnects(unsigned a, unsigned b) {
    if (a >= kConnections.size() || b == 0 || b > 64) return false;
    // For b = 10, bit is 9: byte 1, shifted right by 6.
    const unsigned bit = b - 1;
    return (kConnections[a][bit / 8] >> (7 - bit % 8)) & 1;
}

void WalkReadingLattice(const ylat& lattice, const uint8_t* text, size_t chars, uint8_t firstCode,
                        ReadingSink& sink) {
    if (chars == 0 || !lattice.nodes) return;
    Walker walker(lattice, text, chars, firstCode, sink);
    walker.Walk(0, 0);
}

}  // namespace kelva::hconv
