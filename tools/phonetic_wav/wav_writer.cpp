/*
 * Builds the complete WAV image in memory, a 44-byte header followed by the samples unchanged, and
 * passes it to ReplaceFile in one piece. Width and size are checked before anything is built, and
 * each false return sets error first.
 */
#include "wav_writer.h"

#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/byte_order.h"
#include "platform/file_io.h"

namespace kelva::tools {

namespace {
constexpr uint16_t kLinearPcm = 1;
constexpr uint16_t kMuLaw = 7;
constexpr uint32_t kHeaderAfterRiff = 36;  // "WAVE", the fmt chunk and the data chunk's head
}  // namespace

bool WriteWav(const std::string& path, std::span<const uint8_t> pcm, uint32_t sampleRate, int bits,
              std::string& error) {
    if (bits != 8 && bits != 16) {
        error = "unsupported sample width";
        return false;
    }
    // The RIFF size field has 32 bits and counts the 36 header bytes as well as the samples, so
    // the limit is 4294967259 bytes.
    if (pcm.size() > std::numeric_limits<uint32_t>::max() - kHeaderAfterRiff) {
        error = "too much PCM for one WAV file";
        return false;
    }
    using kelva::platform::AppendLe16;
    using kelva::platform::AppendLe32;
    const uint16_t blockAlign = static_cast<uint16_t>(bits / 8);
    std::vector<uint8_t> wav;
    wav.reserve(pcm.size() + 44);
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    AppendLe32(wav, static_cast<uint32_t>(kHeaderAfterRiff + pcm.size()));
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Length of the six fmt fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
    AppendLe32(wav, 16);
    AppendLe16(wav, bits == 16 ? kLinearPcm : kMuLaw);
    AppendLe16(wav, 1);  // mono
    AppendLe32(wav, sampleRate);
    // Bytes per second: 22050 Hz at 16 bits gives 44100.
    AppendLe32(wav, sampleRate * blockAlign);
    AppendLe16(wav, blockAlign);
    AppendLe16(wav, static_cast<uint16_t>(bits));
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    AppendLe32(wav, static_cast<uint32_t>(pcm.size()));
    wav.insert(wav.end(), pcm.begin(), pcm.end());
    std::error_code ec;
    // Only a view: wav must stay alive and unchanged until ReplaceFile returns.
    std::string_view bytes(reinterpret_cast<const char*>(wav.data()), wav.size());
    if (!kelva::platform::ReplaceFile(path, bytes, ec)) {
        error = ec.message();
        return false;
    }
    return true;
}

}  // namespace kelva::tools
