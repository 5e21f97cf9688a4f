#include "latin_reading.h"

#include <array>
#include <cstring>

namespace kelva::lgproc {

namespace {

// The rule, in short:
// - a consonant and the vowel after it make one kana (b+a バ, t+i ティ,
//   w+e ウェ, f+o フォ); "sh" "ch" "th" "ph" "wh" "qu" and "ck" are one
//   consonant each; "c" is s before e, i and y; "l" reads as r, "v" as b;
//   a doubled consonant reads as one; a "u" that a consonant closes reads
//   as "a" (bus バス, run ラン); "igh" is the vowel "i" (light ライト),
//   and a final "gn" after "i" is "n" (sign サイン);
// - a consonant with no vowel after it takes the u column (t and d the
//   o column): ク ス ト ド ブ プ ム ル, "n" ン, "ng" ング, "x" クス, a
//   final "ts" ツ;
// - vowel pairs: ee ea イー, oo ウー, ai ay エイ, oa オー, ou アウ,
//   au aw オー, ow アウ (オー at the end); a vowel before an "r" that no
//   vowel follows is long (ar er ir ur アー, or オー); "y" after a
//   consonant is a vowel (イ, イー at the end); a final "i" after two
//   consonants is long (taxi タクシー);
// - a final "e" after a consonant is silent; when one vowel and one
//   consonant stand before it, the vowel says its name: a エー, i アイ,
//   o オー, u ユー, e イー (make メイク is read メーク), and a final
//   "ge" "ce" "ve" read ジ ス ブ; a final "u" after one consonant says
//   its name too (menu メニュー); "u" saying its name is ユー after most
//   consonants (cute キュート, tune チューン) but ウー after r l j s sh ch
//   (rule ルール, flute フルート);
// - a short vowel before "ck", a doubled t p k c d, or a final t p k d
//   "ch" "sh" "ts" "x" takes ッ (chat チャット, click クリック, cash
//   キャッシュ);
// - a word the rule cannot read is spelled out: one with no vowel a e i
//   o u, four consonants in a row, a "q" without "u", a three-letter
//   word that is not consonant-vowel-consonant, or more than 20 letters.

constexpr size_t kMaxLatinLetters = 20;

bool IsLatinVowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

int LatinVowelIndex(char c) {
    switch (c) {
        case 'a':
            return 0;
        case 'i':
            return 1;
        case 'u':
            return 2;
        case 'e':
            return 3;
        default:
            return 4;
    }
}

struct LatinRow {
    const char* key;
    std::array<const char*, 5> kana;  // a i u e o
    const char* alone;                // no vowel after it
};

// clang-format off
const LatinRow kLatinRows[] = {
    {"",   {"ア", "イ", "ウ", "エ", "オ"}, ""},
    {"k",  {"カ", "キ", "ク", "ケ", "コ"}, "ク"},
    {"c",  {"カ", "キ", "ク", "ケ", "コ"}, "ク"},
    {"ck", {"カ", "キ", "ク", "ケ", "コ"}, "ク"},
    {"g",  {"ガ", "ギ", "グ", "ゲ", "ゴ"}, "グ"},
    {"s",  {"サ", "シ", "ス", "セ", "ソ"}, "ス"},
    {"th", {"サ", "シ", "ス", "セ", "ソ"}, "ス"},
    {"z",  {"ザ", "ジ", "ズ", "ゼ", "ゾ"}, "ズ"},
    {"t",  {"タ", "ティ", "トゥ", "テ", "ト"}, "ト"},
    {"ts", {"ツァ", "ツィ", "ツ", "ツェ", "ツォ"}, "ツ"},
    {"d",  {"ダ", "ディ", "ドゥ", "デ", "ド"}, "ド"},
    {"n",  {"ナ", "ニ", "ヌ", "ネ", "ノ"}, "ン"},
    {"h",  {"ハ", "ヒ", "フ", "ヘ", "ホ"}, ""},
    {"b",  {"バ", "ビ", "ブ", "ベ", "ボ"}, "ブ"},
    {"p",  {"パ", "ピ", "プ", "ペ", "ポ"}, "プ"},
    {"m",  {"マ", "ミ", "ム", "メ", "モ"}, "ム"},
    {"y",  {"ヤ", "イ", "ユ", "イエ", "ヨ"}, "イ"},
    {"r",  {"ラ", "リ", "ル", "レ", "ロ"}, "ル"},
    {"l",  {"ラ", "リ", "ル", "レ", "ロ"}, "ル"},
    {"w",  {"ワ", "ウィ", "ウ", "ウェ", "ウォ"}, "ウ"},
    {"wh", {"ワ", "ウィ", "ウ", "ウェ", "ウォ"}, "ウ"},
    {"f",  {"ファ", "フィ", "フ", "フェ", "フォ"}, "フ"},
    {"ph", {"ファ", "フィ", "フ", "フェ", "フォ"}, "フ"},
    {"v",  {"バ", "ビ", "ブ", "ベ", "ボ"}, "ブ"},
    {"j",  {"ジャ", "ジ", "ジュ", "ジェ", "ジョ"}, "ジ"},
    {"sh", {"シャ", "シ", "シュ", "シェ", "ショ"}, "シュ"},
    {"ch", {"チャ", "チ", "チュ", "チェ", "チョ"}, "チ"},
    {"qu", {"クア", "クイ", "クウ", "クエ", "クオ"}, ""},
    {"x",  {"クサ", "クシ", "クス", "クセ", "クソ"}, "クス"},
};
// clang-format on

// The kana of "u" saying its name (ユー) after a consonant, where it is
// not the row's own u column.
struct LatinYu {
    const char* key;
    const char* kana;
};
const LatinYu kLatinYu[] = {
    {"k", "キュ"}, {"c", "キュ"}, {"g", "ギュ"}, {"n", "ニュ"}, {"h", "ヒュ"},
    {"b", "ビュ"}, {"v", "ビュ"}, {"p", "ピュ"}, {"m", "ミュ"}, {"f", "フュ"},
    {"ph", "フュ"}, {"t", "チュ"}, {"d", "デュ"}, {"", "ユ"},
};

const char* LatinYuOf(std::string_view key) {
    for (const LatinYu& y : kLatinYu)
        if (key == y.key) return y.kana;
    return nullptr;
}

const LatinRow* LatinRowOf(std::string_view key) {
    for (const LatinRow& r : kLatinRows)
        if (key == r.key) return &r;
    return nullptr;
}

bool ReadableLatin(std::string_view w) {
    if (w.size() < 3 || w.size() > kMaxLatinLetters) return false;
    bool vowel = false;
    int consonants = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        if (c < 'a' || c > 'z') return false;
        if (c == 'q' && (i + 1 == w.size() || w[i + 1] != 'u')) return false;
        vowel |= IsLatinVowel(c);
        consonants = IsLatinVowel(c) || c == 'y' ? 0 : consonants + 1;
        if (consonants >= 4) return false;
    }
    if (w.size() == 3 &&
        (IsLatinVowel(w[0]) || !IsLatinVowel(w[1]) || IsLatinVowel(w[2]) || w[2] == 'y'))
        return false;
    return vowel;
}

class LatinReader {
  public:
    explicit LatinReader(std::string_view w) : w_(w) {}

    std::string Read() {
        // A final "e" after a consonant is silent; with one vowel and one
        // consonant before it, the vowel says its name.
        const size_t n = w_.size();
        std::string_view finalAlone;
        if (n >= 4 && w_[n - 1] == 'e' && !IsLatinVowel(w_[n - 2]) && w_[n - 2] != 'y') {
            const char c = w_[n - 2];
            if (IsLatinVowel(w_[n - 3]) && !IsLatinVowel(w_[n - 4]) && c != 'r' && c != 'w' &&
                c != 'x') {
                magic_ = n - 3;
                finalAlone = c == 'g' ? "ジ" : c == 'c' || c == 's' ? "ス" : c == 'v' ? "ブ" : "";
            }
            w_ = w_.substr(0, n - 1);
        }
        // "igh" is a long i (light, high); a final "ign" is "ine" (sign).
        if (const size_t igh = w_.find("igh");
            igh != std::string_view::npos && igh > 0 && !IsLatinVowel(w_[igh - 1]) &&
            (igh + 3 == w_.size() || w_[igh + 3] == 't')) {
            silentGh_ = igh + 1;
            magic_ = igh;
        } else if (w_.size() >= 4 && w_.substr(w_.size() - 3) == "ign" &&
                   !IsLatinVowel(w_[w_.size() - 4])) {
            silentGh_ = w_.size() - 2;
            magic_ = w_.size() - 3;
        }
        while (i_ < w_.size()) {
            if (i_ == silentGh_) {
                i_ += w_[i_ + 1] == 'h' ? 2 : 1;
                continue;
            }
            const size_t at = i_;
            std::string_view key = Consonant();
            const bool doubled = i_ - at == 2 && key.size() == 1;
            const bool vowelNext = i_ < w_.size() && VowelAt(i_);
            const LatinRow* row = LatinRowOf(key == "c" && vowelNext && SoftC() ? "s" : key);
            if (!row) return {};
            if (vowelNext) {
                if (ShortBefore() && (key == "ck" || (doubled && IsStop(key)))) out_ += "ッ";
                Vowel(*row, key == "c" && SoftC() ? "s" : key, doubled);
            } else {
                if (ShortBefore() &&
                    (key == "ck" || (i_ == w_.size() && (IsStop(key) || key == "ch" ||
                                                         key == "sh" || key == "ts" ||
                                                         key == "x"))))
                    out_ += "ッ";
                if (key == "m" && i_ < w_.size() && (w_[i_] == 'b' || w_[i_] == 'p'))
                    out_ += "ン";
                else if (i_ == w_.size() && !finalAlone.empty())
                    out_ += finalAlone;
                else
                    out_ += row->alone;
                short_ = false;
                consonantAlone_ = true;
            }
        }
        return out_;
    }

  private:
    static bool IsStop(std::string_view key) {
        return key == "t" || key == "p" || key == "k" || key == "c" || key == "d";
    }

    bool VowelAt(size_t i) const {
        if (IsLatinVowel(w_[i])) return true;
        // "y" after a consonant, with no vowel after it, is a vowel.
        return w_[i] == 'y' && i > 0 && !IsLatinVowel(w_[i - 1]) &&
               (i + 1 == w_.size() || !IsLatinVowel(w_[i + 1]));
    }

    bool SoftC() const {
        const char v = w_[i_];
        return v == 'e' || v == 'i' || v == 'y';
    }

    bool ShortBefore() const { return short_; }

    // The consonant at i_ (possibly none), moving past it.
    std::string_view Consonant() {
        if (VowelAt(i_)) return {};
        static const char* const kPairs[] = {"sh", "ch", "th", "ph", "wh", "ck", "qu"};
        if (i_ + 1 < w_.size()) {
            if (w_.substr(i_) == "ts") {
                i_ += 2;
                return "ts";
            }
            if (w_.substr(i_, 3) == "tch") {
                i_ += 3;
                return "ch";
            }
            for (const char* p : kPairs)
                if (w_.substr(i_, 2) == p) {
                    i_ += 2;
                    return p;
                }
            if (w_[i_] == w_[i_ + 1]) {
                i_ += 2;
                return w_.substr(i_ - 2, 1);
            }
        }
        return w_.substr(i_++, 1);
    }

    // The vowel at i_ after the consonant key ("" for none), moving past it.
    void Vowel(const LatinRow& row, std::string_view key, bool doubled) {
        const bool afterCluster = consonantAlone_ || key == "x";
        consonantAlone_ = false;
        const char v = w_[i_];
        const char next = i_ + 1 < w_.size() ? w_[i_ + 1] : 0;
        const bool atEnd = i_ + 2 >= w_.size();
        auto put = [&](char column, const char* tail, size_t letters, bool isShort) {
            out_ += row.kana[size_t(LatinVowelIndex(column))];
            out_ += tail;
            i_ += letters;
            short_ = isShort;
        };
        const std::string_view pair = w_.substr(i_, 2);
        if (pair == "ee" || pair == "ea") return put('i', "ー", 2, false);
        if (pair == "oo") return put('u', "ー", 2, false);
        if (pair == "ai" || pair == "ay") return put('e', "イ", 2, false);
        if (pair == "oa") return put('o', "ー", 2, false);
        if (pair == "ou") return put('a', "ウ", 2, false);
        if (pair == "au" || pair == "aw") return put('o', "ー", 2, false);
        if (pair == "ow") return atEnd ? put('o', "ー", 2, false) : put('a', "ウ", 2, false);
        if (v == 'y') return put('i', i_ + 1 == w_.size() ? "ー" : "", 1, false);
        if (v == 'i' && i_ + 1 == w_.size() && afterCluster) return put('i', "ー", 1, false);
        // "u" saying its name: before a consonant and a silent e, or at the
        // end after one consonant that a vowel comes before.
        const bool finalU = i_ + 1 == w_.size() && !key.empty() && !doubled && !afterCluster &&
                            i_ > key.size() && VowelAt(i_ - key.size() - 1);
        if (v == 'u' && (i_ == magic_ || finalU)) {
            if (const char* yu = LatinYuOf(key)) {
                out_ += yu;
                out_ += "ー";
                i_ += 1;
                short_ = false;
                return;
            }
            return put('u', "ー", 1, false);
        }
        if (i_ == magic_) {
            switch (v) {
                case 'a':
                    return put('e', "ー", 1, false);
                case 'i':
                    return put('a', "イ", 1, false);
                case 'o':
                    return put('o', "ー", 1, false);
                case 'u':
                    return put('u', "ー", 1, false);
                default:
                    return put('i', "ー", 1, false);
            }
        }
        // A vowel before an "r" that no vowel follows is long.
        if (next == 'r' && (i_ + 2 == w_.size() ||
                            (!IsLatinVowel(w_[i_ + 2]) && w_[i_ + 2] != 'r' && w_[i_ + 2] != 'y')))
            return put(v == 'o' ? 'o' : 'a', "ー", 2, false);
        // A "u" that a consonant closes reads as "a" (bus バス, run ラン).
        if (v == 'u' && next && !IsLatinVowel(next) && next != 'y' &&
            (i_ + 2 == w_.size() || !IsLatinVowel(w_[i_ + 2]) || w_[i_ + 2] == next))
            return put('a', "", 1, true);
        put(v, "", 1, true);
    }

    std::string_view w_;
    size_t i_ = 0;
    size_t magic_ = std::string_view::npos;
    size_t silentGh_ = std::string_view::npos;
    bool consonantAlone_ = false;
    bool short_ = false;
    std::string out_;
};

}  // namespace

std::string LatinWordReading(std::string_view word) {
    if (!ReadableLatin(word)) return {};
    return LatinReader(word).Read();
}

}  // namespace kelva::lgproc
