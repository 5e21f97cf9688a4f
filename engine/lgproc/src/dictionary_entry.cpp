/*
 * Unpacks the word entries of one dictionary bucket and turns them into word records. Next cuts
 * off an entry by its length and has Parse decode it into entry_; MakeRecord then copies that
 * entry and the table rows it refers to into the arena. An entry may repeat parts of the surface
 * and reading of the one before, so a bucket has to be read in order from its start. Next returns
 * true for a malformed entry too, with valid set to false.
 */
#include "dictionary_entry.h"

#include <cstring>

#include "platform/byte_order.h"

namespace kelva::lgproc {

namespace {

// Sequential bounded reads inside one entry.
struct EntryBytes {
    std::span<const uint8_t> bytes;
    size_t pos = 0;
    bool ok = true;
    // Reading past the end yields 0 and clears ok for good, so Parse can make several reads and
    // check once afterwards.
    uint8_t Byte() {
        if (pos >= bytes.size()) {
            ok = false;
            return 0;
        }
        return bytes[pos++];
    }
    bool AtEnd() const { return pos >= bytes.size(); }
};

}  // namespace

bool BucketReader::Next() {
    if (pos_ >= bytes_.size()) return false;
    // The low six bits hold the length of the whole entry, its three header bytes included. A
    // first byte of 0x4A means 10 bytes, and its top bits give cost form 1.
    const size_t length = bytes_[pos_] & 0x3F;
    if (length < 3 || length > bytes_.size() - pos_) {
        // The chain of lengths is broken: nothing after this can be trusted.
        pos_ = bytes_.size();
        return false;
    }
    // Reset field by field: the surface and reading keep their storage, so
    // that walking a large bucket allocates nothing per entry.
    std::u16string surface = std::move(entry_.surface);
    std::vector<uint8_t> reading = std::move(entry_.reading);
    surface.clear();
    reading.clear();
    entry_ = {};
    entry_.surface = std::move(surface);
    entry_.reading = std::move(reading);
    // A failed parse does not stop the walk, since the length already tells where the next entry
    // starts.
    entry_.valid = Parse(bytes_.subspan(pos_, length));
    pos_ += length;
    prevSurface_ = entry_.surface;
    prevReading_ = entry_.reading;
    return true;
}

// The header packs four forms and lengths into three bytes. The fields follow in a fixed order:
// surface, reading, cost, part-of-speech code, accent, then tagged attributes. Reading them in
// another order would misplace all later fields.
bool BucketReader::Parse(std::span<const uint8_t> e) {
    EntryBytes in{e};
    const uint8_t b0 = in.Byte(), b1 = in.Byte(), b2 = in.Byte();
    const int costForm = b0 >> 6;
    const int surfaceLength = b1 & 0x1F;
    const int posForm = b1 >> 5;
    const int readingBytes = b2 & 0x1F;
    const int accentForm = b2 >> 5;
    if (surfaceLength < 1) return false;

    // Surface: an optional repeat count, then characters of two bytes or one.
    entry_.surface.push_back(first_);
    // Only the first byte after the header can be a repeat count. The count leaves out the first
    // character, which comes from first_: a count of 2 copies the second and third characters of
    // the previous surface.
    if (!in.AtEnd() && in.bytes[in.pos] < 32 && surfaceLength > 1) {
        entry_.repeated = in.Byte();
        if (entry_.repeated > surfaceLength - 1 ||
            size_t(entry_.repeated) + 1 > prevSurface_.size())
            return false;
        entry_.surface.append(prevSurface_, 1, size_t(entry_.repeated));
    }
    while (int(entry_.surface.size()) < surfaceLength) {
        const uint8_t f = in.Byte();
        if (!in.ok) return false;
        if (f & 0x80) {
            entry_.surface.push_back(MakeChar(f, in.Byte()));
        } else {
            const SjisChar prev = entry_.surface.back();
            const uint8_t prevTrail = uint8_t(prev & 0xFF);
            // A single byte keeps the lead byte of the previous character and its half of the
            // trail range. After trail 0xA0, 0x21 gives 0x9F; after trail 0x41, 0x21 gives 0x40
            // and 0x60 gives 0x7F, which is moved to 0x80 because 0x7F is no trail byte.
            int trail = prevTrail >= 0x9F ? f + 0x7E : f + 0x1F;
            if (prevTrail < 0x9F && trail >= 0x7F) ++trail;
            if (trail > 0xFF) return false;
            entry_.surface.push_back(MakeChar(uint8_t(prev >> 8), uint8_t(trail)));
        }
    }

    // Reading: syllable codes, the first byte above 0xE0 repeating codes of
    // the previous entry.
    for (int k = 0; k < readingBytes; ++k) {
        const uint8_t code = in.Byte();
        if (k == 0 && code > 0xE0) {
            // 0xFE repeats 2 codes and 0xE1 repeats 31. This byte counts as one of readingBytes,
            // so the finished reading can be longer than that number.
            const size_t repeat = size_t(256 - code);
            if (repeat > prevReading_.size()) return false;
            entry_.reading.assign(prevReading_.begin(),
                                  prevReading_.begin() + std::ptrdiff_t(repeat));
            continue;
        }
        // Also rejects the 0 that Byte returns past the end.
        if (code < 1 || code > DictionaryTables::kSyllables) return false;
        entry_.reading.push_back(code);
    }

    switch (costForm) {
        // Form 1 means a cost of 1 and takes no byte from the entry; form 0 means no cost at all.
        case 1:
            entry_.hasCost = true, entry_.cost = 1;
            break;
        case 2:
            entry_.hasCost = true, entry_.cost = in.Byte();
            break;
        case 3: {
            entry_.hasCost = true;
            // Braced initialisers are evaluated from left to right, so the high byte is read
            // first.
            const uint8_t cost[2] = {in.Byte(), in.Byte()};
            entry_.cost = kelva::platform::LoadBe16(cost);
            break;
        }
        default:
            break;
    }

    // Form 0 carries no code and makes the word plain, which SelectBestPath penalises heavily.
    entry_.kind = posForm == 0 ? uint8_t(kWordPlain) : wordKind_;
    if (posForm >= 1 && posForm <= 5) {
        entry_.posCode = tables_.shortPosCodes[size_t(posForm)];
    } else if (posForm == 6) {
        const uint8_t b = in.Byte();
        // The high bit selects a compound: 0x83 is compound 3, while 0x03 is entry 3 of the code
        // table. Indexes start at 1 because 0 stands for absent.
        if (b & 0x80) {
            entry_.compound = b & 0x7F;
            if (entry_.compound < 1 || entry_.compound > DictionaryTables::kCompounds) return false;
            entry_.posCode = kPosCompound;
        } else {
            if (b < 1 || b > DictionaryTables::kPosCodes) return false;
            entry_.posCode = tables_.posCodes[b];
        }
    } else if (posForm == 7) {
        const uint8_t posCode[2] = {in.Byte(), in.Byte()};
        entry_.posCode = kelva::platform::LoadBe16(posCode);
    }

    // Forms 0 to 6 are the accent itself; 7 says that it follows in a byte.
    entry_.accent = accentForm == 7 ? in.Byte() : uint8_t(accentForm);
    if (!in.ok) return false;

    // The value range of each byte tells what it is: 0x05 is attribute set 5, 0x85 accent pair 5
    // and 0xC5 extra 5. The order is free, a later byte of the same sort replaces an earlier one,
    // and 0xA0 to 0xBF are passed over.
    while (!in.AtEnd()) {
        const uint8_t a = in.Byte();
        if (a >= 0x01 && a <= 0x7F) {
            if (a > DictionaryTables::kAttributeSets) return false;
            entry_.attributeSet = a;
        } else if (a >= 0x80 && a <= 0x9F) {
            entry_.accentPair = a - 0x80;
            if (entry_.accentPair < 1 || entry_.accentPair > DictionaryTables::kAccentPairs)
                return false;
        } else if (a >= 0xC0) {
            entry_.extra = a - 0xC0;
            if (entry_.extra < 1 || entry_.extra > DictionaryTables::kExtras) return false;
        } else if (a == 0) {
            return false;
        }
    }
    return true;
}

std::array<uint8_t, 5> BucketReader::Attributes() const {
    if (!entry_.attributeSet) return {};
    return tables_.attributeSets[size_t(entry_.attributeSet)];
}

// Uses the table indexes without checking them again, so it is meant for entries that Parse
// accepted. Returns null when no record could be made.
WordRecord* BucketReader::MakeRecord(UnitArena& arena) const {
    std::string surface, reading;
    for (SjisChar c : entry_.surface) AppendChar(surface, c);
    for (uint8_t code : entry_.reading) reading += tables_.syllables[code];
    // The flags must name exactly the items written below, as they are what tells a reader which
    // items are there.
    uint8_t flags = (entry_.hasCost ? kItemCost : 0) | (entry_.accentPair ? kItemAccentPair : 0) |
                    (entry_.compound ? kItemCompound : 0) | (entry_.extra ? kItemExtra : 0);
    WordRecord* w = NewWordRecord(arena, surface, reading, flags);
    if (!w) return nullptr;
    w->posCode = entry_.posCode;
    w->accentType = entry_.accent;
    auto attributes = Attributes();
    std::memcpy(w->attributes, attributes.data(), attributes.size());
    w->kind = entry_.kind;
    auto* items = const_cast<uint8_t*>(w->Items());
    // Items are packed without gaps in this order, the cost first, where CostItem reads it.
    if (entry_.hasCost) {
        kelva::platform::StoreBe16(items, entry_.cost);
        items += 2;
    }
    if (entry_.accentPair) {
        const auto& pair = tables_.accentPairs[size_t(entry_.accentPair)];
        std::memcpy(items, pair.data(), pair.size());
        items += pair.size();
    }
    if (entry_.compound) {
        const auto& record = tables_.compounds[size_t(entry_.compound)];
        std::memcpy(items, record.data(), record.size());
        items += record.size();
    }
    if (entry_.extra) {
        const auto& extra = tables_.extras[size_t(entry_.extra)];
        std::memcpy(items, extra.data(), extra.size());
    }
    return w;
}

}  // namespace kelva::lgproc
