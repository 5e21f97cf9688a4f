#include "speech_dictionary.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "sys_dic_reader.h"

namespace kelva::data {

namespace {

// The lexicon cost of the own table's words: a common word's.
constexpr int kOwnWordCost = 3000;

using kelva::lgproc::DictionaryWord;

// Words that are one entry of the file when merged: everything but the
// accent and the cost item.
struct WordKey {
    std::u16string surface;
    std::vector<uint8_t> reading;
    int code;
    bool plain;
    int attributeSet, accentPair, extra;
    bool operator==(const WordKey&) const = default;
};
struct WordKeyHash {
    size_t operator()(const WordKey& k) const {
        size_t h = std::hash<std::u16string>()(k.surface);
        for (uint8_t b : k.reading) h = h * 131 + b;
        return h ^ (size_t(k.code) << 20) ^ (size_t(k.plain) << 31) ^
               (size_t(k.attributeSet) << 40) ^ (size_t(k.accentPair) << 48) ^
               (size_t(k.extra) << 56);
    }
};

struct Merged {
    MappedWord best;   // decides the accent
    int costItem = 0;  // the best cost item of all merged words
    size_t uses = 1;   // how many lexicon words it stands for
};

// Endings of split adjective-type words.
bool IsAdjectiveEnding(int code) {
    return code >= 548 && code <= 631;
}

// An adjective ending that fewer lexicon words than this use is a
// colloquial contraction ("ねえ" of 鮮ねえ, "しい" of 気やしい): any stem of
// its kind would take it, and the longer ending would win over the true
// split. (Verb endings are left alone: small conjugation classes such as
// ラ行特殊 have few words.)
constexpr size_t kMinEndingUses = 20;

// How much costlier than a numeral word the common noun of its spelling
// may be and still win the ties (the margin past which the noun counts as
// a rare reading and is left out).
constexpr int kNumeralNounMargin = 3000;

bool Better(const MappedWord& a, const MappedWord& b) {
    return std::tie(a.priority, b.lexiconCost) > std::tie(b.priority, a.lexiconCost);
}

class Merger {
  public:
    void Add(MappedWord w) {
        WordKey key{w.word.surface,      w.word.reading,    w.word.posCode, w.word.plain,
                    w.word.attributeSet, w.word.accentPair, w.word.extra};
        auto [it, added] = merged_.try_emplace(std::move(key));
        if (added) {
            order_.push_back(&it->first);
            it->second.best = std::move(w);
            it->second.costItem = it->second.best.word.cost;
            return;
        }
        it->second.costItem = std::max(it->second.costItem, w.word.cost);
        ++it->second.uses;
        if (Better(w, it->second.best)) it->second.best = std::move(w);
    }
    // The merged words; rare endings are counted in rareEndings instead.
    std::vector<DictionaryWord> Words(size_t& rareEndings) const {
        std::vector<DictionaryWord> words;
        words.reserve(order_.size());
        for (const WordKey* key : order_) {
            const Merged& m = merged_.at(*key);
            if (IsAdjectiveEnding(m.best.word.posCode) && m.uses < kMinEndingUses) {
                ++rareEndings;
                continue;
            }
            DictionaryWord w = m.best.word;
            w.cost = m.costItem;
            words.push_back(std::move(w));
        }
        return words;
    }

  private:
    std::unordered_map<WordKey, Merged, WordKeyHash> merged_;
    std::vector<const WordKey*> order_;
};

// Field i of a comma-separated feature string.
std::string_view Field(std::string_view features, int i) {
    for (; i > 0; --i) {
        const size_t comma = features.find(',');
        if (comma == std::string_view::npos) return {};
        features.remove_prefix(comma + 1);
    }
    return features.substr(0, features.find(','));
}

bool StartsWithKanji(std::string_view s) {
    const auto lead = s.empty() ? 0 : uint8_t(s[0]);
    return lead >= 0xE4 && lead <= 0xE9;
}

// An adverb or conjunction spelled as a kanji noun and に whose reading takes a
// reading the noun has only as a suffix or dependent noun (後に ノチニ,
// where 後 on its own is アト). The analysis weighs no word costs: the
// longer word would always win over the noun and the particle.
bool AdverbOfDependentReading(const SysDicReader& reader, std::string_view surface,
                              std::string_view features) {
    constexpr std::string_view ni = "に";
    if (!features.starts_with("副詞,") && !features.starts_with("接続詞,")) return false;
    if (surface.size() <= ni.size() || !surface.ends_with(ni)) return false;
    // Only a kanji spelling stands for a noun of another reading (それに
    // and つねに are words of their own).
    if (!StartsWithKanji(surface)) return false;
    const std::string_view pron = Field(features, 8);
    if (!pron.ends_with("ニ")) return false;
    const std::string_view stem = pron.substr(0, pron.size() - ni.size());
    bool content = false, other = false;
    reader.Find(surface.substr(0, surface.size() - ni.size()), [&](const LexiconToken& t) {
        if (!t.features.starts_with("名詞,") || Field(t.features, 8) != stem) return;
        const std::string_view pos2 = Field(t.features, 1);
        const bool independent = pos2 == "一般" || pos2 == "副詞可能" || pos2 == "サ変接続" ||
                                 pos2 == "形容動詞語幹" || pos2 == "ナイ形容詞語幹";
        (independent ? content : other) = true;
    });
    return other && !content;
}

// Two katakana pronunciations sound the same, a long-vowel mark on either
// side standing for a vowel on the other (シーテ and シイテ).
bool SameSound(std::string_view a, std::string_view b) {
    constexpr std::string_view kLong = "ー";
    constexpr std::string_view kVowels[] = {"ア", "イ", "ウ", "エ", "オ"};
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i + kLong.size() <= a.size(); i += kLong.size()) {
        const std::string_view x = a.substr(i, kLong.size()), y = b.substr(i, kLong.size());
        if (x == y) continue;
        const std::string_view other = x == kLong ? y : y == kLong ? x : std::string_view();
        if (std::find(std::begin(kVowels), std::end(kVowels), other) == std::end(kVowels))
            return false;
    }
    return a.size() % kLong.size() == 0;
}

// How much costlier than an adverb spelled as a verb form and て the verb
// form may be and still be read in its place.
constexpr int kAdverbVerbMargin = 2500;

// An adverb spelled as a verb's continuative form and て or で, with a
// reading of its own (並べて ナベテ beside 並べ+て ナラベテ). As one long
// word it would always win over the verb form and the particle, so it is
// left out where the lexicon rates the verb form about as common; 初めて
// (ハジメテ, far likelier than 初め ソメ) stays, and so do adverbs that sound
// as their verb forms do (決して).
bool AdverbSpelledAsVerbAndTe(const SysDicReader& reader, std::string_view surface,
                              std::string_view features, int cost) {
    if (!features.starts_with("副詞,") || !StartsWithKanji(surface)) return false;
    const std::string_view te = surface.ends_with("て") ? "て" : surface.ends_with("で") ? "で" : "";
    if (te.empty() || surface.size() <= te.size()) return false;
    const std::string_view pron = Field(features, 8);
    bool competing = false, sameSound = false;
    reader.Find(surface.substr(0, surface.size() - te.size()), [&](const LexiconToken& t) {
        const std::string_view form = Field(t.features, 5);
        if (!t.features.starts_with("動詞,") || (form != "連用形" && form != "連用タ接続") ||
            t.cost >= cost + kAdverbVerbMargin)
            return;
        competing = true;
        const std::string formPron(Field(t.features, 8));
        sameSound |= SameSound(formPron + (te == "て" ? "テ" : "デ"), pron);
    });
    return competing && !sameSound;
}

// The cost from which the lexicon's adverbs of one kanji count as rare
// (必 カナラズ, 最 モットモ, 急 タチマチ).
constexpr int kRareOneKanjiAdverbCost = 8000;

// A rare adverb of one kanji: it would read the kanji as a word of its own
// wherever the word it begins is read in parts (必要はない as 必 + 要は).
bool RareOneKanjiAdverb(std::string_view surface, std::string_view features, int cost) {
    return features.starts_with("副詞,") && StartsWithKanji(surface) && surface.size() == 3 &&
           cost >= kRareOneKanjiAdverbCost;
}

// An ichidan verb spelled without the kana before る that its common
// spelling has (並る for 並べる, 読み込る for 読み込める, both in the
// lexicon with the same reading). Its stem ends in a kanji read with that
// kana (並 ナラベ), so its forms take the place of the godan forms spelled
// alike (並ん of 並ぶ read ナラベン, 読み込ん of 読み込む read ヨミコメン).
bool CutIchidanSpelling(const SysDicReader& reader, std::string_view features) {
    constexpr std::string_view ru = "る";
    const std::string_view base = Field(features, 6);
    if (!features.starts_with("動詞,") || !Field(features, 4).starts_with("一段") ||
        !base.ends_with(ru) || base.size() < 2 * ru.size() ||
        !StartsWithKanji(base.substr(base.size() - 2 * ru.size())))
        return false;
    // The base form's dictionary entries of this spelling and the common one.
    auto baseForms = [&](std::string_view spelling, const auto& visit) {
        reader.Find(spelling, [&](const LexiconToken& t) {
            if (t.features.starts_with("動詞,") && Field(t.features, 4).starts_with("一段") &&
                Field(t.features, 5) == "基本形")
                visit(Field(t.features, 7));
        });
    };
    bool found = false;
    baseForms(base, [&](std::string_view reading) {
        const auto kana = DecodeUtf8(reading);
        if (found || !kana || kana->size() < 2 || kana->back() != U'ル') return;
        const char32_t cut = (*kana)[kana->size() - 2];
        if (cut < U'ァ' || cut > U'ヶ') return;
        const char32_t hiragana = cut - (U'ァ' - U'ぁ');
        std::string spelled(base.substr(0, base.size() - ru.size()));
        spelled += {char(0xE0 | hiragana >> 12), char(0x80 | (hiragana >> 6 & 0x3F)),
                    char(0x80 | (hiragana & 0x3F))};
        spelled += ru;
        baseForms(spelled, [&](std::string_view other) { found |= other == reading; });
    });
    return found;
}

// A dependent verb in kanji whose reading no independent verb of its
// spelling has (避ける ヨケル beside サケル, 取る ドル beside トル, 開く ビラク
// beside ヒラク) and that the lexicon rates below them, with all its forms:
// attached to the verb form before it, it would win over the independent
// verb wherever one verb follows another (すべて取り込み read
// すべ+て+ド+リ+コミ). The verbs are compared by their base forms.
bool RareDependentVerb(const SysDicReader& reader, std::string_view features) {
    const std::string_view base = Field(features, 6);
    if (!features.starts_with("動詞,非自立,") || !StartsWithKanji(base)) return false;
    std::vector<std::string_view> dependent, independent;
    int bestDependent = 0x7FFF, bestIndependent = 0x7FFF;
    reader.Find(base, [&](const LexiconToken& t) {
        if (!t.features.starts_with("動詞,") || Field(t.features, 6) != base) return;
        const bool own = t.features.starts_with("動詞,非自立,");
        (own ? dependent : independent).push_back(Field(t.features, 8));
        int& best = own ? bestDependent : bestIndependent;
        best = std::min(best, int(t.cost));
    });
    for (std::string_view reading : dependent)
        if (std::find(independent.begin(), independent.end(), reading) != independent.end())
            return false;
    return !dependent.empty() && !independent.empty() && bestDependent >= bestIndependent;
}

bool IsKana(char32_t c) {
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC;
}

}  // namespace

std::vector<OwnWord> ReadOwnWords(const std::string& text) {
    std::vector<OwnWord> words;
    for (const auto& [number, f] : WordLines(text)) {
        const auto fail = [number](const char* why) {
            return std::runtime_error("own_words.txt:" + std::to_string(number) + ": " + why);
        };
        if (f.size() != 4 && f.size() != 5)
            throw fail("expected <kind> <surface> <reading> <accent> [<rule>]");
        std::string pos;
        std::string rule = "*";
        if (f[0] == "counter") pos = "名詞,接尾,助数詞,*", rule = "C1";
        else if (f[0] == "symbol") pos = "記号,一般,*,*";
        else if (f[0] == "noun") pos = "名詞,一般,*,*";
        else throw fail("kind is not counter, symbol or noun");
        if (!DecodeUtf8(f[1]) || !IsKatakanaReading(f[2])) throw fail("surface or reading not valid");
        if (f[3].empty() || f[3].find_first_not_of("0123456789") != std::string::npos)
            throw fail("accent is not a number");
        if (f.size() == 5) rule = f[4];
        const size_t morae = DecodeUtf8(f[2])->size();
        words.push_back({f[1], pos + ",*,*," + f[1] + "," + f[2] + "," + f[2] + "," + f[3] + "/" +
                                   std::to_string(morae) + "," + rule});
    }
    return words;
}

std::vector<uint8_t> MakeSpeechDictionary(std::span<const uint8_t> sysDic, LexiconMapper& mapper,
                                          GenerationReport& report,
                                          const std::vector<OwnWord>& own) {
    SysDicReader reader(sysDic);
    if (reader.Charset() != "UTF-8" && reader.Charset() != "utf-8" && reader.Charset() != "utf8")
        throw LexiconFileError("the lexicon is in " + std::string(reader.Charset()) +
                               ", not UTF-8");
    Merger merger;
    // The best one-character reading of each character that has a word of
    // its own, for the fallback entries.
    std::unordered_map<char16_t, MappedWord> single;
    auto keepFallback = [&single](const MappedWord& w, int cost) {
        // A named symbol is read by the symbol rules, and in sign mode 1
        // not at all: its character's fallback stays silent.
        if (w.word.surface.size() != 1 || w.word.reading.empty() ||
            (w.word.posCode >= 529 && w.word.posCode <= 535))
            return;
        auto [it, added] = single.try_emplace(w.word.surface[0], w);
        if (!added && cost < it->second.lexiconCost) it->second = w;
    };
    auto add = [&](std::string_view surface, std::string_view features, int cost, int best,
                   int bestFunction) {
        MappedEntry entry = mapper.Map(surface, features, cost, best, bestFunction);
        auto example = [&](const std::string& why) {
            report.examples.try_emplace(why, std::string(surface) + " " + std::string(features));
        };
        for (const auto& note : entry.notes) ++report.simplified[note], example(note);
        if (entry.words.empty()) {
            ++report.refused[entry.refused];
            example(entry.refused);
            return;
        }
        ++report.mappedTokens;
        if (entry.words.size() == 1) keepFallback(entry.words.front(), cost);
        for (auto& w : entry.words) {
            ++report.words;
            merger.Add(std::move(w));
        }
    };
    // The tokens of one surface arrive together: each is weighed against
    // the surface's best.
    std::string surface;
    std::vector<std::pair<std::string_view, int>> group;
    // Spellings of the own table, as the lookup sees them.
    std::set<std::u32string> ownSpellings;
    for (const auto& w : own)
        if (auto decoded = DecodeUtf8(w.surface)) ownSpellings.insert(FoldLetters(*decoded));
    auto flush = [&] {
        if (auto decoded = DecodeUtf8(surface);
            decoded && ownSpellings.count(FoldLetters(*decoded))) {
            report.refused["spelling the project's own table reads"] += group.size();
            report.examples.try_emplace("spelling the project's own table reads",
                                        surface + " " + std::string(group.front().first));
            group.clear();
            return;
        }
        int best = 0x7FFF, bestFunction = 0x7FFF, bestNoun = 0x7FFF;
        for (const auto& [features, cost] : group) {
            best = std::min(best, cost);
            if (features.starts_with("助詞,") || features.starts_with("助動詞,"))
                bestFunction = std::min(bestFunction, cost);
            if (features.starts_with("名詞,一般,")) bestNoun = std::min(bestNoun, cost);
        }
        for (const auto& [features, cost] : group) {
            auto refuse = [&](const std::string& why) {
                ++report.refused[why];
                report.examples.try_emplace(why, surface + " " + std::string(features));
            };
            if (AdverbOfDependentReading(reader, surface, features)) {
                refuse("adverb read as a noun's suffix reading and a particle");
                continue;
            }
            if (AdverbSpelledAsVerbAndTe(reader, surface, features, cost)) {
                refuse("adverb spelled as a verb form and a particle, read otherwise");
                continue;
            }
            if (RareDependentVerb(reader, features)) {
                refuse("dependent verb of a reading the independent verb has not, rated rare");
                continue;
            }
            if (CutIchidanSpelling(reader, features)) {
                refuse("ichidan verb spelled without the kana before る of its common spelling");
                continue;
            }
            if (RareOneKanjiAdverb(surface, features, cost)) {
                // The character still reads so where nothing else reads it.
                refuse("rare adverb of one kanji (kept as the character's fallback)");
                MappedEntry entry = mapper.Map(surface, features, cost, best, bestFunction);
                if (entry.words.size() == 1) keepFallback(entry.words.front(), cost);
                continue;
            }
            // A numeral word with a common noun of its spelling (数 スウ
            // beside カズ) reads as a numeral before a counter or a place
            // word, where it connects better; elsewhere the noun wins the
            // tie. (A noun left out as a rare reading, 万 ヨロズ, has none.)
            if (features.starts_with("名詞,数,") && cost <= bestNoun &&
                bestNoun < cost + kNumeralNounMargin) {
                ++report.simplified["numeral word ranked below the common noun of its spelling"];
                add(surface, features, bestNoun + 1, best, bestFunction);
                continue;
            }
            add(surface, features, cost, best, bestFunction);
        }
        group.clear();
    };
    report.tokens = reader.ForEach([&](const LexiconToken& token) {
        if (!group.empty() && token.surface != surface) flush();
        surface = token.surface;
        group.emplace_back(token.features, token.cost);
    });
    flush();
    for (const auto& w : own) {
        const size_t before = report.mappedTokens;
        add(w.surface, w.features, kOwnWordCost, kOwnWordCost, 0x7FFF);
        if (report.mappedTokens == before)
            throw LexiconFileError("own word " + w.surface + " could not be mapped");
        ++report.ownWords;
    }

    // Fallbacks: every kana reads as itself; symbols read nothing (the
    // symbol rules read them); every other character its best word.
    std::vector<DictionaryWord> words = merger.Words(report.rareEndings);
    std::map<char16_t, DictionaryWord> fallbacks;
    for (const auto& [c, w] : single) {
        DictionaryWord f;
        f.surface = std::u16string(1, c);
        f.reading = w.word.reading;
        f.accent = w.word.accent;
        f.plain = true;
        fallbacks[c] = f;
    }
    for (char32_t c = 0x3041; c <= 0x30FC; ++c) {
        if (!IsKana(c)) continue;
        const std::u32string text(1, c);
        auto chars = mapper.Chars().Convert(text);
        auto reading = chars ? mapper.Syllables().Encode(mapper.Chars().ToBytes(
                                   *mapper.Chars().Convert(ToKatakana(text))))
                             : std::nullopt;
        if (!chars || !reading) continue;
        DictionaryWord f;
        f.surface = *chars;
        f.reading = *reading;
        f.plain = true;
        fallbacks[(*chars)[0]] = f;
    }
    for (const auto& w : words)
        if (w.posCode >= 529 && w.posCode <= 535 && w.surface.size() == 1 &&
            !fallbacks.count(w.surface[0])) {
            DictionaryWord f;
            f.surface = w.surface;
            f.plain = true;
            fallbacks[w.surface[0]] = f;
        }
    report.fallbacks = fallbacks.size();
    for (auto& [c, f] : fallbacks) words.push_back(std::move(f));

    kelva::lgproc::DictionaryLayout layout;
    size_t rejected = 0;
    auto bytes = kelva::lgproc::BuildDictionaryFile(
        words, layout, [&](const DictionaryWord&, kelva::lgproc::RejectReason why) {
            ++report.rejectedByFormat[kelva::lgproc::RejectReasonText(why)];
            ++rejected;
        });
    report.entries = words.size() - rejected;
    for (const auto& w : words) ++report.codes[w.plain ? 0 : w.posCode];
    return bytes;
}

std::string FormatReport(const GenerationReport& r) {
    std::ostringstream out;
    out << "lexicon entries read: " << r.tokens << "\n"
        << "entries mapped onto words: " << r.mappedTokens << "\n"
        << "words before merging duplicates: " << r.words << "\n"
        << "one-character fallback entries: " << r.fallbacks << "\n"
        << "words of the project's own table (currency signs, units, symbols, Latin words): "
        << r.ownWords << "\n"
        << "adjective endings left out, used by fewer than " << kMinEndingUses
        << " lexicon words: " << r.rareEndings << "\n"
        << "entries in the dictionary file: " << r.entries << "\n";
    size_t refused = 0;
    for (const auto& [why, n] : r.refused) refused += n;
    out << "lexicon entries left out: " << refused << "\n";
    auto line = [&](const std::string& why, size_t n) {
        out << "  " << n << "  " << why;
        if (auto it = r.examples.find(why); it != r.examples.end())
            out << "  (e.g. " << it->second << ")";
        out << "\n";
    };
    for (const auto& [why, n] : r.refused) line(why, n);
    out << "lexicon entries kept with a detail simplified:\n";
    for (const auto& [why, n] : r.simplified) line(why, n);
    out << "words the file format refused:";
    if (r.rejectedByFormat.empty()) out << " none";
    out << "\n";
    for (const auto& [why, n] : r.rejectedByFormat) out << "  " << n << "  " << why << "\n";
    return out.str();
}

}  // namespace kelva::data
