// Feeds arbitrary bytes to the voice file reader and, when it accepts
// them, walks everything the synthesis would read: every unit segment and
// its samples, every index entry and candidate list.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "voice_file.h"
#include "wave_decoder.h"

using namespace kelva::synthe;
using namespace kelva::synthe::voice_format;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    // Only VoiceFileError is caught below. Anything else thrown on the way, such as the
    // std::out_of_range of the index accessors, escapes and stops the fuzzer as a crash.
    try {
        VoiceFile voice(bytes);
        WaveDecoder decoder(voice.Header(), voice.WaveData());
        // One buffer of 65536 samples serves every Decode call.
        std::vector<int16_t> samples(1 << 16);
        const VoiceUnits& units = voice.Units();
        for (size_t u = 0; u < units.UnitCount(); ++u)
            for (size_t s = 0; s < units.SegmentCount(u); ++s) {
                Segment seg = units.ReadSegment(u, s);
                // The volatile sink keeps the compiler from dropping these reads, whose results
                // are otherwise unused.
                volatile uint32_t sink = units.PhonemeCode(u, s) + units.Amplitude(u, s) +
                                         seg.Descriptor() +
                                         static_cast<uint32_t>(seg.TotalLength()) +
                                         static_cast<uint32_t>(seg.MiddlePeriodLength());
                (void)sink;
                // Each part is decoded, and the 2ull factor makes the product 64-bit, so doubling
                // a large 32-bit length cannot wrap.
                for (int p = 0; p < seg.partCount; ++p)
                    decoder.Decode(seg.parts[p].waveOffset, 2ull * seg.parts[p].length, samples);
            }
        const ContextIndex& index = voice.Index();
        for (int p = kFirstCode; p <= kEndOfText; ++p)
            for (int q = kFirstCode; q <= kEndOfText; ++q)
                for (int r : {int(kSilence), int(kVowelA), int(kVowelO), int(kEndOfText), q}) {
                    auto list = index.Lookup(static_cast<uint8_t>(p), static_cast<uint8_t>(q),
                                             static_cast<uint8_t>(r));
                    // No list is a normal answer for a context the voice does not cover.
                    if (!list) continue;
                    CandidateRange range = index.List(*list);
                    for (uint32_t i = range.start; i < range.start + range.count; ++i) {
                        uint16_t unit = index.CandidateUnit(i);
                        // The index made this same check when it was built, so a trap means a bad
                        // candidate got through.
                        if (index.CandidatePosition(i) >= units.SegmentCount(unit))
                            __builtin_trap();
                    }
                }
    } catch (const VoiceFileError&) {
        // Refused: the expected answer to a corrupt file.
    }
    return 0;
}
