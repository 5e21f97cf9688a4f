/*
 * Splits the file's bytes into three sections and walks the double array to find keys, whose
 * tokens and feature strings are then decoded in place. The constructor keeps views, not copies,
 * so the bytes must outlive the reader. The full walk and the single-key lookup share one decoder,
 * which checks token and feature bounds only when a key is reached; a broken entry can therefore
 * throw after earlier tokens have been visited.
 */
#include "sys_dic_reader.h"

#include <algorithm>
#include <vector>

#include "platform/byte_order.h"

namespace kelva::data {

namespace {

// Does no bounds check; callers must have made sure that four bytes exist at the offset.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    return kelva::platform::LoadLe32(b.data() + at);
}

}  // namespace

SysDicReader::SysDicReader(std::span<const uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) throw LexiconFileError("the file is shorter than its header");
    const uint32_t dsize = Le32(bytes, 24), tsize = Le32(bytes, 28), fsize = Le32(bytes, 32);
    // Summed in 64 bits, since three 32-bit sizes could wrap and pass the check below.
    const uint64_t total = uint64_t(kHeaderSize) + dsize + tsize + fsize;
    if (total > bytes.size())
        throw LexiconFileError("the sections run past the end of the file (" +
                               std::to_string(total) + " > " + std::to_string(bytes.size()) +
                               " bytes)");
    // At least one unit is required because both walks read unit 0 unconditionally.
    if (dsize % 8 != 0 || dsize < 8) throw LexiconFileError("the double array is malformed");
    if (tsize % kTokenSize != 0) throw LexiconFileError("the token section is malformed");
    auto name = bytes.subspan(40, 32);
    charset_.assign(name.begin(), std::find(name.begin(), name.end(), uint8_t(0)));
    array_ = bytes.subspan(kHeaderSize, dsize);
    tokens_ = bytes.subspan(kHeaderSize + dsize, tsize);
    features_ = bytes.subspan(kHeaderSize + dsize + tsize, fsize);
}

// A unit is 8 bytes, the signed base and then the check; the caller keeps the index in range.
int32_t SysDicReader::Base(size_t unit) const {
    return int32_t(Le32(array_, unit * 8));
}

uint32_t SysDicReader::Check(size_t unit) const {
    return Le32(array_, unit * 8 + 4);
}

void SysDicReader::VisitKey(std::string_view key, uint32_t value,
                            const std::function<void(const LexiconToken&)>& visit,
                            size_t& count) const {
    // The low 8 bits count the key's tokens and the rest index the first: 1282 (0x502) means two
    // tokens from token 5.
    const uint64_t first = value >> 8, n = value & 0xFF;
    if ((first + n) * kTokenSize > tokens_.size())
        throw LexiconFileError("a key's tokens lie outside the token section");
    for (uint64_t i = first; i < first + n; ++i) {
        const uint8_t* t = tokens_.data() + i * kTokenSize;
        LexiconToken token;
        // The surface views the caller's key buffer, which the full walk reuses, so a visitor must
        // copy it to keep it.
        token.surface = key;
        token.leftId = kelva::platform::LoadLe16(t);
        token.rightId = kelva::platform::LoadLe16(t + 2);
        token.posId = kelva::platform::LoadLe16(t + 4);
        token.cost = int16_t(kelva::platform::LoadLe16(t + 6));
        const uint32_t offset = kelva::platform::LoadLe32(t + 8);
        if (offset >= features_.size())
            throw LexiconFileError("a token's feature string lies outside the file");
        const auto* begin = reinterpret_cast<const char*>(features_.data()) + offset;
        const auto* end = std::find(
            begin, reinterpret_cast<const char*>(features_.data()) + features_.size(), '\0');
        if (end == reinterpret_cast<const char*>(features_.data()) + features_.size())
            throw LexiconFileError("a feature string has no end");
        token.features = std::string_view(begin, size_t(end - begin));
        visit(token);
        ++count;
    }
}

size_t SysDicReader::ForEach(const std::function<void(const LexiconToken&)>& visit) const {
    // Depth first from unit 0: the child of unit s over byte c is
    // base(s) + c + 1 when its check is base(s); the unit base(s) itself,
    // checked by its own index and with a negative base, ends a key.
    const size_t units = array_.size() / 8;
    struct Frame {
        size_t unit;
        size_t keyLength;
        int next;  // the next byte to try
    };
    std::vector<Frame> stack{{0, 0, 0}};
    std::string key;
    size_t count = 0;
    while (!stack.empty()) {
        // This reference dies when the push below reallocates the stack, so it is not used after
        // that.
        Frame& f = stack.back();
        const int32_t base = Base(f.unit);
        // Drops the bytes that a finished child had appended.
        key.resize(f.keyLength);
        if (f.next == 0) {
            f.next = 1;
            // Token values are stored as -value - 1, so -1283 gives 1282. Negating in 64 bits
            // keeps the lowest 32-bit base from overflowing.
            if (f.keyLength > 0 && base >= 0 && size_t(base) < units &&
                Check(size_t(base)) == uint32_t(base) && Base(size_t(base)) < 0)
                VisitKey(key, uint32_t(-int64_t(Base(size_t(base))) - 1), visit, count);
        }
        if (base < 0) {
            stack.pop_back();
            continue;
        }
        bool descended = false;
        while (f.next <= 255) {
            const int c = f.next++;
            const int64_t child = int64_t(base) + c + 1;
            // Child indexes grow with the byte, so later ones would be outside too.
            if (child >= int64_t(units)) break;
            if (Check(size_t(child)) != uint32_t(base)) continue;
            // Also stops a broken array whose units lead back to themselves.
            if (stack.size() > 4096) throw LexiconFileError("a key is longer than 4,096 bytes");
            key.push_back(char(c));
            stack.push_back({size_t(child), key.size(), 0});
            descended = true;
            break;
        }
        if (!descended) stack.pop_back();
    }
    return count;
}

size_t SysDicReader::Find(std::string_view key,
                          const std::function<void(const LexiconToken&)>& visit) const {
    const size_t units = array_.size() / 8;
    size_t unit = 0;
    for (char ch : key) {
        const int32_t base = Base(unit);
        // The cast keeps bytes from 0x80 up positive where char is signed: 0xE6 adds 231.
        const int64_t child = int64_t(base) + uint8_t(ch) + 1;
        if (base < 0 || child >= int64_t(units) || Check(size_t(child)) != uint32_t(base))
            return 0;
        unit = size_t(child);
    }
    const int32_t base = Base(unit);
    size_t count = 0;
    if (!key.empty() && base >= 0 && size_t(base) < units && Check(size_t(base)) == uint32_t(base) &&
        Base(size_t(base)) < 0)
        VisitKey(key, uint32_t(-int64_t(Base(size_t(base))) - 1), visit, count);
    return count;
}

}  // namespace kelva::data
