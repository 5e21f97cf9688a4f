/*
 * Reads the phrase section into word records and finds the phrases that begin a given text. Load
 * takes groups of fixed-size member records, has Store build a record for each member, and then
 * joins the members into one compound record that carries the grammar of both its ends. Groups
 * point into blocks owned by storage_, so the pointers, and those from Lookup, hold only until the
 * next Load or the end of the table.
 */
#include "phrase_table.h"

#include <cstring>
#include <new>
#include <optional>

#include "grammar.h"
#include "platform/byte_order.h"

namespace kelva::lgproc {

namespace {

constexpr int kShift = 5;
constexpr uint16_t kXor = 0x3A95;

// The operands widen to int, and the cast drops the bits above 16.
uint16_t RotateRight(uint16_t v, int n) {
    return uint16_t(v >> n | v << (16 - n));
}
uint16_t RotateLeft(uint16_t v, int n) {
    return uint16_t(v << n | v >> (16 - n));
}

// Characters of a 20-byte field up to its end mark.
std::optional<std::string> ReadField(std::span<const uint8_t> field) {
    std::string out;
    for (size_t i = 0; i + 1 < field.size(); i += 2) {
        const uint8_t lo = field[i], hi = field[i + 1];
        // The end mark is tested on the stored bytes, before decoding: two spaces, two zeros or a
        // full-width space.
        if ((lo == ' ' && hi == ' ') || (lo == 0 && hi == 0) || (lo == 0x81 && hi == 0x40)) break;
        AppendChar(out, DecodePhraseChar(kelva::platform::LoadLe16(&field[i])));
    }
    return out;
}

// Skips whatever is not a digit, so " 12-" gives 12 with dash set, and a field without digits
// gives 0.
int ReadDecimal(std::span<const uint8_t> field, bool& dash) {
    int value = 0;
    dash = false;
    for (uint8_t b : field) {
        if (b == '-') dash = true;
        if (b >= '0' && b <= '9') value = value * 10 + (b - '0');
    }
    return value;
}

}  // namespace

// The top bit is not stored but set again here, so only characters with that bit survive the round
// trip. 0x82A0 becomes 0x02A0, then 0x3835 after the XOR, and is stored as 0x06A7; decoding runs
// the same steps backwards.
SjisChar DecodePhraseChar(uint16_t stored) {
    return SjisChar((RotateRight(stored, kShift) ^ kXor) | 0x8000);
}
uint16_t EncodePhraseChar(SjisChar c) {
    return RotateLeft(uint16_t((c & 0x7FFF) ^ kXor), kShift);
}

// Lays header, surface, reading and items in one block. The caller fills in the remaining fields;
// null means the size does not fit the 16-bit length.
const WordRecord* PhraseTable::Store(std::string_view surface, std::string_view reading,
                                     uint8_t itemFlags) {
    const size_t size =
        sizeof(WordRecord) + surface.size() + reading.size() + WordRecord::ItemsSize(itemFlags);
    if (size > 0xFFFF) return nullptr;
    // Units of uint64_t give the header its alignment, and make_unique zeroes them, which the |=
    // on the attributes in Load relies on. A size of 45 takes 6 units.
    auto block = std::make_unique<uint64_t[]>((size + 7) / 8);
    auto* w = reinterpret_cast<WordRecord*>(block.get());
    w->length = uint16_t(size);
    w->surfaceLength = uint8_t(surface.size() / 2);
    w->readingLength = uint8_t(reading.size() / 2);
    w->accentType = kAccentNotGiven;
    w->kind = kWordPhrase;
    w->itemFlags = itemFlags;
    auto* bytes = reinterpret_cast<uint8_t*>(w + 1);
    std::memcpy(bytes, surface.data(), surface.size());
    std::memcpy(bytes + surface.size(), reading.data(), reading.size());
    // The vector may move its pointers as it grows, but the blocks stay put, so w remains valid.
    storage_.push_back(std::move(block));
    return w;
}

bool PhraseTable::Load(std::span<const uint8_t> section) {
    groups_.clear();
    storage_.clear();
    if (section.empty()) return false;
    try {
        size_t pos = 0;
        auto skipLineEnd = [&] {
            if (pos < section.size() && section[pos] == '\r') ++pos;
            if (pos < section.size() && section[pos] == '\n') ++pos;
        };
        while (pos < section.size() && int(groups_.size()) < kMaxGroups) {
            const uint8_t head = section[pos];
            // The first byte of a group line is its member count, 1 to 9. Anything else ends the
            // reading, and the groups so far stand.
            if (head == 0x1A || head < '1' || head > '9') break;
            const int count = head - '0';
            while (pos < section.size() && section[pos] != '\n') ++pos;
            if (pos < section.size()) ++pos;
            Group group;
            std::string surface, reading;
            for (int m = 0; m < count; ++m) {
                // pos never passes the end, so the subtraction cannot wrap. A group cut short is
                // dropped, because it joins groups_ only after its last member.
                if (section.size() - pos < kRecordSize) return !groups_.empty();
                auto record = section.subspan(pos, kRecordSize);
                pos += kRecordSize;
                skipLineEnd();
                auto memberSurface = ReadField(record.subspan(0, 20));
                auto memberReading = ReadField(record.subspan(20, 20));
                bool dash = false;
                int accent = ReadDecimal(record.subspan(40, 4), dash);
                // A dash in the field overrides its digits with accent 0, while 99 means that no
                // accent is given.
                if (dash) accent = 0;
                bool unused = false;
                const int code = ReadDecimal(record.subspan(55, 4), unused);
                const WordRecord* member = Store(*memberSurface, *memberReading, 0);
                if (!member) return !groups_.empty();
                auto* w = const_cast<WordRecord*>(member);
                w->accentType = accent == 99 ? kAccentNotGiven : uint8_t(accent);
                w->posCode = uint16_t(code);
                // Eight attribute nibbles, two to a byte.
                for (int n = 0; n < 8; ++n) {
                    const uint8_t d = record[70 + size_t(n)];
                    const int v = d >= '0' && d <= '9'   ? d - '0'
                                  : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                  : d >= 'a' && d <= 'f' ? d - 'a' + 10
                                                         : 0;
                    // Even columns fill the high half: '4' then 'A' give 0x4A.
                    w->attributes[n / 2] |= uint8_t(n % 2 ? v : v << 4);
                }
                group.members.push_back(member);
                surface += *memberSurface;
                reading += *memberReading;
            }
            // The member records are already consumed, so a skipped group leaves pos at the next
            // one and does not count towards kMaxGroups.
            if (surface.empty()) continue;
            const grammar::PosRow* first = grammar::RowOf(group.members.front()->posCode);
            const grammar::PosRow* last = grammar::RowOf(group.members.back()->posCode);
            if (!first || !last) continue;  // a member the grammar does not know
            const WordRecord* phrase = Store(surface, reading, kItemCompound);
            if (!phrase) return !groups_.empty();
            auto* p = const_cast<WordRecord*>(phrase);
            p->posCode = kPosCompound;
            // The phrase attaches on the left as its first member and on the
            // right as its last one: left triple of the first, right triple
            // of the last.
            auto* record = const_cast<uint8_t*>(p->Items());
            std::memcpy(record, first->attributePair, 3);
            std::memcpy(record + 3, last->attributePair + 3, 3);
            record[6] = uint8_t(first->leftClass >> 8), record[7] = uint8_t(first->leftClass);
            // Both class numbers are written high byte first, whatever the machine's byte order.
            record[8] = uint8_t(last->rightClass >> 8), record[9] = uint8_t(last->rightClass);
            record[10] = first->accent[0];
            group.phrase = phrase;
            group.surface = ToChars(surface);
            groups_.push_back(std::move(group));
        }
    } catch (const std::bad_alloc&) {
        // Unlike a malformed record, a memory failure also discards the groups already read.
        groups_.clear();
        storage_.clear();
        return false;
    }
    return !groups_.empty();
}

// Matches come in table order, not by length. A text shorter than a surface cannot match it, since
// substr then yields fewer characters.
std::vector<const PhraseTable::Group*> PhraseTable::Lookup(std::u16string_view text) const {
    std::vector<const Group*> found;
    if (text.empty()) return found;
    for (const Group& g : groups_) {
        // Stopping here relies on groups ordered by first character; Load keeps the order of the
        // section and does not sort.
        if (g.surface[0] > text[0]) break;
        if (g.surface[0] == text[0] && text.substr(0, g.surface.size()) == g.surface)
            found.push_back(&g);
    }
    return found;
}

}  // namespace kelva::lgproc
