// Writes phrase files for tests and the fuzzer's seeds: records of phrase
// items and segments in either byte order, and the template the tests
// speak.
#pragma once

#include <cstdint>
#include <vector>

#include "phrase_dictionary.h"

namespace kelva::synthe::testing {

struct PhraseSegmentLayout {
    PhraseSegment segment;
    uint32_t kind = 0;  // written as is, so that a test can write a bad one
};

struct PhraseRecordLayout {
    uint32_t number = 1;
    std::vector<PhraseGroup> groups;
    std::vector<PhraseSegmentLayout> segments;
    uint8_t extra = 0;  // bytes after the record's fixed part
};

std::vector<uint8_t> WritePhraseFile(const std::vector<PhraseRecordLayout>& records,
                                     bool bigEndian = false);

// Phrase 7: [slot] "ノ" running on, [slot] "ト" with the accent one mora
// after a flat slot and a short pause, "ネ" accented on its first mora
// ending the sentence; two breath groups with rule settings.
PhraseRecordLayout TwoSlotTemplate();

// Where the fields of the first record of a file of WritePhraseFile lie.
namespace phrase_layout {
inline constexpr size_t kHeaderLength = 4, kVersion = 8, kCount = 12, kDataOffset = 16;
inline constexpr size_t kDataSize = 20, kRecordLength = 24, kGroupCount = 32, kSegmentCount = 36,
                        kExtra = 40;
// With no extra bytes: the item block's count, its first item's length.
inline constexpr size_t kItemBlock = 44, kFirstItemLength = 48;
// The first segment, after two phrase items: its length and kind.
inline constexpr size_t kFirstSegmentLength = 48 + 2 * 28 + 4;
inline constexpr size_t kFirstSegmentKind = kFirstSegmentLength + 4 + 20;
}  // namespace phrase_layout

}  // namespace kelva::synthe::testing
