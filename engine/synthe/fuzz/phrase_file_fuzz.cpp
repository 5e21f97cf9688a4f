// The phrase file reader over any bytes; a file it accepts is checked
// against slot texts, cut into chunks and given its prosody, so that every
// template it lets through is one the generation can walk.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mora_durations.h"
#include "phrase_chunker.h"
#include "phrase_dictionary.h"
#include "pitch_contour.h"
#include "synthesis_settings.h"

using namespace kelva::synthe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PhraseDictionary table;
    try {
        table = PhraseDictionary::Parse(std::span(data, size));
    } catch (const PhraseFileError&) {
        return 0;
    }
    SynthesisSettings settings(2);
    for (const PhraseEntry& entry : table.Entries()) {
        if (entry.groups.empty() || entry.segments.size() < entry.groups.size()) __builtin_trap();
        (void)CheckSlotTexts(entry, "カ’ナ｜アサ／ネコ｜ミセ");
        PhraseChunker chunker(entry, "カ’ナ｜アサ／ネコ｜ミセ", settings);
        PhraseChunk chunk;
        for (int n = 0; chunker.Next(chunk) == 0; ++n) {
            if (chunk.items.size() > 128 || chunk.items.size() != chunk.segmentOf.size())
                __builtin_trap();
            if (n > 100000) __builtin_trap();  // every chunk must make progress
            // The template's prosody on the chunk's durations.
            TemplateProsody prosody = chunker.Prosody(chunk);
            DurationRecords durations = ComputeDurations(chunk.items, 7.0);
            ContourSettings contour{7.0, 1.0, 100.0, &prosody};
            (void)RasteriseContour(MakePitchCommands(durations, contour));
        }
    }
    return 0;
}
