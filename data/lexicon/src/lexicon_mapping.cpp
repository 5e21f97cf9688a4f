#include "lexicon_mapping.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "grammar.h"
#include "platform/cp932.h"
#include "platform/utf8.h"

namespace kelva::data {

namespace {

std::vector<std::string_view> SplitView(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? s.npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A lexicon cost (lower is better) as the cost item that breaks ties
// between equally scored readings (higher is better).
int CostItem(int lexiconCost) {
    return std::clamp(32767 - lexiconCost, 0, 0xFFFF);
}

bool IsClassical(std::string_view type, std::string_view form) {
    for (std::string_view p : {"文語", "四段", "上二", "下二", "ラ変"})
        if (StartsWith(type, p)) return true;
    return StartsWith(form, "文語");
}

// Accent type of "n/m" (the first part of "n/m:n/m..."); 0 for "*".
int AccentType(std::string_view field) {
    field = field.substr(0, field.find(':'));
    field = field.substr(0, field.find('/'));
    int n = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
        if (n > 255) return 255;
    }
    return n;
}

// How much costlier than the surface's best entry an entry may be before
// it counts as a rare reading.
constexpr int kRareCostMargin = 3000;
// The stem code of カ変・来ル verbs, and the irregular stem code that no
// conjugation type uses, which their whole forms without ending kana take.
constexpr int kKahenStemCode = 632;
constexpr int kKahenWholeFormCode = 643;
// The cost from which a plain noun spelled in hiragana only counts as rare.
constexpr int kRareKanaNounCost = 7400;
// The cost from which a noun spelled kana-then-kanji counts as rare.
constexpr int kRareMixedCost = 7000;

// Content words written in hiragana only that the lexicon rates rare
// (葉 as "は", 野 as "の", 拝する as "はい"), or rates below a particle or
// auxiliary of the same spelling (枡 as "ます"): the analysis weighs no
// word costs, so such spellings would take the place of particles and
// common words wherever their kana stand.
bool RareKanaWord(std::u32string_view surface, std::string_view pos1, std::string_view pos2,
                  std::string_view type, std::string_view form, int cost) {
    // The forms of する are common however the lexicon rates them alone.
    if (type == "サ変・スル") return false;
    for (char32_t c : surface)
        if (c < 0x3041 || c > 0x309F) return false;
    const bool content = (pos1 == "名詞" && pos2 != "非自立" && pos2 != "接尾" &&
                          pos2 != "代名詞" && pos2 != "数") ||
                         pos1 == "フィラー" || pos1 == "感動詞" ||
                         (pos1 == "動詞" && pos2 == "自立");
    // So does a classical verb in kana that the lexicon rates rare, dependent
    // ones too: its stem would take any row's ending of its block (しま+す).
    const bool classical = type.rfind("四段", 0) == 0 || type.rfind("文語", 0) == 0 ||
                           type.rfind("上二", 0) == 0 || type.rfind("下二", 0) == 0;
    if (pos1 == "動詞" && classical && cost >= 8000) return true;
    // The one-kana form a verb contracts to before ん (は of はる in はんない)
    // stands as a particle's kana: rated rare, dependent ones go too (the
    // particle は after て read ハ).
    if (pos1 == "動詞" && surface.size() == 1 && form == "体言接続特殊２" && cost >= 8000)
        return true;
    // A one-kana suffix of the lexicon's rare kind ("け") fares the same.
    if (surface.size() == 1 && pos1 == "名詞" && pos2 == "接尾") return cost >= 8000;
    // A する or ずる verb in kana stands as its kana stem before every
    // ending of する and ずる (はい of はいする before ず+れ, reading は and
    // いずれ as one verb): it is rated as a one-kana word.
    const bool oneKana = surface.size() == 1 || type == "サ変・−スル" || type == "サ変・−ズル";
    // A plain kana noun the lexicon rates below its common ones (いもの,
    // じよう, した; いよう as a verbal noun or na-adjective stem) reads
    // across a particle and the word after it.
    if (pos1 == "名詞" && (pos2 == "一般" || pos2 == "サ変接続" || pos2 == "形容動詞語幹") &&
        cost >= kRareKanaNounCost)
        return true;
    return content && cost >= (oneKana ? 8000 : 9500);
}

// An uncommon reading or use of a surface whose common entry the lexicon
// rates far likelier (強い read ジー beside ツヨイ): with no word costs
// in the analysis it would compete with the common one as an equal.
// A counter spelled in kanji is not weighed against the nouns of its
// spelling: it stands after a numeral, where it binds closer than a noun
// (週間 after 何 reads ナンシュウカン). Loanword counters (パーセント) read
// as their nouns do and stay with them.
bool RareReading(std::u32string_view surface, std::string_view pos1, std::string_view pos2,
                 std::string_view pos3, int cost, int bestCost) {
    if (pos1 == "名詞" && pos2 == "接尾" && pos3 == "助数詞" && !surface.empty() &&
        surface[0] >= 0x4E00 && surface[0] <= 0x9FFF)
        return false;
    const bool content = (pos1 == "名詞" && pos2 != "数") || pos1 == "副詞" || pos1 == "感動詞" ||
                         pos1 == "フィラー" || pos1 == "接続詞" || pos1 == "連体詞" ||
                         pos1 == "接頭詞";
    return content && cost >= bestCost + kRareCostMargin;
}

// Words spelled with leading kana and then kanji ("は行" for 覇行, "く切"
// for 区切, "し入れる" for 仕入れる) that the lexicon rates rare: they would read a particle or an
// ending and the kanji word after it as one noun.
bool RareMixedSpelling(std::u32string_view surface, std::string_view pos1, int cost) {
    const auto hiragana = [](char32_t c) { return c >= 0x3041 && c <= 0x309F; };
    const auto kanji = [](char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; };
    size_t i = 0;
    while (i < surface.size() && hiragana(surface[i])) ++i;
    if (i == 0 || i == surface.size() || !kanji(surface[i])) return false;
    if (pos1 == "名詞") return cost >= kRareMixedCost;
    // Verbs and adjectives are common in such spellings ("お話し"): only the
    // rarest go.
    return (pos1 == "動詞" || pos1 == "形容詞") && cost >= kRareMixedCost + 2000;
}

// A noun spelled as one kanji and the particle が or は (人が ジンガ, 題が
// ダイガ): it would read a noun and its particle as one word wherever they
// stand.
bool NounSpelledWithParticle(std::u32string_view surface, std::string_view pos1) {
    return pos1 == "名詞" && surface.size() == 2 && surface[0] >= 0x4E00 && surface[0] <= 0x9FFF &&
           (surface[1] == U'が' || surface[1] == U'は');
}

// A verb in kana whose stem is the one kana は or へ (はる, へる; dependent
// ones too): its stem stands before its endings where the particle does
// (てはいけない read テハ), and only these two particles are pronounced
// otherwise than their kana, so only there is the reading lost.
bool VerbStemSpelledAsParticle(std::u32string_view surface, std::string_view pos1,
                               std::string_view base) {
    if (pos1 != "動詞" || surface.empty() || (surface[0] != U'は' && surface[0] != U'へ'))
        return false;
    for (char32_t c : surface)
        if (c < 0x3041 || c > 0x309F) return false;
    const auto base32 = DecodeUtf8(base);
    return base32 && base32->size() == 2 && (*base32)[0] == surface[0];
}

// The cost from which the lexicon's particles of one kana count as rare
// (the classical case particle つ of 天つ風, which read 一つ as 一 + つ).
constexpr int kRareParticleCost = 10000;

}  // namespace

std::vector<std::pair<int, std::vector<std::string>>> WordLines(const std::string& text) {
    std::vector<std::pair<int, std::vector<std::string>>> lines;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream fields(line.substr(0, line.find('#')));
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        if (!words.empty()) lines.emplace_back(number, std::move(words));
    }
    return lines;
}

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = kelva::platform::DecodeUtf8Char(text, i);
        if (c.length == 0) return std::nullopt;
        out.push_back(c.code);
        i += c.length;
    }
    return out;
}

std::optional<std::u16string> Cp932Chars::Convert(std::u32string_view text) {
    std::u16string out;
    for (char32_t c : text) {
        auto it = cache_.find(c);
        if (it == cache_.end()) {
            char16_t value = 0;
            if (auto bytes = kelva::platform::TryFromUtf8(kelva::platform::EncodeUtf8(c));
                bytes && bytes->size() == 2 && kelva::platform::IsLeadByte((*bytes)[0]))
                value = char16_t(uint8_t((*bytes)[0]) << 8 | uint8_t((*bytes)[1]));
            it = cache_.emplace(c, value).first;
        }
        if (!it->second) return std::nullopt;
        out.push_back(it->second);
    }
    return out;
}

std::string Cp932Chars::ToBytes(std::u16string_view chars) const {
    std::string out;
    for (char16_t c : chars) out += {char(c >> 8), char(c & 0xFF)};
    return out;
}

std::u32string FoldLetters(std::u32string_view text) {
    std::u32string out(text);
    for (char32_t& c : out) {
        if (c >= U'ａ' && c <= U'ｚ') c -= U'ａ' - U'Ａ';
        else if (c >= U'a' && c <= U'z') c += U'Ａ' - U'a';
        else if (c >= U'A' && c <= U'Z') c += U'Ａ' - U'A';
    }
    return out;
}

bool IsKatakanaReading(std::string_view utf8) {
    const auto text = DecodeUtf8(utf8);
    if (!text || text->empty()) return false;
    return std::all_of(text->begin(), text->end(),
                       [](char32_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC; });
}

std::u32string ToKatakana(std::u32string_view text) {
    std::u32string out(text);
    for (char32_t& c : out)
        if (c >= 0x3041 && c <= 0x3096) c += 0x60;
    return out;
}

AccentConnections::AccentConnections(const std::string& text) {
    for (const auto& [number, f] : WordLines(text)) {
        try {
            if (f[0] == "pair" && f.size() == 3) {
                pairs_.emplace(f[2], std::stoi(f[1]));
                continue;
            }
            if (f[0] == "extra" && f.size() == 4) {
                extras_.emplace(std::make_pair(f[2], f[3]), std::stoi(f[1]));
                continue;
            }
        } catch (const std::exception&) {
        }
        throw std::runtime_error("accent_connections.txt:" + std::to_string(number) +
                                 ": malformed line");
    }
}

int AccentConnections::Pair(const std::string& rule) const {
    auto it = pairs_.find(rule);
    return it == pairs_.end() ? 0 : it->second;
}

int AccentConnections::Extra(const std::string& afterVerbs,
                             const std::string& afterAdjectives) const {
    auto it = extras_.find({afterVerbs, afterAdjectives});
    return it == extras_.end() ? 0 : it->second;
}

std::map<std::u32string, int> ReadCounterClasses(const std::string& text) {
    std::map<std::u32string, int> classes;
    for (const auto& [number, f] : WordLines(text)) {
        int c = 0;
        if (f[0].size() < 2 || f[0][0] != 'c' || (c = std::atoi(f[0].c_str() + 1)) < 1 || c > 9)
            throw std::runtime_error("counters.txt:" + std::to_string(number) +
                                     ": expected a class c1-c9");
        for (size_t i = 1; i < f.size(); ++i) {
            auto decoded = DecodeUtf8(f[i]);
            if (!decoded)
                throw std::runtime_error("counters.txt:" + std::to_string(number) + ": not UTF-8");
            classes[*decoded] = c;
        }
    }
    return classes;
}

LexiconMapper::LexiconMapper(AccentConnections accents,
                             std::map<std::u32string, int> counterClasses)
    : accents_(std::move(accents)), counterClasses_(std::move(counterClasses)) {}

std::optional<std::vector<uint8_t>> LexiconMapper::Reading(std::u32string_view katakana) {
    auto chars = chars_.Convert(katakana);
    if (!chars) return std::nullopt;
    return syllables_.Encode(chars_.ToBytes(*chars));
}

// Rules are "/"-separated items, each an optional part of speech with "%"
// and a rule: C1-C5, P1, P2 or F1-F5 with an optional "@offset". Rules
// after nouns (or without a part of speech) are the accent-attribute pair;
// rules after verbs and adjectives the extra attribute.
void LexiconMapper::AccentRule(std::string_view rule, kelva::lgproc::DictionaryWord& word,
                               MappedEntry& out) const {
    if (rule == "*" || rule.empty()) return;
    std::string slot[3];  // after nouns, verbs, adjectives
    size_t i = 0;
    bool understood = true;
    while (i < rule.size() && understood) {
        int target = 0;
        bool kept = true;
        static const std::pair<std::string_view, int> kPos[] = {{"特殊助動詞", -1}, {"助動詞", -1},
                                                                {"形容詞", 2},      {"名詞", 0},
                                                                {"動詞", 1},        {"助詞", -1}};
        for (const auto& [name, t] : kPos) {
            if (StartsWith(rule.substr(i), name)) {
                i += name.size();
                target = t;
                kept = t >= 0;
                if (i < rule.size() && rule[i] == '%') ++i;
                break;
            }
        }
        if (i >= rule.size()) {
            understood = false;
            break;
        }
        const char kind = rule[i];
        std::string item;
        if ((kind == 'C' || kind == 'P' || kind == 'F') && i + 1 < rule.size() &&
            rule[i + 1] >= '1' && rule[i + 1] <= (kind == 'C' || kind == 'F' ? '5' : '2')) {
            item.push_back(rule[i]);
            item.push_back(rule[i + 1]);
            i += 2;
            if (kind == 'F' && i < rule.size() && rule[i] == '@') {
                size_t end = i + 1;
                if (end < rule.size() && rule[end] == '-') ++end;
                while (end < rule.size() && rule[end] >= '0' && rule[end] <= '9') ++end;
                item.append(rule.substr(i, end - i));
                i = end;
            }
        } else {
            understood = false;
            break;
        }
        if (i < rule.size() && rule[i] == '/') ++i;
        if (!kept) {
            out.notes.push_back("accent rule after particles or auxiliaries not held");
            continue;
        }
        if (size_t at = item.find('@'); at != std::string::npos) {
            const int offset = std::atoi(item.c_str() + at + 1);
            if (offset < -1 || offset > 14) {
                out.notes.push_back("accent rule offset outside -1 to 14 dropped");
                continue;
            }
        }
        if (slot[target].empty()) slot[target] = item;
    }
    if (!understood) {
        out.notes.push_back("accent-connection rule not understood, left out");
        return;
    }
    if (!slot[0].empty()) {
        word.accentPair = accents_.Pair(slot[0]);
        if (!word.accentPair) out.notes.push_back("accent rule without a pair in the tables");
    }
    if (!slot[1].empty() || !slot[2].empty()) {
        word.extra =
            accents_.Extra(slot[1].empty() ? "-" : slot[1], slot[2].empty() ? "-" : slot[2]);
        if (!word.extra) out.notes.push_back("accent rules without an extra in the tables");
    }
}

// Words that the peer-like reading gives an accent phrase of their own
// inside their phrase: the verb する standing after its verbal noun
// (表示|します), dependent verbs (含まれて|います) and the dependent nouns
// こと, の, ため, とき, よう (使う|ために).
bool LexiconMapper::BeginsAccentPhrase(int code, std::string_view pos1,
                                       std::string_view pos2) {
    if (pos1 == "動詞") return pos2 == "非自立" || (code >= 44 && code <= 50);
    return code == 38 || code == 40 || code == 41;
}

// The word's accent-connection rule after nouns does not apply at the
// start of an accent phrase; its rules after verbs and adjectives stay.
void LexiconMapper::StartAccentPhrase(kelva::lgproc::DictionaryWord& word) const {
    word.accentPair = accents_.Pair("start");
}

MappedEntry LexiconMapper::Map(std::string_view surface, std::string_view features, int cost,
                               int bestCost, int bestFunctionCost) {
    MappedEntry out;
    const auto f = SplitView(features, ',');
    if (f.size() != 11) {
        out.refused = "feature string without eleven fields";
        return out;
    }
    auto surface32 = DecodeUtf8(surface);
    // Text reaches the dictionary with its letters as full-width capitals
    // (ｍＬ is looked up as ＭＬ): so are the lexicon's spellings, but for
    // words of one or two letters, which would take the place of the
    // abbreviation of their letters (Ｉｔ イット for IT).
    if (surface32 && surface32->size() > 2) *surface32 = FoldLetters(*surface32);
    if (!surface32 || surface32->empty()) {
        out.refused = "surface not UTF-8";
        return out;
    }
    const auto chars = chars_.Convert(*surface32);
    if (!chars) {
        out.refused = "surface character without a double-byte code page 932 form";
        return out;
    }
    const std::string pos = std::string(f[0]) + "," + std::string(f[1]) + "," + std::string(f[2]) +
                            "," + std::string(f[3]);
    if (RareKanaWord(*surface32, f[0], f[1], f[4], f[5], cost) ||
        (cost > bestFunctionCost &&
         RareKanaWord(*surface32, f[0], f[1], f[4], f[5], 0x7FFF))) {
        out.refused = "rare content word written in hiragana only";
        return out;
    }
    if (VerbStemSpelledAsParticle(*surface32, f[0], f[6])) {
        out.refused = "verb in kana whose stem is the particle は or へ";
        return out;
    }
    if (NounSpelledWithParticle(*surface32, f[0])) {
        out.refused = "noun spelled as a kanji and a particle";
        return out;
    }
    if (f[0] == "助詞" && surface32->size() == 1 && cost >= kRareParticleCost) {
        out.refused = "particle of one kana the lexicon rates rare";
        return out;
    }
    if (RareMixedSpelling(*surface32, f[0], cost)) {
        out.refused = "rare spelling that starts in hiragana and goes on in kanji";
        return out;
    }
    // 何時 and the like are read as a numeral and its counter (ナンジ), as
    // the numeral stages read them; a word of their spelling would take
    // their place (イツ).
    if (surface32->size() == 2 && (*surface32)[0] == U'何' && f[0] == "名詞" && f[1] != "数" &&
        f[1] != "接尾" && counterClasses_.count(surface32->substr(1))) {
        out.refused = "word spelled as a numeral and its counter";
        return out;
    }
    // So is a kanji numeral and its counter (三本 サンボン, 十時 ジュージ): a
    // name of their spelling (ミモト, トトキ) would take their place.
    if (surface32->size() == 2 && f[0] == "名詞" && f[1] == "固有名詞" &&
        std::u32string_view(U"一二三四五六七八九十百千").find((*surface32)[0]) !=
            std::u32string_view::npos &&
        counterClasses_.count(surface32->substr(1))) {
        out.refused = "name spelled as a numeral and its counter";
        return out;
    }
    // Runs of digits are read by the numeral rules (１０ is ジュウ); a word
    // of their spelling (テン) would take their place.
    if (surface32->size() > 1 && std::all_of(surface32->begin(), surface32->end(), [](char32_t c) {
            return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９');
        })) {
        out.refused = "word spelled in digits";
        return out;
    }
    // So are numbers in kanji (六百 is 六 and 百, read ロッピャク by the
    // numeral rules, which a word of the spelling would cut off), and the
    // place names spelled as a date (十四日 トヨヒ).
    const auto kanjiNumeral = [](char32_t c) {
        return std::u32string_view(U"〇一二三四五六七八九十百千万億兆").find(c) !=
               std::u32string_view::npos;
    };
    const size_t numerals = size_t(
        std::find_if_not(surface32->begin(), surface32->end(), kanjiNumeral) - surface32->begin());
    if (surface32->size() > 1 &&
        (numerals == surface32->size() ||
         (f[1] == "固有名詞" && numerals + 1 == surface32->size() && numerals > 0 &&
          std::u32string_view(U"日月年").find(surface32->back()) != std::u32string_view::npos))) {
        out.refused = "word spelled as a number in kanji";
        return out;
    }
    if (RareReading(*surface32, f[0], f[1], f[2], cost, bestCost)) {
        out.refused = "rare reading of a surface that has a far more common entry";
        return out;
    }
    const std::string_view type = f[4], form = f[5];
    const auto codes = kelva::lgproc::grammar::MapLexiconEntry(pos, type, form, surface);
    if (!codes.found) {
        out.refused =
            "no code for " + std::string(f[0]) + " " + std::string(type) + " " + std::string(form);
        return out;
    }

    // The dots between digits, and symbols the lexicon gives no name
    // (its pronunciation is the pause "、" or "*"), are read by the
    // library's own rules, not by a reading; a named symbol (＆ アンド)
    // keeps its name.
    const bool symbol = codes.code == 16 || ((codes.code >= 529 && codes.code <= 535) &&
                                             !IsKatakanaReading(f[8]));
    std::u32string pron;
    if (!symbol) {
        std::string_view p = f[8];
        if (p.find(':') != std::string_view::npos)
            out.notes.push_back("several accent phrases joined into one word");
        std::string joined;
        for (char c : p)
            if (c != ':') joined.push_back(c);
        auto decoded = DecodeUtf8(joined);
        if (!decoded || decoded->empty() || joined == "*") {
            out.refused = "no pronunciation";
            return out;
        }
        pron = std::move(*decoded);
    }
    const int accent = symbol ? 0 : AccentType(f[9]);
    const bool classical = IsClassical(type, form);
    auto familySet = [classical](int code) {
        if ((code >= 548 && code <= 631) || (code >= 644 && code <= 727))
            return classical ? sets::kClassicalConjugation : sets::kModernConjugation;
        if ((code >= 536 && code <= 547) || (code >= 632 && code <= 643)) return sets::kStemOfBoth;
        return 0;
    };

    MappedWord first;
    first.lexiconCost = cost;
    first.word.cost = CostItem(cost);
    first.word.posCode = codes.code;
    first.word.attributeSet = familySet(codes.code);

    if (!codes.split) {
        auto reading = symbol ? std::vector<uint8_t>{} : Reading(pron);
        if (!reading) {
            out.refused = "pronunciation without syllable codes";
            return out;
        }
        first.word.surface = *chars;
        first.word.reading = std::move(*reading);
        first.word.accent = accent;
        if (codes.code == 15) {
            for (const auto& native : kelva::lgproc::grammar::kNativeCounters)
                if (chars_.ToBytes(*chars) == native.surface)
                    first.word.attributeSet = sets::kNativeCounter;
            if (!first.word.attributeSet)
                if (auto it = counterClasses_.find(*surface32); it != counterClasses_.end())
                    first.word.attributeSet = sets::kFirstCounterClass + it->second;
        }
        AccentRule(f[10], first.word, out);
        if (BeginsAccentPhrase(codes.code, f[0], f[1])) StartAccentPhrase(first.word);
        // (Every form of ます: its entries of one spelling are one word.)
        if (!first.word.attributeSet && f[0] == "助動詞" && (form == "未然形" || type == "特殊・マス"))
            first.word.attributeSet = sets::kIrrealisAuxiliary;
        if (f[0] == "名詞" && f[1] == "非自立" && surface == "ん")
            first.word.attributeSet = sets::kNotAfterIrrealis;
        out.words.push_back(std::move(first));
        return out;
    }

    // A stem and its ending: the stem is the surface's common prefix with
    // the base form, without the base form's conjugating kana.
    // A base form in parts ("ごまんと:いる") is one word: without the
    // separator its stem is the whole word but the conjugating kana (a stem
    // cut at the separator would leave "いる" an ending of every stem).
    std::string baseText;
    for (char c : f[6])
        if (c != ':') baseText.push_back(c);
    const auto base = DecodeUtf8(baseText);
    const size_t conjugating = (type == "サ変・−スル" || type == "サ変・−ズル") ? 2 : 1;
    if (!base || base->size() <= conjugating) {
        out.refused = "split entry whose base form has no stem";
        return out;
    }
    size_t common = 0;
    while (common < surface32->size() && common < base->size() &&
           (*surface32)[common] == (*base)[common])
        ++common;
    const size_t stemLength = std::min(common, base->size() - conjugating);
    const size_t endingLength = surface32->size() - stemLength;
    if (stemLength == 0) {
        out.refused = "split entry with an empty stem";
        return out;
    }
    if (form == "基本形-促音便" && StartsWith(type, "一段")) {
        // 割れっ beside 割っ: the godan form is read.
        out.refused = "colloquial ichidan form ending in a small tsu";
        return out;
    }
    if (codes.endingCode == 0 && endingLength > 0) {
        out.refused = "stem-only form longer than its stem";
        return out;
    }
    // A contracted form that drops its ending kana ("分か" of 分かんない)
    // is the stem alone.
    const int endingCode = endingLength == 0 ? 0 : codes.endingCode;
    if (codes.endingCode != 0 && endingLength == 0)
        out.notes.push_back("form without ending kana kept as the stem alone");
    if (pron.size() <= endingLength) {
        out.refused = "pronunciation shorter than the ending";
        return out;
    }
    auto stemReading = Reading(std::u32string_view(pron).substr(0, pron.size() - endingLength));
    if (!stemReading) {
        out.refused = "pronunciation without syllable codes";
        return out;
    }
    first.word.surface = chars->substr(0, stemLength);
    first.word.reading = std::move(*stemReading);
    // The stem of くる changes its reading by form: before an ending it is
    // 来 ク (来る), alone it is a whole form (来 キ, 来 コ). The whole forms
    // take a stem code of their own, so that the stem before an ending
    // meets its endings only (来ます is never ク + ます).
    if (codes.code == kKahenStemCode && endingCode == 0) first.word.posCode = kKahenWholeFormCode;
    first.word.accent = accent;
    // A nucleus on the ending stays there: on the ending's first mora, one
    // past the stem (関する カンス'ル), whichever form the entry is.
    if (accent > int(first.word.reading.size())) {
        first.word.accent = int(first.word.reading.size()) + 1;
        out.notes.push_back("accent nucleus on the ending put on the ending's first mora");
    }
    if (type == "五段・ラ行特殊") first.word.attributeSet = sets::kRuSpecialStem;
    first.priority = form == "基本形" ? 2 : 1;
    AccentRule(f[10], first.word, out);
    if (f[0] == "動詞" && f[1] == "非自立") StartAccentPhrase(first.word);
    out.words.push_back(std::move(first));

    if (endingCode) {
        const auto endingKana = ToKatakana(std::u32string_view(*surface32).substr(stemLength));
        auto endingReading = Reading(endingKana);
        if (!endingReading) {
            out.words.clear();
            out.refused = "ending without syllable codes";
            return out;
        }
        MappedWord ending;
        ending.lexiconCost = cost;
        ending.word.cost = CostItem(cost);
        ending.word.surface = chars->substr(stemLength);
        ending.word.reading = std::move(*endingReading);
        ending.word.posCode = endingCode;
        ending.word.attributeSet = familySet(endingCode);
        out.words.push_back(std::move(ending));
    }
    return out;
}

}  // namespace kelva::data
