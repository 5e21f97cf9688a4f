// Turns one rendered word (at the voice file's rate) into the segments of
// a unit: each phoneme's span becomes the parts the unit builders know.
// Voiceless stops and affricates: a closure and the burst from where the
// energy rises again. Other phonemes: their voiced stretches as pitch
// periods cut at the pulse marks, their unvoiced stretches as noise (or
// as a burst for the voiced stops), at most three parts in an order a
// builder plays. Silence and a Q before a stop: a closure.
#pragma once

#include <vector>

#include "hts_renderer.h"
#include "voice_file_builder.h"

namespace kelva::voice_data {

struct SegmenterOptions {
    double f0 = 8000.0 / 27;   // the flat pitch the word was rendered at
    double periodLead = 4e-4;  // seconds a period starts before its pulse
    double minNoise = 3e-3;    // shorter unvoiced stretches are left out
    double minBurst = 5e-3;
    double maxSilence = 0.1;  // seconds of a silence segment
};

// Throws std::invalid_argument for a phoneme the voice file has no code for.
std::vector<synthe::VoiceFileBuilder::Segment> SegmentWord(const Rendering& word,
                                                           const SegmenterOptions& options = {});

// The samples of a rendering as 16-bit values, limited.
std::vector<int16_t> ToPcm16(const std::vector<double>& samples, size_t start, size_t end);

}  // namespace kelva::voice_data
