#include "voice_script.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace kelva::voice_data {

namespace {

const std::vector<Phone> kPhones = {
    {"sil", 54}, {"a", 55},  {"i", 56},  {"u", 57},  {"e", 58}, {"o", 59},  {"I", 60}, {"U", 61},
    {"N", 62},   {"cl", 63}, {"r", 64},  {"ry", 65}, {"w", 66}, {"y", 67},  {"n", 68}, {"ny", 69},
    {"m", 70},   {"my", 71}, {"z", 74},  {"j", 75},  {"b", 76}, {"by", 77}, {"d", 78}, {"g", 80},
    {"gy", 81},  {"f", 82},  {"hy", 83}, {"ky", 84}, {"t", 85}, {"py", 86}, {"h", 87}, {"s", 88},
    {"sh", 89},  {"ch", 90}, {"ts", 91}, {"k", 92},  {"p", 93},
};

struct ConsonantVowels {
    const char* consonant;
    const char* vowels;  // of "aiueo"; capitals: devoiced i and u
};

// The morae the voice speaks. Loan morae that the phonetic strings carry
// often (ti, di, fa, wi, ...) are in; rare ones fall back to neighbours.
const ConsonantVowels kMorae[] = {
    {"k", "aiueoIU"}, {"g", "aiueo"},    {"s", "aueoU"},    {"z", "aueo"},   {"t", "aeoi"},
    {"d", "aeoi"},    {"n", "aiueo"},    {"h", "aieoI"},    {"f", "uaieoU"}, {"b", "aiueo"},
    {"p", "aiueoIU"}, {"m", "aiueo"},    {"r", "aiueo"},    {"y", "auo"},    {"w", "aie"},
    {"j", "aiueo"},   {"sh", "aiueoIU"}, {"ch", "aiueoIU"}, {"ts", "uU"},    {"ky", "auoU"},
    {"gy", "auo"},    {"ny", "auo"},     {"hy", "auo"},     {"my", "auo"},   {"ry", "auo"},
    {"by", "auo"},    {"py", "auo"},
};

// Consonants a geminate Q may stand before.
const std::set<std::string> kGeminable = {"k", "s", "t", "p", "sh", "ch", "ts", "ky", "py"};

bool IsVoicelessConsonant(const std::string& c) {
    static const std::set<std::string> voiceless = {"k",  "s",  "t",  "h",  "f",  "p",
                                                    "sh", "ch", "ts", "ky", "hy", "py"};
    return voiceless.count(c) > 0;
}

bool IsDevoiced(const std::string& v) {
    return v == "I" || v == "U";
}

using Key = std::pair<std::string, std::string>;  // consonant, vowel

std::vector<Key> AllMorae() {
    std::vector<Key> out;
    for (const auto& cv : kMorae)
        for (const char* v = cv.vowels; *v; ++v) out.push_back({cv.consonant, std::string(1, *v)});
    return out;
}

std::vector<std::string> AllConsonants() {
    std::vector<std::string> out;
    for (const auto& cv : kMorae) out.push_back(cv.consonant);
    return out;
}

// What may follow each mora: every consonant, N, Q and silence after a
// voiced vowel; voiceless consonants and silence after a devoiced one.
std::map<Key, std::set<std::string>> WantedFollowers() {
    std::map<Key, std::set<std::string>> wanted;
    for (const Key& m : AllMorae()) {
        auto& x = wanted[m];
        x.insert("sil");
        for (const std::string& c : AllConsonants())
            if (!IsDevoiced(m.second) || IsVoicelessConsonant(c)) x.insert(c);
        if (!IsDevoiced(m.second)) {
            x.insert("N");
            x.insert("cl");
        }
    }
    return wanted;
}

// The triples (consonant, vowel, next phoneme) of one word.
std::vector<std::tuple<std::string, std::string, std::string>> Triples(const Word& word) {
    std::vector<std::tuple<std::string, std::string, std::string>> out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i].consonant.empty()) continue;
        std::string next = "sil";
        if (i + 1 < word.size())
            next = word[i + 1].consonant.empty() ? word[i + 1].vowel : word[i + 1].consonant;
        out.emplace_back(word[i].consonant, word[i].vowel, next);
    }
    return out;
}

// Fixed words for vowel-only morae and N: every vowel after every vowel
// (a sequence that holds each pair once), each vowel after silence and
// before it, N between vowels.
std::vector<Word> VowelWords() {
    const char* texts[] = {"aaiauaeaoi", "iiuieiouue", "euoeeooa", "aNoNuNeNi",
                           "oNiNaNuNe",  "ueoaN",      "eou",      "iao"};
    std::vector<Word> out;
    for (const char* t : texts) {
        Word w;
        for (const char* p = t; *p; ++p) w.push_back({"", std::string(1, *p)});
        out.push_back(w);
    }
    return out;
}

// Keys also start at a vowel followed by a vowel, N or Q (the planner looks
// up "a i k", "o N t", "a cl k" ...), and a chain of units can only begin
// a vowel after a voiceless stop through such a key. Words of consonant
// morae each followed by one of those cover them.
std::set<std::tuple<std::string, std::string, std::string>> VowelLedWanted() {
    std::set<std::tuple<std::string, std::string, std::string>> wanted;
    const char* vowels[] = {"a", "i", "u", "e", "o"};
    for (const char* v : vowels) {
        for (const char* y : {"a", "i", "u", "e", "o", "N", "cl"})
            for (const std::string& c : AllConsonants())
                if (std::string(y) != "cl" || kGeminable.count(c)) wanted.insert({v, y, c});
    }
    return wanted;
}

void AddVowelLedWords(std::vector<Word>& script) {
    constexpr size_t kPairsPerWord = 6;
    auto wanted = VowelLedWanted();
    const std::vector<Key> morae = AllMorae();
    auto open = [&](const std::string& v) {
        size_t n = 0;
        for (const auto& t : wanted)
            if (std::get<0>(t) == v) ++n;
        return n;
    };
    while (!wanted.empty()) {
        Word word;
        std::string v = std::get<0>(*wanted.begin());
        std::string c = AllConsonants().front();
        for (const Key& k : morae)
            if (k.second == v) {
                c = k.first;
                break;
            }
        word.push_back({c, v});
        for (size_t pair = 0; pair < kPairsPerWord; ++pair) {
            auto it = std::find_if(wanted.begin(), wanted.end(),
                                   [&](const auto& t) { return std::get<0>(t) == v; });
            if (it == wanted.end()) break;
            auto [_, y, next] = *it;
            word.push_back({"", y});
            // The vowel after the consonant: the one that still leads most.
            std::string best;
            for (const Key& k : morae)
                if (k.first == next && !IsDevoiced(k.second) &&
                    (best.empty() || open(k.second) > open(best)))
                    best = k.second;
            if (best.empty()) break;
            word.push_back({next, best});
            wanted.erase(it);
            v = best;
        }
        script.push_back(word);
    }
}

}  // namespace

const std::vector<Phone>& Phones() {
    return kPhones;
}

const Phone* FindPhone(const std::string& name) {
    for (const Phone& p : kPhones)
        if (name == p.name) return &p;
    return nullptr;
}

std::vector<std::string> WordPhonemes(const Word& word) {
    std::vector<std::string> out{"sil"};
    for (const Mora& m : word) {
        if (!m.consonant.empty()) out.push_back(m.consonant);
        out.push_back(m.vowel);
    }
    out.push_back("sil");
    return out;
}

std::vector<Word> DesignScript(bool tiny) {
    if (tiny) {
        // A word of the commonest morae with a voiceless stop, a fricative
        // with voicing running into it, a nasal and N; and one of vowels.
        return {{{"k", "a"}, {"s", "a"}, {"n", "a"}, {"", "N"}, {"t", "a"}},
                {{"", "a"}, {"", "i"}, {"k", "a"}}};
    }
    constexpr size_t kMoraePerWord = 12;
    auto needs = WantedFollowers();
    const std::vector<Key> morae = AllMorae();
    auto remaining = [&](const Key& k) { return needs[k].size(); };
    auto best = [&](auto&& allowed) -> const Key* {
        const Key* pick = nullptr;
        for (const Key& k : morae)
            if (allowed(k) && (!pick || remaining(k) > remaining(*pick))) pick = &k;
        return pick;
    };
    auto anyNeeds = [&] {
        return std::any_of(needs.begin(), needs.end(),
                           [](const auto& n) { return !n.second.empty(); });
    };

    std::vector<Word> script = VowelWords();
    while (anyNeeds()) {
        Word word;
        // Appends a mora, crossing off what it gives the one before.
        auto append = [&](const std::string& c, const std::string& v) {
            if (!word.empty() && !word.back().consonant.empty())
                needs[{word.back().consonant, word.back().vowel}].erase(c.empty() ? v : c);
            word.push_back({c, v});
        };
        const Key* cur = best([](const Key&) { return true; });
        append(cur->first, cur->second);
        while (word.size() < kMoraePerWord) {
            const Mora& last = word.back();
            bool devoiced = IsDevoiced(last.vowel);
            auto fits = [&](const Key& k) { return !devoiced || IsVoicelessConsonant(k.first); };
            const Key* next = nullptr;
            if (word.size() == kMoraePerWord - 1) {
                // The last mora: one that still wants to stand before silence.
                next = best([&](const Key& k) { return fits(k) && needs[k].count("sil") > 0; });
            } else if (!last.consonant.empty()) {
                const auto& want = needs[{last.consonant, last.vowel}];
                // N or Q when wanted; else the wanted consonant whose own
                // mora still needs the most.
                std::string special = want.count("N") ? "N" : want.count("cl") ? "cl" : "";
                if (!special.empty()) {
                    append("", special);
                    next = best([&](const Key& k) {
                        return special == "N" || kGeminable.count(k.first) > 0;
                    });
                } else {
                    for (const std::string& x : want) {
                        if (x == "sil") continue;
                        const Key* c = best([&](const Key& k) { return k.first == x && fits(k); });
                        if (c && (!next || remaining(*c) > remaining(*next))) next = c;
                    }
                }
            }
            if (!next) next = best(fits);
            if (!next) break;
            append(next->first, next->second);
        }
        if (!word.back().consonant.empty())
            needs[{word.back().consonant, word.back().vowel}].erase("sil");
        script.push_back(word);
        if (script.size() > 2000) throw std::logic_error("the script does not converge");
    }
    AddVowelLedWords(script);
    return script;
}

Coverage MeasureCoverage(const std::vector<Word>& script) {
    auto wanted = WantedFollowers();
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    for (const Word& w : script)
        for (const auto& t : Triples(w)) seen.insert(t);
    Coverage c;
    for (const auto& [k, xs] : wanted)
        for (const std::string& x : xs) {
            ++c.wanted;
            if (seen.count({k.first, k.second, x}))
                ++c.covered;
            else
                c.missing.push_back(k.first + " " + k.second + " " + x);
        }
    return c;
}

}  // namespace kelva::voice_data
