/*
 * Turns what a user enters for a dictionary word into the codes and bytes stored with it. Two
 * constant tables answer the lookups: one ties names to code triples in both directions, the other
 * ties triples to categories. The entry builder packs the reading to one byte per character,
 * gathers the entry body, and then frames it in a short or a chunked form behind a two-byte length
 * word. No state is kept between calls.
 */
#include "user_word_data.h"

#include <algorithm>
#include <cstring>

#include "reading_data.h"

namespace kelva::hconv {

namespace {

constexpr PartOfSpeech kPartsOfSpeech[] = {
    {"一般名詞", 0x01, {0x01, 0x01, 0x51}}, {"サ変名詞", 0x44, {0x01, 0x03, 0x53}},
    {"姓", 0x02, {0x05, 0x0B, 0x5A}},       {"名", 0x02, {0x06, 0x0A, 0x5A}},
    {"地名", 0x02, {0x07, 0x0C, 0x5C}},     {"形容動詞", 0x5E, {0x01, 0x05, 0x55}},
};

struct CodeCategory {
    uint8_t category;
    uint8_t codes[3];
};

// All three codes are needed to pick a row: 1, 1 ends in 0x51 for category 0x01, in 0x61 for 0x06,
// and in 0x55 or 0x56 for 0x5E. No triple occurs twice, so the order of the rows does not matter.
constexpr CodeCategory kCodeCategories[] = {
    {0x01, {1, 1, 0x51}},       {0x01, {1, 2, 0x51}},       {0x01, {2, 1, 0x51}},
    {0x01, {2, 2, 0x51}},       {0x01, {1, 0x0D, 0x5D}},    {0x01, {2, 0x0D, 0x5D}},
    {0x05, {8, 0x0E, 0x5E}},    {0x05, {1, 0x0E, 0x5E}},    {0x05, {8, 0x0D, 0x5D}},
    {0x05, {8, 0x0F, 0x5F}},    {0x44, {1, 3, 0x53}},       {0x44, {2, 3, 0x53}},
    {0x44, {1, 0x3F, 0x53}},    {0x44, {2, 0x3F, 0x53}},    {0x83, {9, 0x10, 0x60}},
    {0x83, {9, 7, 0x57}},       {0x11, {1, 8, 0x58}},       {0x11, {2, 8, 0x58}},
    {0x11, {3, 7, 0x57}},       {0x11, {0x0A, 7, 0x57}},    {0x11, {1, 7, 0x57}},
    {0x06, {0x0A, 0x11, 0x61}}, {0x06, {0x0A, 0x3F, 0x61}}, {0x06, {1, 1, 0x61}},
    {0x02, {4, 9, 0x59}},       {0x02, {7, 0x0C, 0x5C}},    {0x02, {5, 0x0B, 0x5B}},
    {0x02, {5, 0x0A, 0x5A}},    {0x02, {6, 0x0A, 0x5A}},    {0x02, {6, 0x0B, 0x5B}},
    {0x5E, {1, 1, 0x55}},       {0x5E, {1, 2, 0x55}},       {0x5E, {1, 3, 0x55}},
    {0x5E, {1, 5, 0x55}},       {0x5E, {1, 0x3F, 0x55}},    {0x5E, {2, 1, 0x55}},
    {0x5E, {2, 2, 0x55}},       {0x5E, {2, 5, 0x55}},       {0x5E, {2, 0x3F, 0x55}},
    {0x5E, {1, 1, 0x56}},       {0x5E, {1, 0x3F, 0x56}},    {0x5E, {1, 2, 0x56}},
    {0x5E, {2, 0x3F, 0x56}},    {0x5F, {0x0E, 0x15, 0x65}}, {0x81, {1, 0x1A, 0}},
    {0x81, {2, 0x1A, 0}},       {0x81, {0x0A, 0x1A, 0}},    {0x81, {1, 0x1B, 0}},
    {0x81, {1, 0x1E, 0}},       {0x81, {2, 0x1E, 0}},
};

bool SameCodes(const uint8_t codes[3], uint8_t lc, uint8_t rc, uint8_t sc) {
    return codes[0] == lc && codes[1] == rc && codes[2] == sc;
}

// The packed form of a reading: the low byte of each character. Only
// characters that the readers restore from that byte are taken.
bool PackKana(std::string_view reading, std::vector<uint8_t>& kana) {
    // A rejected reading leaves the characters before the bad one in kana, so its content counts
    // only after a true result.
    kana.clear();
    if (reading.size() % 2) return false;
    for (size_t i = 0; i < reading.size(); i += 2) {
        const uint8_t lead = uint8_t(reading[i]), trail = uint8_t(reading[i + 1]);
        // In CP932 this is ぁ to ん. For example あ, 0x82 0xA0, is packed as 0xA0. The two marks have
        // trail bytes below 0x9F, so they cannot be confused with a hiragana.
        const bool hiragana = lead == 0x82 && trail >= 0x9F && trail <= 0xF1;
        const bool mark = lead == 0x81 && (trail == 0x5B || trail == 0x45);  // ー ・
        if (!hiragana && !mark) return false;
        kana.push_back(trail);
    }
    // An empty reading also ends here, with no kana, and the builder then leaves out the reading
    // item.
    return true;
}

}  // namespace

// The result points into the constant table, so it stays valid and must not be freed.
const PartOfSpeech* FindPartOfSpeech(std::string_view name) {
    for (const PartOfSpeech& p : kPartsOfSpeech)
        if (name == p.name) return &p;
    return nullptr;
}

const char* PartOfSpeechName(uint8_t lc, uint8_t rc, uint8_t sc) {
    for (const PartOfSpeech& p : kPartsOfSpeech)
        if (SameCodes(p.codes, lc, rc, sc)) return p.name;
    return nullptr;
}

uint8_t CategoryOfCodes(uint8_t lc, uint8_t rc, uint8_t sc) {
    for (const CodeCategory& c : kCodeCategories)
        if (SameCodes(c.codes, lc, rc, sc)) return c.category;
    return 1;
}

bool BuildReadingAppData(std::string_view reading, uint8_t category, const uint8_t* attributes,
                         size_t attributeSize, std::vector<uint8_t>& out) {
    out.clear();
    std::vector<uint8_t> kana;
    if (!PackKana(reading, kana)) return false;
    // A null pointer is accepted when the size is zero.
    if (attributeSize && !attributes) return false;
    // Category 1 is written without a kind byte; the top bit of the first length byte marks it
    // instead.
    const bool kindByte = category != 1;
    // The entry's body: the kind byte when it has one, then the items.
    std::vector<uint8_t> body;
    if (kindByte) body.push_back(category);
    body.push_back(kItemUserWord);
    if (!kana.empty()) {
        if (kana.size() > 255) return false;
        body.push_back(kItemReading);
        body.push_back(uint8_t(kana.size()));
        body.insert(body.end(), kana.begin(), kana.end());
    }
    body.insert(body.end(), attributes, attributes + attributeSize);
    if (body.size() > kMaxUserWordData) return false;

    // Room for the length word, which is filled in last because it depends on the framed size.
    out.assign(2, 0);
    size_t header;
    if (body.size() <= kShortEntryLimit) {
        // With three kana and no attributes, category 0x44 has a body of 7 bytes and length byte
        // 0x07, while category 1 has 6 bytes and 0x86. The length words are 8 and 7, as they leave
        // out their own two bytes.
        out.push_back(uint8_t(kindByte ? body.size() : body.size() | 0x80));
        out.insert(out.end(), body.begin(), body.end());
        header = out.size() - 2;
    } else {
        // The first chunk is the length byte and 127 bytes; each further
        // chunk has a length byte of its own.
        out.push_back(kindByte ? 127 : 0xFF);
        // A body of 200 bytes is split into 127 and 73. With two chunk lengths and the length word
        // that makes 204 bytes.
        size_t at = std::min(body.size(), kShortEntryLimit);
        out.insert(out.end(), body.begin(), body.begin() + at);
        while (at < body.size()) {
            const size_t chunk = std::min(body.size() - at, kShortEntryLimit);
            out.push_back(uint8_t(chunk));
            out.insert(out.end(), body.begin() + at, body.begin() + at + chunk);
            at += chunk;
        }
        // The extra length bytes count too: a body of 250 bytes just fits, while 251 passes the
        // earlier check and is refused here.
        if (out.size() > kMaxUserWordData) {
            out.clear();
            return false;
        }
        // The top bit of the length word marks the chunked form; the 200-byte body gives 0x80CA,
        // stored as CA 80.
        header = 0x8000 + out.size() - 2;
    }
    out[0] = uint8_t(header & 0xFF);
    out[1] = uint8_t(header >> 8);
    return true;
}

bool IsReservedDictionaryName(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // Just the last extension is dropped: "QelConv.dic" is reserved, "QelConv.a.dic" is not. The
    // comparison is case-sensitive.
    if (dot != std::string_view::npos) base = base.substr(0, dot);
    for (std::string_view reserved : {"QelConv", "QELFlt", "tarvo", "lumeth"})
        if (base == reserved) return true;
    return false;
}

}  // namespace kelva::hconv
