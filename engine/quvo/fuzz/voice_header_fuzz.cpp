// Any bytes as a voice dictionary header: read, then described as the
// synthesis would be told, and checked against every capability.
#include <cstddef>
#include <cstdint>
#include <span>

#include "wave_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelva::quvo;
    QUVO_WAVEDICINFO info;
    PitchLevels levels;
    bool little = false;
    if (!ParseVoiceHeader(std::span(data, size), info, &levels, &little)) return 0;
    (void)DescribeVoice(info);
    for (int tag : {1, 7}) {
        uint32_t capability = 0;
        if (!CapabilityOf(tag, info.format.nSamplesPerSec, info.format.wBitsPerSample,
                          info.format.nChannels, capability))
            continue;
        WAVEFORMATEX format;
        (void)MakeWaveFormat(tag, capability, format);
    }
    return 0;
}
