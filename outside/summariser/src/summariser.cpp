/*
 * Splits CP932 text into terms, scores sentences by them and picks the sentences that make up a
 * digest. Analyse fills the generator with the sorted terms, one score per sentence and a pointer
 * to the document; Keywords and Pieces then read that state, so a successful analysis must come
 * before Pieces. The document must outlive its use by the generator, because neither the sentences
 * nor their text are copied until Pieces builds its strings. Dump works on a finished list alone.
 */
#include "summariser.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace kelva::summariser {

namespace {

bool IsLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Kanji (levels 1 and 2), katakana and the long mark make terms.
bool IsTermCharacter(unsigned code) {
    const bool kanji = code >= 0x889F && code <= 0xEAA4;
    const bool katakana = code >= 0x8340 && code <= 0x8396;
    return kanji || katakana || code == 0x815B || code == 0x8158;  // ー 々
}

}  // namespace

// A lead byte at the very end counts as one character, so the loop never reads past the length.
// The bytes 41 8A BF make two characters.
int CountCharacters(const char* text, size_t length) {
    int n = 0;
    for (size_t i = 0; i < length; ++n)
        i += IsLead(static_cast<unsigned char>(text[i])) && i + 1 < length ? 2 : 1;
    return n;
}

std::vector<std::string> Terms(const char* text, size_t length) {
    std::vector<std::string> terms;
    std::string run;
    size_t runChars = 0;
    auto flush = [&] {
        if (runChars >= 2) terms.push_back(run);
        run.clear();
        runChars = 0;
    };
    for (size_t i = 0; i < length;) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (IsLead(b) && i + 1 < length) {
            const unsigned code = unsigned(b) << 8 | static_cast<unsigned char>(text[i + 1]);
            if (IsTermCharacter(code)) {
                run.append(text + i, 2);
                ++runChars;
            } else {
                flush();
            }
            i += 2;
        } else {
            flush();
            ++i;
        }
    }
    // A run that reaches the end of the text has no following character to close it.
    flush();
    return terms;
}

std::string ZenToHan(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (!IsLead(b) || i + 1 >= text.size()) {
            out += text[i++];
            continue;
        }
        const unsigned code = unsigned(b) << 8 | static_cast<unsigned char>(text[i + 1]);
        // Each range runs in the order of its ASCII counterpart, so the offset carries over:
        // 0x8262 is 2 past 0x8260 and becomes C. Other double-byte characters are copied whole.
        if (code >= 0x824F && code <= 0x8258)
            out += char('0' + (code - 0x824F));
        else if (code >= 0x8260 && code <= 0x8279)
            out += char('A' + (code - 0x8260));
        else if (code >= 0x8281 && code <= 0x829A)
            out += char('a' + (code - 0x8281));
        else if (code == 0x8140)
            out += ' ';
        else
            out.append(text, i, 2);
        i += 2;
    }
    return out;
}

// The old result is cleared first, so a failed call leaves nothing for Pieces to use.
bool Analyse(Generator& g, const Document& doc) {
    g.analysed = nullptr;
    g.terms.clear();
    g.scores.clear();
    if (doc.sentences.empty()) return false;
    std::map<std::string, int> frequency;
    std::map<std::string, size_t> first;
    std::vector<std::vector<std::string>> perSentence;
    for (const auto& s : doc.sentences) {
        perSentence.push_back(Terms(s.text, s.length));
        for (const std::string& t : perSentence.back()) {
            // The right side is evaluated before first[t] inserts its entry, so new terms are
            // numbered 0, 1, 2 in order of appearance. The sort below settles equal frequencies by
            // that number.
            if (!frequency[t]++) first[t] = first.size();
        }
    }
    // An extra keyword counts only if the document contains it: one found once rises from 1 to 3.
    for (const std::string& extra : g.extraKeywords)
        if (frequency.count(extra)) frequency[extra] += 2;
    for (const auto& [term, n] : frequency) g.terms.push_back(term);
    std::stable_sort(
        g.terms.begin(), g.terms.end(), [&](const std::string& a, const std::string& b) {
            return frequency[a] != frequency[b] ? frequency[a] > frequency[b] : first[a] < first[b];
        });
    for (size_t i = 0; i < doc.sentences.size(); ++i) {
        double score = 0;
        for (const std::string& t : perSentence[i]) score += frequency[t];
        const int chars = CountCharacters(doc.sentences[i].text, doc.sentences[i].length);
        // Ten characters whose terms sum to 6 score 6 / 30 = 0.2. An empty sentence still gets an
        // entry, because Pieces looks scores up by sentence index.
        g.scores.push_back(chars ? score / (chars + 20.0)
                                 : 0);  // long sentences score no more for length alone
    }
    g.analysed = &doc;
    return true;
}

std::vector<std::string> Keywords(const Generator& g) {
    return g.terms;
}

std::vector<std::string> Pieces(const Generator& g) {
    const Document& doc = *g.analysed;
    std::vector<size_t> order(doc.sentences.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return g.scores[a] > g.scores[b]; });
    std::vector<bool> chosen(doc.sentences.size(), false);
    int total = 0;
    auto size = [&](size_t i) {
        return CountCharacters(doc.sentences[i].text, doc.sentences[i].length);
    };
    for (size_t i : order) {
        // Skips rather than stops, so a shorter sentence further down can still fit: with a
        // maximum of 30 and sizes 20, 15 and 10 by score, the first and third are taken.
        if (total + size(i) > g.maximumSize) continue;
        chosen[i] = true;
        total += size(i);
    }
    // The minimum outweighs the maximum: with a minimum of 5, a maximum of 8 and sentences of 10,
    // the first pass takes none and this one takes the best.
    for (size_t i : order) {
        if (total >= g.minimumSize) break;
        if (chosen[i]) continue;
        chosen[i] = true;
        total += size(i);
    }
    std::vector<std::string> pieces;
    for (size_t i = 0; i < doc.sentences.size(); ++i)
        if (chosen[i]) pieces.emplace_back(doc.sentences[i].text, doc.sentences[i].length);
    return pieces;
}

std::string Dump(const TextList& list) {
    std::string out;
    for (size_t i = 0; i < list.items.size(); ++i) {
        if (i) out += list.marker;
        out += list.zen2han ? ZenToHan(list.items[i]) : list.items[i];
    }
    return out;
}

}  // namespace kelva::summariser
