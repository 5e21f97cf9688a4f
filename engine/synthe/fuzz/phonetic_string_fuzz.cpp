// The phonetic-string reader over any text: chunks are read to the text's
// end, each taking bytes and holding at most its room, and each chunk is
// parsed into items with its voice commands applied.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "chunk_parser.h"
#include "phonetic_reader.h"
#include "synthesis_settings.h"

using namespace kelva::synthe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SynthesisSettings settings(1);
    (void)ParagraphLength(text);
    Chunk chunk;
    while (!text.empty() && ReadChunk(text, chunk)) {
        if (chunk.consumed == 0 || chunk.consumed > text.size()) __builtin_trap();
        if (chunk.codes.size() > kChunkCodeRoom) __builtin_trap();
        std::span<const uint16_t> codes(chunk.codes);
        size_t first = ApplyVoiceCommands(codes, settings);
        if (first > codes.size()) __builtin_trap();
        Items items = ParseChunk(codes.subspan(first));
        UndoDevoicing(items);
        text.remove_prefix(chunk.consumed);
    }
    return 0;
}
