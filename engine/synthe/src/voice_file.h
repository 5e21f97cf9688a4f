// A voice dictionary file read from its bytes: the checked header, the
// context index, the units and the waveform data. Holds spans into the
// bytes, which must outlive it. Immutable once read, so one VoiceFile may
// be read by any number of threads.
#pragma once

#include <cstdint>
#include <span>

#include "context_index.h"
#include "voice_header.h"
#include "voice_units.h"

namespace kelva::synthe {

class VoiceFile {
  public:
    // Reads and checks the whole file. Throws VoiceFileError.
    explicit VoiceFile(std::span<const uint8_t> file);

    const VoiceHeader& Header() const { return header_; }
    const ContextIndex& Index() const { return index_; }
    const VoiceUnits& Units() const { return units_; }
    // The waveform data: from its section offset to the end of the file.
    std::span<const uint8_t> WaveData() const { return waveData_; }

  private:
    VoiceHeader header_;
    std::span<const uint8_t> waveData_;
    VoiceUnits units_;
    ContextIndex index_;
};

}  // namespace kelva::synthe
