// The phonetic-string reader over any text: chunks are read to the text's
// end, each taking bytes and holding at most its room, and each chunk is
// parsed into items after its voice commands.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "phonetic/chunk_parser.h"
#include "phonetic/phonetic_reader.h"

using namespace kelva::phonetic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ParagraphLength(text);
    Chunk chunk;
    while (!text.empty() && ReadChunk(text, chunk)) {
        if (chunk.consumed == 0 || chunk.consumed > text.size()) __builtin_trap();
        if (chunk.codes.size() > kChunkCodeRoom) __builtin_trap();
        std::span<const uint16_t> codes(chunk.codes);
        size_t first = ReadVoiceCommands(codes, [](char, int) {});
        if (first > codes.size()) __builtin_trap();
        Items items = ParseChunk(codes.subspan(first));
        UndoDevoicing(items);
        text.remove_prefix(chunk.consumed);
    }
    return 0;
}
