/*
 * Turns word lists into the bytes of a big-endian dictionary file. ParseWordList reads text into
 * words; Build groups them by the bucket of their first character, sorts each bucket, packs an
 * entry against the one before it and fills in header, index and optional phrase section. Standard
 * and AddNumberWords supply the vocabulary, and Write saves an image to disk. Input that does not
 * fit the format throws std::invalid_argument.
 */
#include "fixture_dictionary.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "dictionary_file.h"
#include "dictionary_tables.h"
#include "phrase_table.h"
#include "platform/byte_order.h"

namespace kelva::lgproc::fixture {

namespace {

// Takes the longest match first: up to 6 bytes, which is three characters, then 4, then 2. A code
// of 0 means no such syllable. An empty reading gives no codes, and a character that starts no
// known syllable throws.
std::vector<uint8_t> SyllableCodes(const std::string& reading) {
    const auto& tables = BuiltInTables();
    std::vector<uint8_t> codes;
    for (size_t pos = 0; pos < reading.size();) {
        int found = 0;
        size_t length = 0;
        for (size_t len = std::min<size_t>(6, reading.size() - pos); len >= 2 && !found; len -= 2)
            if (int code = SyllableCode(tables, reading.substr(pos, len)))
                found = code, length = len;
        if (!found) throw std::invalid_argument("reading without syllable code: " + reading);
        codes.push_back(uint8_t(found));
        pos += length;
    }
    return codes;
}

struct Encoded {
    std::u16string surface;
    std::vector<uint8_t> bytes;
};

// The first character is left out, since the bucket already determines it. A leading byte from 1
// to 31 counts the characters after it that repeat the previous surface: あいう after あい starts with
// 1, and only う is spelled out.
void EncodeSurface(const std::u16string& surface, const std::u16string& prev,
                   std::vector<uint8_t>& out) {
    size_t repeat = 0;
    while (repeat + 1 < surface.size() && repeat + 1 < prev.size() &&
           surface[repeat + 1] == prev[repeat + 1] && repeat < 31)
        ++repeat;
    if (repeat) out.push_back(uint8_t(repeat));
    for (size_t i = repeat + 1; i < surface.size(); ++i) {
        const SjisChar c = surface[i], before = surface[i - 1];
        const int trail = c & 0xFF, prevTrail = before & 0xFF;
        // The one-byte form: same lead, the trail recoverable from f.
        if ((c >> 8) == (before >> 8)) {
            // Brings the trail into 0x21 to 0x7E, relative to the half the previous trail lies in.
            // う (0x82A4) after い (0x82A2) gives 0xA4 - 0x7E = 0x26. In the lower half 0x7E gives
            // 0x5F and 0x80 gives 0x60, closing the gap at 0x7F. A trail from the other half falls
            // outside the range and takes two bytes.
            int f =
                prevTrail >= 0x9F ? trail - 0x7E : (trail >= 0x80 ? trail - 0x20 : trail - 0x1F);
            if (f >= 0x21 && f <= 0x7E) {
                int back = prevTrail >= 0x9F ? f + 0x7E : f + 0x1F;
                if (prevTrail < 0x9F && back >= 0x7F) ++back;
                // Catches a trail of 0x7F, which would give 0x60 and be read back as 0x80.
                if (back == trail) {
                    out.push_back(uint8_t(f));
                    continue;
                }
            }
        }
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c & 0xFF));
    }
}

// Packs one word as three head bytes and a body. The full syllable codes go to readingOut, because
// the next entry is compared with the whole reading and not with its shortened form.
Encoded EncodeEntry(const Word& w, const std::u16string& prevSurface,
                    const std::vector<uint8_t>& prevReading, std::vector<uint8_t>& readingOut) {
    const auto& tables = BuiltInTables();
    Encoded e;
    e.surface = ToChars(w.surface);
    if (e.surface.empty() || e.surface.size() > 31)
        throw std::invalid_argument("surface length: " + w.surface);
    readingOut = SyllableCodes(w.reading);

    std::vector<uint8_t> body;
    EncodeSurface(e.surface, prevSurface, body);

    size_t repeat = 0;
    while (repeat < readingOut.size() && repeat < prevReading.size() &&
           readingOut[repeat] == prevReading[repeat] && repeat < 31)
        ++repeat;
    std::vector<uint8_t> reading;
    // The marker takes a byte itself, so one shared code would save nothing. Two shared codes
    // become the single byte 254.
    if (repeat >= 2) {
        reading.push_back(uint8_t(256 - repeat));
        reading.insert(reading.end(), readingOut.begin() + std::ptrdiff_t(repeat),
                       readingOut.end());
    } else {
        reading = readingOut;
    }
    if (reading.size() > 31) throw std::invalid_argument("reading too long: " + w.reading);
    body.insert(body.end(), reading.begin(), reading.end());

    // Form 0 means no cost, which is what a negative value asks for. A cost of 1 needs no byte, 0
    // and 2 to 255 take one, and 300 takes two: 0x01 0x2C.
    int costForm = 0;
    if (w.cost == 1) {
        costForm = 1;
    } else if (w.cost >= 0 && w.cost < 256) {
        costForm = 2;
        body.push_back(uint8_t(w.cost));
    } else if (w.cost >= 256) {
        costForm = 3;
        kelva::platform::AppendBe16(body, uint16_t(w.cost));
    }

    int posForm = 0;
    if (w.plain) {
        posForm = 0;
    } else if (w.compound) {
        posForm = 6;
        body.push_back(uint8_t(0x80 | w.compound));
    } else {
        // Both searches skip index 0, because form 0 already stands for a plain word. Form 6 is
        // shared: its byte has the top bit set for a compound, so 30 becomes 0x9E, and otherwise
        // holds an index into posCodes.
        auto shortIt =
            std::find(tables.shortPosCodes.begin() + 1, tables.shortPosCodes.end(), w.posCode);
        auto listIt = std::find(tables.posCodes.begin() + 1, tables.posCodes.end(), w.posCode);
        if (shortIt != tables.shortPosCodes.end()) {
            posForm = int(shortIt - tables.shortPosCodes.begin());
        } else if (listIt != tables.posCodes.end()) {
            posForm = 6;
            body.push_back(uint8_t(listIt - tables.posCodes.begin()));
        } else {
            posForm = 7;
            kelva::platform::AppendBe16(body, uint16_t(w.posCode));
        }
    }

    // The head has room for 0 to 6; 7 announces a separate byte, as for an accent of 9.
    int accentForm = w.accent;
    if (w.accent < 0 || w.accent > 6) {
        accentForm = 7;
        body.push_back(uint8_t(w.accent));
    }
    // Zero means absent for these four. The offsets keep the kinds apart: pair 3 becomes 0x83 and
    // extra 47 becomes 0xEF. rawAttribute goes out unchanged, so a test can store a number that
    // has no attribute set.
    if (w.attributeSet) body.push_back(uint8_t(w.attributeSet));
    if (w.accentPair) body.push_back(uint8_t(0x80 + w.accentPair));
    if (w.extra) body.push_back(uint8_t(0xC0 + w.extra));
    if (w.rawAttribute) body.push_back(uint8_t(w.rawAttribute));

    // The length includes the three head bytes and must fit in six bits, because the cost form
    // occupies the top two.
    const size_t length = body.size() + 3;
    if (length > 63) throw std::invalid_argument("entry too long: " + w.surface);
    e.bytes.push_back(uint8_t(length | costForm << 6));
    e.bytes.push_back(uint8_t(e.surface.size() | posForm << 5));
    e.bytes.push_back(uint8_t(reading.size() | accentForm << 5));
    e.bytes.insert(e.bytes.end(), body.begin(), body.end());
    return e;
}

void PutBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    kelva::platform::StoreBe32(out.data() + at, v);
}

// Here characters are transformed and stored low byte first, unlike the big-endian numbers
// elsewhere in the file. Spaces fill the rest of the width.
void PutField(std::vector<uint8_t>& out, const std::string& text, size_t width) {
    size_t used = 0;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const uint16_t v = EncodePhraseChar(CharAt(text, i));
        kelva::platform::AppendLe16(out, v);
        used += 2;
    }
    for (; used < width; ++used) out.push_back(' ');
}

void PutNumber(std::vector<uint8_t>& out, int value, size_t width) {
    std::string s = std::to_string(value);
    s.resize(width, ' ');
    out.insert(out.end(), s.begin(), s.end());
}

// A group opens with its member count as one digit, so it can have at most 9, followed by
// fixed-width records. The resize calls pad with spaces up to the columns where the next field
// starts: 55 for the code, 70 for the hex digits. Byte 0x1A ends the section.
std::vector<uint8_t> PhraseSection(const std::vector<std::vector<PhraseMember>>& groups) {
    std::vector<uint8_t> out;
    for (const auto& group : groups) {
        out.push_back(uint8_t('0' + group.size()));
        for (char c : std::string(" group\r\n")) out.push_back(uint8_t(c));
        for (const auto& m : group) {
            size_t start = out.size();
            PutField(out, m.surface, 20);
            PutField(out, m.reading, 20);
            PutNumber(out, m.accent, 4);
            out.resize(start + 55, ' ');
            PutNumber(out, m.posCode, 4);
            out.resize(start + 70, ' ');
            for (char c : m.nibbles) out.push_back(uint8_t(c));
            out.resize(start + PhraseTable::kRecordSize, ' ');
            out.push_back('\r');
            out.push_back('\n');
        }
    }
    out.push_back(0x1A);
    return out;
}

}  // namespace

// A line is surface, reading, then optional code and accent; blank lines and those starting with #
// are skipped. Code 0 marks a plain word and is replaced by 1. An empty reading needs a field
// after it: "。,,0" is accepted, but "。," yields one field and throws.
std::vector<Word> ParseWordList(const std::string& text) {
    std::vector<Word> words;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream parts(line);
        for (std::string f; std::getline(parts, f, ',');) fields.push_back(f);
        if (fields.size() < 2) throw std::invalid_argument("word line: " + line);
        Word w;
        w.surface = fields[0];
        w.reading = fields[1];
        if (fields.size() > 2) w.posCode = std::stoi(fields[2]);
        if (fields.size() > 3) w.accent = std::stoi(fields[3]);
        if (w.posCode == 0) w.plain = true, w.posCode = 1;
        words.push_back(w);
    }
    return words;
}

std::vector<uint8_t> Build(const Dictionary& d) {
    const int columns = d.columns188 ? 188 : 189;
    const size_t buckets = size_t(60 * columns);
    // An ordered map, so the index loop below can walk it once in step with the bucket numbers.
    std::map<int, std::vector<const Word*>> byBucket;
    for (const Word& w : d.words) {
        const int bucket = BucketNumber(CharAt(w.surface, 0), columns);
        if (bucket < 0) throw std::invalid_argument("no bucket: " + w.surface);
        byBucket[bucket].push_back(&w);
    }
    std::vector<uint8_t> out(DictionaryFile::kHeaderSize, 0);
    out[0] = 0x80;
    out[1] = uint8_t(d.kind);
    out[2] = d.columns188 ? 1 : 0;
    out[3] = 0x81;
    out[4] = 2;
    const size_t indexOffset = out.size();
    // One offset more than there are buckets, so the last bucket has an end too: 11281 * 4 = 45124
    // bytes with 188 columns.
    const size_t indexSize = (buckets + 1) * 4;
    out.resize(indexOffset + indexSize);
    PutBe32(out, 40, uint32_t(indexOffset));
    PutBe32(out, 44, uint32_t(indexSize));
    auto bucketIt = byBucket.begin();
    for (size_t b = 0; b <= buckets; ++b) {
        // Written before the bucket's entries are appended, while the size of out is still their
        // start. An empty bucket gets the same offset as the one after it and so has length 0.
        PutBe32(out, indexOffset + b * 4, uint32_t(out.size()));
        if (bucketIt == byBucket.end() || size_t(bucketIt->first) != b) continue;
        auto words = bucketIt->second;
        // Sorting puts shared beginnings next to each other for packing. Words with equal surfaces
        // keep their list order.
        std::stable_sort(words.begin(), words.end(), [](const Word* a, const Word* b) {
            return ToChars(a->surface) < ToChars(b->surface);
        });
        // Starts empty for each bucket, so a reader can decode one without the others.
        std::u16string prevSurface;
        std::vector<uint8_t> prevReading;
        for (const Word* w : words) {
            std::vector<uint8_t> reading;
            Encoded e = EncodeEntry(*w, prevSurface, prevReading, reading);
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
            prevSurface = e.surface;
            prevReading = reading;
        }
        ++bucketIt;
    }
    if (!d.phrases.empty()) {
        auto section = PhraseSection(d.phrases);
        // Without phrases both fields stay zero, which is read as an empty section.
        PutBe32(out, 56, uint32_t(out.size()));
        PutBe32(out, 60, uint32_t(section.size()));
        out.insert(out.end(), section.begin(), section.end());
    }
    return out;
}

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

Dictionary Standard() {
    Dictionary d;
    // Fallback readings for single characters, then words by grammar class
    // (codes of grammar/pos_codes.txt): nouns, particles, verb stems with
    // their endings, auxiliaries, a prefix and symbols.
    const char* list =
        "あ,ア,0\nい,イ,0\nう,ウ,0\nか,カ,0\nき,キ,0\nは,ハ,0\nね,ネ,0\nた,タ,0\nの,ノ,0\nし,シ,0\n"
        "ア,ア,0\nイ,イ,0\nカ,カ,0\n。,,0\n、,,0\n？,,0\n活,カツ,0\n鬱,ウツ,0\n"
        // nouns
        "今日,キョー,4,1\n今,イマ,4,1\n今,コン,4,1\n晴れ,ハレ,1,2\n明日,アシタ,4,3\n雨,アメ,1,1\n"
        "学校,ガッコー,1,0\n鏡,カガミ,1,3\n汽車,キシャ,1,2\n大学,ダイガク,1,0\n"
        "大学生,ダイガクセー,1,3\n生活,セーカツ,2,0\nかく,カク,1,1\n書,ショ,1,1\n"
        // particles and auxiliaries
        "は,ワ,160,0\nに,ニ,142,0\nです,デス,255,1\nた,タ,250,0\nます,マス,252,1\n"
        // verb stems (row ku, row mu, row ru) and their endings
        "書,カ,91,1\nか,カ,91,1\nく,ク,412,0\nき,キ,410,0\n読,ヨ,97,1\nみ,ミ,457,0\n"
        "長,ナガナガナガナガナガナガナガナガ,91,1\nぬ,ヌ,98,0\nゑ,エ,467,0\n"
        // honorific prefix, symbols
        "御,ゴ,81,0\n＠,,532,0\n";
    // か is listed both as a plain word and as a stem with code 91, so the loop checks the code
    // too. The two costs given to 今 add up to 70000, past the 65535 that 16 bits hold.
    d.words = ParseWordList(list);
    // Two readings of one word that score alike: the larger cost wins.
    for (auto& w : d.words) {
        // Beyond 16 bits the sum of two such costs would wrap.
        if (w.surface == "今") w.cost = w.reading == "コン" ? 40000 : 30000;
        // A stem that would win a tie against the whole word "かく".
        if (w.surface == "か" && w.posCode == 91) w.cost = 9;
        // Accent-connection rules: ます always puts the nucleus on its
        // first mora (F4@1), です only after a flat word (F2@1).
        if (w.surface == "ます") w.accentPair = 7, w.extra = 7;
        if (w.surface == "です") w.accentPair = 3, w.extra = 3;
    }
    return d;
}

void AddNumberWords(Dictionary& d) {
    auto words = fixture::ParseWordList(
        "０,ゼロ,12,1\n１,イチ,12,2\n２,ニ,12,1\n３,サン,12,0\n４,ヨン,12,1\n"
        "５,ゴ,12,0\n６,ロク,12,0\n７,ナナ,12,1\n８,ハチ,12,0\n９,キュー,12,1\n"
        "〇,ゼロ,12,1\n一,イチ,12,2\n二,ニ,12,1\n三,サン,12,0\n四,ヨン,12,1\n"
        "五,ゴ,12,0\n六,ロク,12,0\n七,ナナ,12,1\n八,ハチ,12,0\n九,キュー,12,1\n"
        "十,ジュー,17,1\n百,ヒャク,17,0\n千,セン,17,1\n万,マン,18,1\n億,オク,18,1\n"
        "兆,チョー,18,1\n何,ナン,12,1\n"
        "本,ホン,15,1\n分,フン,15,1\n階,カイ,15,1\n個,コ,15,1\n冊,サツ,15,1\n"
        "時,ジ,15,1\n月,ガツ,15,1\n年,ネン,15,1\n円,エン,15,1\n％,パーセント,15,3\n"
        "￥,エン,15,1\n＄,ドル,15,1\n人,ニン,15,1\n日,ニチ,15,1\n袋,フクロ,15,1\n"
        "つ,ツ,15,1\n分の,ブンノ,15,1\n"
        "．,,16\n・,,16\n．,,534\n・,,529\n－,,532\n（,,530\n）,,530\n，,,531\n"
        "コ,コ,0\nン,ン,0\nピ,ピ,0\nュ,ュ,0\nー,ー,0\nタ,タ,0\nジ,ジ,0\nョ,ョ,0\n"
        "ス,ス,0\nミ,ミ,0\nコン,コン,1,1\n"
        "。,,534\n、,,531\n！,,534\nＡ,エー,0\nＢ,ビー,0\nＣ,シー,0\nＡＢ,エービー,1,3\nで,デ,"
        "0\nす,ス,0\n");
    // ＄ and 分の also have code 15 but are not named here, so they keep the default attribute set.
    const std::map<std::string, int> sets = {
        {"本", 12}, {"分", 13}, {"階", 14}, {"個", 15}, {"％", 15},
        {"冊", 16}, {"時", 18}, {"月", 19}, {"年", 20}, {"円", 20},
        {"￥", 20}, {"人", 8},  {"日", 8},  {"袋", 8},  {"つ", 8},
    };
    for (auto& w : words)
        if (auto it = sets.find(w.surface); it != sets.end() && w.posCode == 15)
            w.attributeSet = it->second;
    // Added at the end, so when d already holds the Standard words, the plain 。 stays ahead of the
    // one with code 534 in their bucket.
    d.words.insert(d.words.end(), words.begin(), words.end());
}

}  // namespace kelva::lgproc::fixture
