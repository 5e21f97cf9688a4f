// Writes small valid phrase files (both byte orders, extra bytes, a
// template longer than a chunk) into the folder given, as the fuzzer's
// seed corpus.
#include <cstdio>
#include <fstream>
#include <string>

#include "phrase_file_writer.h"

using namespace kelva::synthe;
using namespace kelva::synthe::testing;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::string folder = std::string(argv[1]) + "/";
    PhraseRecordLayout extra = TwoSlotTemplate();
    extra.number = 8;
    extra.extra = 3;
    PhraseRecordLayout longer = TwoSlotTemplate();
    longer.segments[2].segment.items.assign(140, Item{consonant::kK, vowel::kA});
    longer.segments[2].segment.accentRule = 130;
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {{"little.hmk", WritePhraseFile({TwoSlotTemplate()})},
                 {"big.hmk", WritePhraseFile({TwoSlotTemplate(), extra}, true)},
                 {"long.hmk", WritePhraseFile({longer})}};
    for (const auto& s : seeds) {
        std::ofstream out(folder + s.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(s.bytes.data()),
                  static_cast<std::streamsize>(s.bytes.size()));
        if (!out) return 1;
    }
    return 0;
}
