// The voice file as one synthesis instance uses it: the shared mapping
// from the registry, the checked file, the pitch levels and the instance's
// own decoder. Owned by the instance; not thread-safe (the mapped file
// itself is read-only and shared).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "voice_file.h"
#include "voice_file_registry.h"
#include "wave_decoder.h"

namespace kelva::synthe {

class VoiceDictionary {
  public:
    // Opens the file through the registry and checks it. Throws
    // VoiceFileError for a missing or rejected file (the reference is
    // released again at once), std::bad_alloc for lack of memory.
    VoiceDictionary(std::string_view path, VoiceFileRegistry& registry);
    ~VoiceDictionary();  // releases the registry reference
    VoiceDictionary(const VoiceDictionary&) = delete;
    VoiceDictionary& operator=(const VoiceDictionary&) = delete;

    const std::string& Path() const { return path_; }
    const VoiceFile& File() const { return *file_; }
    const VoiceHeader& Header() const { return file_->Header(); }
    uint32_t SampleRate() const { return Header().sampleRate; }
    int VoiceBits() const { return Header().voiceBits; }
    // Pitch level 1 to 5 of mode 0 in Hz; level 3 is also the base of mode 1.
    double PitchLevel(int level) const { return pitchLevels_.at(level - 1); }
    std::span<const uint8_t> WaveData() const { return file_->WaveData(); }

    // Decodes length bytes of 16-bit samples at offset into out.
    bool DecodeSamples(uint64_t offset, uint64_t length, std::span<int16_t> out) {
        return decoder_->Decode(offset, length, out);
    }
    // Reads samples by index, silence outside the data (see WaveDecoder).
    void ReadSamples(int64_t first, std::span<int16_t> out) const {
        decoder_->ReadSamples(first, out);
    }

  private:
    std::string path_;
    VoiceFileRegistry& registry_;
    VoiceFileRegistry::View view_;
    std::optional<VoiceFile> file_;
    std::unique_ptr<WaveDecoder> decoder_;
    std::array<double, voice_format::kPitchLevelCount> pitchLevels_{};
};

}  // namespace kelva::synthe
