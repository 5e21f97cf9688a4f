/*
 * Turns comma-separated word lines into the bytes of a dictionary file. ParseWordList makes Word
 * records, and the two preset functions fill a Dictionary with them and set the costs, attribute
 * sets and accent pairs that a line has no field for. Build then encodes each record and hands the
 * lot to BuildDictionaryFile. Phrase groups take a path of their own: they are laid out here as
 * fixed-column text and passed along as a finished section. Write stores the resulting bytes.
 */
#include "word_list_dictionary.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "dictionary_writer.h"
#include "phrase_table.h"
#include "platform/byte_order.h"
#include "sjis_char.h"

namespace kelva::lgproc::wordlist {

namespace {

// Encodes text two bytes at a time and fills up with spaces: three characters take 6 bytes, so 14
// spaces follow at width 20. The width is only a minimum. Text of more than width / 2 characters
// is not cut and shifts the fields after it.
void PutField(std::vector<uint8_t>& out, const std::string& text, size_t width) {
    size_t used = 0;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const uint16_t v = EncodePhraseChar(CharAt(text, i));
        kelva::platform::AppendLe16(out, v);
        used += 2;
    }
    for (; used < width; ++used) out.push_back(' ');
}

// Left-aligned. The resize pads and cuts alike: at width 4, 99 becomes "99" and two spaces, while
// 12345 would keep only "1234".
void PutNumber(std::vector<uint8_t>& out, int value, size_t width) {
    std::string s = std::to_string(value);
    s.resize(width, ' ');
    out.insert(out.end(), s.begin(), s.end());
}

std::vector<uint8_t> PhraseSection(const std::vector<std::vector<PhraseMember>>& groups) {
    std::vector<uint8_t> out;
    for (const auto& group : groups) {
        // The count is a single character, so it is a digit only for groups of up to nine members;
        // three members give "3 group".
        out.push_back(uint8_t('0' + group.size()));
        for (char c : std::string(" group\r\n")) out.push_back(uint8_t(c));
        for (const auto& m : group) {
            // Columns are counted from here, so each resize below pads to a fixed offset whatever
            // the fields before it wrote.
            size_t start = out.size();
            PutField(out, m.surface, 20);
            PutField(out, m.reading, 20);
            PutNumber(out, m.accent, 4);
            // The fields so far fill 20 + 20 + 4 = 44 bytes; eleven spaces bring the code to
            // offset 55.
            out.resize(start + 55, ' ');
            PutNumber(out, m.posCode, 4);
            out.resize(start + 70, ' ');
            for (char c : m.nibbles) out.push_back(uint8_t(c));
            // Also cuts nibbles that run past the record. The line end comes after kRecordSize, so
            // a record takes kRecordSize + 2 bytes.
            out.resize(start + PhraseTable::kRecordSize, ' ');
            out.push_back('\r');
            out.push_back('\n');
        }
    }
    out.push_back(0x1A);
    return out;
}

}  // namespace

// Splitting at the comma byte is sound for CP932, whose second bytes start at 0x40, above both ','
// and '#'. An empty field between commas is kept, as in "。,,0", but one after the last comma is
// not: "あ," has a single field and throws. A code or accent that is no number makes std::stoi
// throw.
std::vector<Word> ParseWordList(const std::string& text) {
    std::vector<Word> words;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Lists with CR LF line ends work too, and a line holding just a CR counts as blank.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream parts(line);
        for (std::string f; std::getline(parts, f, ',');) fields.push_back(f);
        if (fields.size() < 2) throw std::invalid_argument("word line: " + line);
        Word w;
        w.surface = fields[0];
        w.reading = fields[1];
        // Fields left out keep the defaults of Word: code 1, accent 0.
        if (fields.size() > 2) w.posCode = std::stoi(fields[2]);
        if (fields.size() > 3) w.accent = std::stoi(fields[3]);
        // Code 0 exists only in the list text. "あ,ア,0" is stored as plain = true with posCode 1,
        // so later tests must look at plain, not for a 0.
        if (w.posCode == 0) w.plain = true, w.posCode = 1;
        words.push_back(w);
    }
    return words;
}

// Copies each Word into a DictionaryWord and leaves d unchanged. The first reading that cannot be
// encoded ends the whole build with an exception, so a caller gets no partial result.
std::vector<uint8_t> Build(const Dictionary& d) {
    // Made on the first call and shared by the later ones.
    static const SyllableEncoder syllables;
    std::vector<DictionaryWord> words;
    words.reserve(d.words.size());
    for (const Word& w : d.words) {
        DictionaryWord out;
        out.surface = ToChars(w.surface);
        auto reading = syllables.Encode(w.reading);
        if (!reading) throw std::invalid_argument("reading without syllable code: " + w.reading);
        out.reading = std::move(*reading);
        out.posCode = w.posCode;
        out.plain = w.plain;
        out.accent = w.accent;
        out.cost = w.cost;
        out.attributeSet = w.attributeSet;
        out.accentPair = w.accentPair;
        out.extra = w.extra;
        out.compound = w.compound;
        out.rawAttribute = w.rawAttribute;
        words.push_back(std::move(out));
    }
    DictionaryLayout layout;
    layout.kind = d.kind;
    layout.columns188 = d.columns188;
    // Without phrases the section keeps its default. PhraseSection would return its closing byte
    // even for no groups, so the test must stay.
    if (!d.phrases.empty()) layout.phraseSection = PhraseSection(d.phrases);
    return BuildDictionaryFile(std::move(words), layout);
}

// Binary mode keeps the bytes as they are; text mode on Windows would write a CR before every
// 0x0A. The check after the write also catches a file that could not be opened.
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
    // The adjustments below pick words by surface. か is listed twice, as a fallback and as a verb
    // stem, so its cost depends on code 91 as well; the two 今 entries are told apart by reading.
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

// Appends to the words d already has, without looking for duplicates: a second call would add the
// whole list again.
void AddNumberWords(Dictionary& d) {
    auto words = wordlist::ParseWordList(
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
    const std::map<std::string, int> sets = {
        {"本", 12}, {"分", 13}, {"階", 14}, {"個", 15}, {"％", 15},
        {"冊", 16}, {"時", 18}, {"月", 19}, {"年", 20}, {"円", 20},
        {"￥", 20}, {"人", 8},  {"日", 8},  {"袋", 8},  {"つ", 8},
    };
    // Only the new words are visited, before they join d. Thus 本 gets set 12, while 分の and ＄,
    // which have code 15 but no entry in sets, keep 0.
    for (auto& w : words)
        if (auto it = sets.find(w.surface); it != sets.end() && w.posCode == 15)
            w.attributeSet = it->second;
    d.words.insert(d.words.end(), words.begin(), words.end());
}

}  // namespace kelva::lgproc::wordlist
