// Marks mode: what one synthesised chunk reports to a caller that follows
// the speech. The chunk's phonetic string is written in the phoneme
// notation, each notation character gets the duration of the phonemes it
// spells, and the division and sentence marks get the PCM byte positions
// at which they fall in the PCM the chunk actually produced.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "mora_durations.h"
#include "qd7msy6.h"

namespace kelva::synthe {

class MarkList;

// The phoneme-notation library's conversion, as the synthesis calls it:
// 0 and a NUL-terminated text in *out on success, which free releases.
struct NotationFunctions {
    int (*toNotation)(const char* phonetic, char** out) = nullptr;
    int (*free)(char* text) = nullptr;
};

struct TimelinePhoneme {
    std::string_view name;
    uint32_t ms = 0;
};

// One entry per duration record that stands for a phoneme (PhonemeName).
std::vector<TimelinePhoneme> PhonemeTimeline(const DurationRecords& durations);

// The duration in ms of each character of notation (CP932): the first
// character of a spelling gets the sum of its phonemes, its other
// characters 0; a run of "／", "｜", "．", "？", "！" or "＿" takes the
// silences that follow in the timeline; other characters get 0. Empty when
// a spelling does not match the timeline or the timeline holds phonemes
// beyond the notation's end.
std::optional<std::vector<int>> CharacterDurations(std::string_view notation,
                                                   std::span<const TimelinePhoneme> timeline);

// Where a chunk's PCM starts and how long it is.
struct ChunkPcm {
    uint64_t offset = 0;  // bytes from the start of the text
    uint64_t bytes = 0;
    int bytesPerSample = 2;
};

// Reports one chunk into info: converts chunkText with the notation
// library, lines its characters up with the chunk's durations and appends
// the notation, the character durations and the positions of the "＄Ｗ"
// and "＄Ｓ" marks; every "＄Ｗ" takes the next piece of marks. A mark at
// e ms of a chunk planned to last E ms lies at offset + (e / E of the
// chunk's real samples, less one), in bytes. False when the chunk's
// information is withheld (conversion or line-up failed, memory): info is
// then unchanged, and the pieces of the chunk's "＄Ｗ" marks are dropped so
// that the next chunks' marks keep their own pieces. Throws nothing.
bool ReportPhonemePositions(std::string_view chunkText, const DurationRecords& durations,
                            const NotationFunctions& notation, const ChunkPcm& pcm, MarkList* marks,
                            SYT_MARKINFO& info);

}  // namespace kelva::synthe
