// Makes the voice dictionary: designs the script, renders its words on
// several threads at the HTS voice's own rate with the pitch held flat,
// resamples each to the voice file's rate, cuts it into segments and adds
// it as one unit.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "unit_segmenter.h"
#include "voice_file_builder.h"

namespace kelva::voice_data {

struct VoiceMakerOptions {
    std::string htsVoice;
    unsigned rate = 22050;
    // Near the median pitch of the voice's sentences, so that the recorded
    // periods are mostly shortened or lengthened little; whole periods at
    // 48000, 16000 and 8000 Hz (162, 54 and 27 samples).
    double f0 = 8000.0 / 27;
    double volumeDb = -4.0;  // renders of the script peak near full scale otherwise
    unsigned threads = 1;
    bool tiny = false;
};

struct VoiceMakerReport {
    size_t units = 0;
    double seconds = 0;  // of rendered speech
    double peak = 0;     // the loudest sample, of full scale
    size_t wantedTriples = 0, coveredTriples = 0;
};

// progress(done, total) is called from the calling thread now and then.
// Throws std::runtime_error when the voice cannot be rendered.
synthe::VoiceFileBuilder MakeVoice(const VoiceMakerOptions& options, VoiceMakerReport& report,
                                   const std::function<void(size_t, size_t)>& progress = {});

}  // namespace kelva::voice_data
