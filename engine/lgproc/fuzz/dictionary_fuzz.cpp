// Fuzzes the dictionary reader: either the input is a whole file, or it
// is the bucket of "あ" and the phrase section inside a valid header.
#include <cstring>
#include <string>
#include <vector>

#include "dictionary_file.h"
#include "phrase_table.h"
#include "platform/byte_order.h"
#include "unit_arena.h"

namespace {

// Overwrites four bytes in place; the caller must already have sized the vector to hold them.
void PutBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    kelva::platform::StoreBe32(out.data() + at, v);
}

std::vector<uint8_t> Wrap(const uint8_t* data, size_t size) {
    const int columns = 188;
    const size_t buckets = size_t(60 * columns);
    const int target = kelva::lgproc::BucketNumber(kelva::lgproc::CharAt("あ", 0), columns);
    const size_t indexOffset = kelva::lgproc::DictionaryFile::kHeaderSize;
    const size_t dataOffset = indexOffset + (buckets + 1) * 4;
    std::vector<uint8_t> out(dataOffset, 0);
    out[0] = 0x80, out[1] = 1, out[2] = 1, out[3] = 0x81, out[4] = 2;
    PutBe32(out, 40, uint32_t(indexOffset));
    PutBe32(out, 44, uint32_t((buckets + 1) * 4));
    PutBe32(out, 56, uint32_t(dataOffset));
    PutBe32(out, 60, uint32_t(size));
    // Every bucket up to the target starts at the data and every later one at its end, so the
    // target alone spans the whole input and the others are empty. The index has one entry more
    // than there are buckets, 11281 for 60 * 188, which closes the last one.
    for (size_t b = 0; b <= buckets; ++b)
        PutBe32(out, indexOffset + b * 4,
                uint32_t(b <= size_t(target) ? dataOffset : dataOffset + size));
    out.insert(out.end(), data, data + size);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static auto arena = kelva::lgproc::UnitArena::Create();
    const bool whole = data[0] & 1;
    std::vector<uint8_t> file =
        whole ? std::vector<uint8_t>(data + 1, data + size) : Wrap(data + 1, size - 1);

    kelva::lgproc::DictionaryFile f;
    f.Attach(file);
    if (!f.CheckHeader()) return 0;
    // Texts: "あ" followed by characters made from the input's first bytes.
    std::u16string text = kelva::lgproc::ToChars("あ");
    // Reuses the input's bytes in pairs, setting the high bit of the first, up to 16 characters in
    // all. An input of 5 bytes adds two characters to the fixed one.
    for (size_t i = 1; i + 1 < size && text.size() < 16; i += 2)
        text.push_back(kelva::lgproc::MakeChar(uint8_t(data[i] | 0x80), data[i + 1]));
    std::vector<kelva::lgproc::DictionaryFile::Match> matches;
    // Looks up each prefix of the text under both sign values, which makes at most 32 lookups. The
    // arena is shared between inputs and reset before each lookup.
    for (int sign = 1; sign <= 2; ++sign)
        for (size_t len = 1; len <= text.size(); ++len) {
            arena->Reset();
            matches.clear();
            f.Lookup(std::u16string_view(text).substr(0, len), sign, *arena, matches);
            // A record shorter than its own fixed part must not come back as a match, so it counts
            // as a crash.
            for (const auto& m : matches)
                if (m.word->length < sizeof(kelva::lgproc::WordRecord)) __builtin_trap();
        }
    kelva::lgproc::PhraseTable phrases;
    phrases.Load(f.PhraseSection());
    phrases.Lookup(text);
    return 0;
}
