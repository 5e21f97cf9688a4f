// The check of a read-only index when it is opened: once it has passed,
// its searches walk without testing each step against the arrays' bounds.
#include <algorithm>
#include <cstring>
#include <vector>

#include "walk.h"

namespace kelva::trie {

namespace {

// What the code table gives a walk: the codes that a character or the
// terminator has, and the largest. A character without a code steps one
// past the largest, where no node has a child: the farthest a step goes
// past a node's base.
struct StepCodes {
    CodeView view;
    uint32_t largest = 0;
    std::vector<uint8_t> given;  // by code: 1 when a character or the terminator has it

    explicit StepCodes(const tp* h) : view(h) {
        for (uint32_t k = 0; k <= view.count && k < h->index_code_table.size(); ++k)
            largest = std::max<uint32_t>(largest, view.table[k]);
        given.assign(size_t(largest) + 1, 0);
        for (uint32_t k = 0; k <= view.count && k < h->index_code_table.size(); ++k)
            given[view.table[k]] = view.table[k] != 0;
    }
    bool Given(int64_t code) const {
        return code > 0 && code <= int64_t(largest) && given[size_t(code)] != 0;
    }
};

// A leaf's tail entry lies inside the tail: its record block at pos when
// the leaf was reached on the terminator, else a string of coded characters
// (read through the verified handle's code tables, made beforehand) that
// ends inside the tail, and the block after it.
bool EntryFits(const tp* h, uint64_t pos, bool onTerminator) {
    const uint8_t* tail = h->tail.Data();
    const uint64_t size = h->tail.Size();
    const Verified& v = h->verified;
    if (!onTerminator) {
        if (v.CharBytes() == 2) {
            for (; pos + 1 < size && tail[pos]; pos += 2)
                if (v.wide[size_t(tail[pos]) << 8 | tail[pos + 1]] == v.none) return false;
        } else {
            for (; pos < size && tail[pos]; ++pos)
                if (v.step[tail[pos]] == v.none) return false;
        }
        if (pos >= size || tail[pos]) return false;  // no NUL inside the tail
        ++pos;
    }
    uint32_t count = 0;
    return pos <= UINT32_MAX && RecordBlock(h, static_cast<uint32_t>(pos), &count) != nullptr;
}

// Elements past the highest in use are never part of the index; a walk
// that trusts its steps may land on them, so they read as free.
void ClearPast(Region& array, uint64_t limit, size_t elementSize) {
    const uint64_t used = limit * elementSize;
    if (array.Size() > used) std::memset(array.Data() + used, 0, array.Size() - used);
}

// Every element that a walk can reach on a code from a node it stands on
// (an inner node below the limit whose base plus a given code names it as
// its parent) is an inner node whose steps stay inside the array and its
// slack, or a leaf whose tail entry fits; a terminator child is a leaf; and
// no node names as its child the element one past the largest code from
// its base, where a character without a code steps.
bool VerifyDoubleArray(tp* h, const StepCodes& codes, uint64_t padded) {
    if (Elements(h) < 2) return false;
    const uint64_t limit = std::min<uint64_t>(uint64_t(HighestUsed(h)) + 1, Elements(h));
    if (limit < 2) return false;
    ClearPast(h->base_check, limit, 8);
    const uint32_t terminator = codes.view.table[0];
    auto stepsInside = [&](int32_t base) { return uint64_t(base) + codes.largest + 1 < padded; };
    if (Base(h, 1) <= 0 || !stepsInside(Base(h, 1))) return false;
    for (uint64_t x = 2; x < limit; ++x) {
        const int32_t parent = Check(h, uint32_t(x));
        if (parent <= 0 || uint64_t(parent) >= limit) continue;
        const int32_t parentBase = Base(h, uint32_t(parent));
        if (parentBase <= 0) continue;
        const int64_t code = int64_t(x) - parentBase;
        if (code == int64_t(codes.largest) + 1) return false;
        if (!codes.Given(code)) continue;
        const int32_t base = Base(h, uint32_t(x));
        const bool onTerminator = code == terminator;
        if (base > 0) {
            if (onTerminator || !stepsInside(base)) return false;
        } else if (base < 0) {
            if (!EntryFits(h, uint64_t(-int64_t(base)), onTerminator)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Labels name no node, so every word in use is checked: its label is the
// terminator's 0 or a coded character (a character without a code never
// meets its own label where it steps), an inner node's children lie inside
// the array and its slack and are not the terminator's, and a leaf's tail
// entry fits.
bool VerifyClct(tp* h, const StepCodes& codes, uint64_t padded) {
    const uint64_t words = h->trie.Size() / 4;
    if (words < 2) return false;
    const uint64_t limit = std::min<uint64_t>(uint64_t(WordAt(h, 0)) + 1, words);
    if (limit < 2) return false;
    ClearPast(h->trie, limit, 4);
    auto innerFits = [&](uint32_t w) {
        const uint32_t next = w >> 8;
        return !(w & 0x80000000u) && next != 0 && uint64_t(next) + codes.largest + 1 < padded;
    };
    if (!innerFits(WordAt(h, 1))) return false;
    for (uint64_t x = 2; x < limit; ++x) {
        const uint32_t w = WordAt(h, uint32_t(x));
        if (w == 0) continue;
        const uint32_t label = w & 0xFF;
        if (label != 0 && !CodeOf(h, label)) return false;
        if (w & 0x80000000u) {
            if (!EntryFits(h, (w >> 8) & 0x7FFFFF, label == 0)) return false;
        } else if (label == 0 || !innerFits(w)) {
            return false;
        }
    }
    return true;
}

}  // namespace

uint64_t SlackElements(const tp* h) {
    return uint64_t(StepCodes(h).largest) + 2;
}

bool VerifyIndex(tp* h, uint64_t slackElements) {
    h->verified = Verified{};
    const bool clct = IsClct(h);
    if (clct && h->info.key_character_type == TWO_BYTE) return true;  // no search takes it
    const StepCodes codes(h);
    if (h->index_code_table.empty() || codes.view.table[0] == 0) return false;
    // A step is worked out in 32 bits.
    const uint64_t padded = (clct ? h->trie.Size() / 4 : Elements(h)) + slackElements;
    if (padded > UINT32_MAX) return false;

    // The searches' code tables, which the check of tail strings reads too;
    // the handle counts as verified only once the check has passed.
    Verified& v = h->verified;
    const uint32_t cs = static_cast<uint32_t>(CharSize(h));
    v.begin = codes.view.begin;
    v.count = codes.view.count;
    v.codes.assign(codes.view.table, codes.view.table + codes.view.count + 1);
    v.step[0] = v.codes[0];
    v.none = codes.largest + 1;
    for (uint32_t b = 1; b < 256; ++b) v.step[b] = codes.view.Of(b) ? codes.view.Of(b) : v.none;
    if (cs == 2) {
        v.wide.assign(0x10000, v.none);
        for (uint32_t value = 0x100; value < 0x10000; ++value)
            if ((value & 0xFF) && codes.view.Of(value)) v.wide[value] = codes.view.Of(value);
    }
    v.countField = static_cast<uint32_t>(CountFieldSize(h));
    v.recordLength = BlockSize(h, 1) - v.countField;
    v.form = Verified::Form(h->info.index_type, cs);
    const bool sound = clct ? VerifyClct(h, codes, padded) : VerifyDoubleArray(h, codes, padded);
    if (!sound) h->verified = Verified{};
    return sound;
}

}  // namespace kelva::trie
