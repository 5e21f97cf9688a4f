/*
 * Answers which recorded unit positions suit a phoneme in its right-hand context, using a
 * two-level table held in the file's own bytes. The first phoneme and its neighbour select an
 * entry, which either names a candidate list or sends the search to a row where the second
 * neighbour decides. The constructor checks all links once, so lookups can follow them without
 * checking again. The object keeps spans, not copies, so the file's bytes must outlive it.
 */
#include "context_index.h"

#include <stdexcept>
#include <string>

#include "byte_reader.h"

namespace kelva::synthe {

using namespace voice_format;

namespace {

// Tells whether a code has a column in table B, where columns count from kVowelA. Callers test it
// before subtracting, as a smaller code would give a wrong column.
bool IsVowelOfB(uint8_t code) {
    return code >= kVowelA && code <= kDevoicedU;
}

}  // namespace

ContextIndex::ContextIndex(std::span<const uint8_t> section,
                           const std::function<int(uint32_t)>& segmentCount) {
    // The reads follow the order of the fields in the file and cannot be rearranged. ByteReader
    // throws when a count asks for more bytes than remain, so the spans below have their full
    // size.
    ByteReader in(section, "context index");
    rowsA_ = in.U16();
    rowsB_ = in.U16();
    tableA_ = in.Bytes(2ull * rowsA_ * kCodeCount);
    tableB_ = in.Bytes(2ull * rowsB_ * kColumnsB);
    listCount_ = in.U16();
    wrapIndex_ = in.U16();
    if (listCount_ == 0) throw VoiceFileError("context index without candidate lists");
    listEnds_ = in.Bytes(2ull * listCount_);
    int32_t m = in.I32();
    // Tested before the cast, since -1 would otherwise become a count of 4294967295.
    if (m < 0) throw VoiceFileError("negative candidate count");
    candidateCount_ = static_cast<uint32_t>(m);
    units_ = in.Bytes(2ull * candidateCount_);
    positions_ = in.Bytes(candidateCount_);

    // Checks the target of one entry by its kind. Entries of another kind pass, because the
    // lookups treat them as having no list.
    auto checkEntry = [&](uint16_t e) {
        uint16_t v = e & kEntryValueMask;
        switch (e & kEntryKindMask) {
            case kEntryLeaf:
                if (v >= listCount_) throw VoiceFileError("index entry names a missing list");
                break;
            case kEntryDescendA:
                if (v >= rowsA_) throw VoiceFileError("index entry names a missing row");
                break;
            case kEntryDescendB:
                if (v >= rowsB_) throw VoiceFileError("index entry names a missing row");
                break;
        }
    };
    for (size_t i = 0; i < tableA_.size(); i += 2) checkEntry(LoadU16(tableA_.data() + i));
    for (size_t i = 0; i < tableB_.size(); i += 2) checkEntry(LoadU16(tableB_.data() + i));
    // RawList itself throws when the ends are out of order, so this loop checks both the order of
    // the lists and their upper bound. The sum is taken in 64 bits so it cannot wrap.
    for (uint32_t k = 0; k < listCount_; ++k) {
        CandidateRange r = RawList(k);
        if (static_cast<uint64_t>(r.start) + r.count > candidateCount_)
            throw VoiceFileError("candidate list runs past the candidates");
    }
    for (uint32_t i = 0; i < candidateCount_; ++i) {
        // A missing unit gives -1 and is refused first; a unit with no segments fails the next
        // test, as no position is below zero.
        int segments = segmentCount(LoadU16(units_.data() + 2 * i));
        if (segments < 0) throw VoiceFileError("candidate names a missing unit");
        if (positions_[i] >= segments)
            throw VoiceFileError("candidate position lies outside its unit");
    }
}

uint16_t ContextIndex::EntryA(uint32_t row, uint32_t column) const {
    if (row >= rowsA_ || column >= static_cast<uint32_t>(kCodeCount))
        throw std::out_of_range("table A");
    return LoadU16(tableA_.data() + 2 * (row * kCodeCount + column));
}

uint16_t ContextIndex::EntryB(uint32_t row, uint32_t column) const {
    if (row >= rowsB_ || column >= static_cast<uint32_t>(kColumnsB))
        throw std::out_of_range("table B");
    return LoadU16(tableB_.data() + 2 * (row * kColumnsB + column));
}

// Gives the end as stored, without the wrap correction that RawList adds.
uint16_t ContextIndex::StoredListEnd(uint32_t list) const {
    if (list >= listCount_) throw std::out_of_range("candidate list");
    return LoadU16(listEnds_.data() + 2 * list);
}

// The stored ends wrap past list W: later starts are 65500 higher than
// stored, and list W itself spans the wrap.
CandidateRange ContextIndex::RawList(uint32_t k) const {
    // Signed 64-bit values let a wrapped or disordered end show up as a negative count. With wrap
    // list 2 and stored ends 40000, 65000, 300 and 900, list 2 starts at 65000 and counts 300 -
    // 65000 + 65500 = 800. List 3 then starts at 300 + 65500 = 65800, just where list 2 stops, and
    // counts 600.
    int64_t prev = k == 0 ? 0 : StoredListEnd(k - 1);
    int64_t end = StoredListEnd(k);
    int64_t start = prev;
    int64_t count = end - prev;
    if (k > wrapIndex_ && k > 0) {
        start = prev + kListEndWrap;
    } else if (k == wrapIndex_) {
        count += kListEndWrap;
    }
    if (count < 0) throw VoiceFileError("candidate list ends out of order");
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(count)};
}

// Throws std::out_of_range for a list number at or above ListCount().
CandidateRange ContextIndex::List(uint16_t k) const {
    return RawList(k);
}

uint16_t ContextIndex::CandidateUnit(uint32_t i) const {
    if (i >= candidateCount_) throw std::out_of_range("candidate");
    return LoadU16(units_.data() + 2 * i);
}

uint8_t ContextIndex::CandidatePosition(uint32_t i) const {
    if (i >= candidateCount_) throw std::out_of_range("candidate");
    return positions_[i];
}

// Follows a descend entry: its kind picks the table, its value the row, and r the column. Only a
// leaf counts as an answer here, so the search never goes deeper than two levels.
std::optional<uint16_t> ContextIndex::SecondLevel(uint16_t entry, uint8_t r) const {
    uint16_t row = entry & kEntryValueMask;
    bool inA = (entry & kEntryKindMask) == kEntryDescendA;
    // A code without a column reads as an empty entry rather than making EntryA or EntryB throw.
    auto at = [&](uint8_t column) -> uint16_t {
        if (inA) return IsPhonemeCode(column) ? EntryA(row, column - kFirstCode) : kEntryEmpty;
        return IsVowelOfB(column) ? EntryB(row, column - kVowelA) : kEntryEmpty;
    };
    uint16_t second = at(r);
    if ((second & kEntryKindMask) == kEntryLeaf) return second & kEntryValueMask;
    // The substitution is tried just for an empty entry in table A; an entry of table B has no
    // such fallback.
    if (second == kEntryEmpty && inA) {
        // At the end of the text a unit before silence serves, and the other
        // way round.
        uint16_t swapped = kEntryEmpty;
        if (r == kEndOfText) swapped = EntryA(row, kSilence - kFirstCode);
        if (r == kSilence) swapped = EntryA(row, kEndOfText - kFirstCode);
        if ((swapped & kEntryKindMask) == kEntryLeaf) return swapped & kEntryValueMask;
    }
    return std::nullopt;
}

// Codes from silence up to the first consonant start in table A, consonants in table B. A file may
// hold fewer rows than there are codes, so a row past the end means no list instead of an
// exception.
std::optional<uint16_t> ContextIndex::Lookup(uint8_t p, uint8_t q, uint8_t r) const {
    uint16_t first = kEntryEmpty;
    if (p >= kSilence && p < kFirstConsonant) {
        if (!IsPhonemeCode(q) || static_cast<uint32_t>(p - kFirstCode) >= rowsA_)
            return std::nullopt;
        first = EntryA(p - kFirstCode, q - kFirstCode);
    } else if (IsConsonant(p)) {
        if (!IsVowelOfB(q) || static_cast<uint32_t>(p - kFirstConsonant) >= rowsB_)
            return std::nullopt;
        first = EntryB(p - kFirstConsonant, q - kVowelA);
    } else {
        return std::nullopt;
    }
    switch (first & kEntryKindMask) {
        case kEntryLeaf:
            return first & kEntryValueMask;
        case kEntryDescendA:
        case kEntryDescendB:
            return SecondLevel(first, r);
        default:
            return std::nullopt;
    }
}

// Takes the same first step as Lookup, then gathers the leaves of the whole row instead of
// choosing by the third code. The result follows column order, may name a list more than once, and
// is empty when nothing matches.
std::vector<uint16_t> ContextIndex::ListsUnder(uint8_t p, uint8_t q) const {
    uint16_t first = kEntryEmpty;
    if (p >= kSilence && p < kFirstConsonant && IsPhonemeCode(q) &&
        static_cast<uint32_t>(p - kFirstCode) < rowsA_)
        first = EntryA(p - kFirstCode, q - kFirstCode);
    else if (IsConsonant(p) && IsVowelOfB(q) && static_cast<uint32_t>(p - kFirstConsonant) < rowsB_)
        first = EntryB(p - kFirstConsonant, q - kVowelA);
    std::vector<uint16_t> lists;
    // For a leaf this value is the list number; for a descend entry it is the row to scan.
    uint16_t row = first & kEntryValueMask;
    switch (first & kEntryKindMask) {
        case kEntryLeaf:
            lists.push_back(row);
            break;
        case kEntryDescendA:
            // Lookup's swap of silence and end of text needs no counterpart here, as both columns
            // belong to the row being scanned.
            for (uint32_t c = 0; c < static_cast<uint32_t>(kCodeCount); ++c) {
                uint16_t e = EntryA(row, c);
                if ((e & kEntryKindMask) == kEntryLeaf) lists.push_back(e & kEntryValueMask);
            }
            break;
        case kEntryDescendB:
            for (uint32_t c = 0; c < static_cast<uint32_t>(kColumnsB); ++c) {
                uint16_t e = EntryB(row, c);
                if ((e & kEntryKindMask) == kEntryLeaf) lists.push_back(e & kEntryValueMask);
            }
            break;
    }
    return lists;
}

}  // namespace kelva::synthe
