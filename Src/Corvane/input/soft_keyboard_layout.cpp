/*
 * Holds the software keyboard's layout as plain data and turns it into the group, sub-group and
 * key objects. Layout() collects the group definitions, most of them written out in place and the
 * character tables generated by helpers. BuildKeyGroups() then walks them, asks KeyPlace() for
 * each key's corner, loads the pictures and sums the rectangles upward from key to group. The
 * order of the definitions matters, because a group's position becomes both its index and its scan
 * number and has to agree with KeyGroupIndex.
 */
#include "soft_keyboard_layout.h"

#include <string>

#include "platform/cp932.h"

namespace kelva::input {

namespace {

// How a group's sub-groups and keys are laid out from its origin.
enum class Arrangement {
    Columns,   // sub-groups are columns left to right, keys downward
    Rows,      // sub-groups are rows top to bottom, keys to the right
    RowLeft,   // one row, each key to the left of the previous
    TwoByTwo,  // first, second to its right, third below the first, fourth to its right
};

// One key as data. A code of 0 means the key carries no virtual key.
struct KeyDef {
    std::string first;   // empty: a blank key
    std::string second;  // empty: none
    std::string picture1;
    std::string picture2;
    uint8_t code = 0;
};

// One group as data. The key size applies to the whole group, and KeyPlace derives the positions
// from the origin, so no key stores its own.
struct GroupDef {
    Arrangement arrangement;
    POINT origin;
    SIZE key;
    std::vector<std::vector<KeyDef>> subGroups;
    // Sub-groups scanned from the last one, so the rightmost column of a
    // kana table comes first, as the table is read.
    bool reversedScan = false;
};

const KeyDef kBlank{};

// The romanisation does two jobs: it is the name KanaTable looks a kana up by, and it is part of
// the picture's file name.
struct Kana {
    const char* hiragana;
    const char* katakana;
    const char* roman;
};

// Each romanisation may occur only once here, because KanaOf returns the first match.
constexpr Kana kKana[] = {
    {"あ", "ア", "a"},  {"い", "イ", "i"},  {"う", "ウ", "u"},  {"え", "エ", "e"},
    {"お", "オ", "o"},  {"か", "カ", "ka"}, {"き", "キ", "ki"}, {"く", "ク", "ku"},
    {"け", "ケ", "ke"}, {"こ", "コ", "ko"}, {"さ", "サ", "sa"}, {"し", "シ", "si"},
    {"す", "ス", "su"}, {"せ", "セ", "se"}, {"そ", "ソ", "so"}, {"た", "タ", "ta"},
    {"ち", "チ", "ti"}, {"つ", "ツ", "tu"}, {"て", "テ", "te"}, {"と", "ト", "to"},
    {"な", "ナ", "na"}, {"に", "ニ", "ni"}, {"ぬ", "ヌ", "nu"}, {"ね", "ネ", "ne"},
    {"の", "ノ", "no"}, {"は", "ハ", "ha"}, {"ひ", "ヒ", "hi"}, {"ふ", "フ", "hu"},
    {"へ", "ヘ", "he"}, {"ほ", "ホ", "ho"}, {"ま", "マ", "ma"}, {"み", "ミ", "mi"},
    {"む", "ム", "mu"}, {"め", "メ", "me"}, {"も", "モ", "mo"}, {"や", "ヤ", "ya"},
    {"ゆ", "ユ", "yu"}, {"よ", "ヨ", "yo"}, {"ら", "ラ", "ra"}, {"り", "リ", "ri"},
    {"る", "ル", "ru"}, {"れ", "レ", "re"}, {"ろ", "ロ", "ro"}, {"わ", "ワ", "wa"},
    {"を", "ヲ", "wo"}, {"ん", "ン", "nn"},
};

// Kept apart from kKana because the romanisations repeat those of the full-size kana. The order is
// the drawing order, from right to left.
constexpr Kana kSmallKana[] = {
    {"ぁ", "ァ", "a"},  {"ぃ", "ィ", "i"},  {"ぅ", "ゥ", "u"},
    {"ぇ", "ェ", "e"},  {"ぉ", "ォ", "o"},  {"っ", "ッ", "tu"},
    {"ゃ", "ャ", "ya"}, {"ゅ", "ュ", "yu"}, {"ょ", "ョ", "yo"},
};

// The kana table's columns from the left, by romanisation; null is a gap.
constexpr const char* kKanaColumns[11][5] = {
    {"nn", nullptr, nullptr, nullptr, nullptr},
    {"wa", nullptr, nullptr, nullptr, "wo"},
    {"ra", "ri", "ru", "re", "ro"},
    {"ya", nullptr, "yu", nullptr, "yo"},
    {"ma", "mi", "mu", "me", "mo"},
    {"ha", "hi", "hu", "he", "ho"},
    {"na", "ni", "nu", "ne", "no"},
    {"ta", "ti", "tu", "te", "to"},
    {"sa", "si", "su", "se", "so"},
    {"ka", "ki", "ku", "ke", "ko"},
    {"a", "i", "u", "e", "o"},
};

const Kana& KanaOf(const char* roman) {
    // A romanisation that is not in the table yields the first entry, あ, so a misspelt column
    // entry shows up as an extra あ and not as an error.
    for (const Kana& k : kKana)
        if (std::string_view(k.roman) == roman) return k;
    return kKana[0];
}

GroupDef KanaTable(bool katakana) {
    // The last argument turns on reversed scanning: of the 11 columns, the あ column at index 10
    // gets scan number 0 and the ん column gets 10.
    GroupDef g{Arrangement::Columns, {10, 90}, {40, 40}, {}, true};
    const std::string folder = katakana ? "Button/カタカナ/ka_" : "Button/ひらがな/hi_";
    for (const auto& column : kKanaColumns) {
        std::vector<KeyDef> keys;
        for (const char* roman : column) {
            if (!roman) {
                // A gap still takes a slot in the column, which keeps the later kana on their
                // rows: よ is entry 4 and lands at y = 90 + 4 * 40 = 250.
                keys.push_back(kBlank);
                continue;
            }
            const Kana& k = KanaOf(roman);
            // For katakana "ki" this gives the caption キ and the file "Button/カタカナ/ka_ki.bmp".
            keys.push_back({katakana ? k.katakana : k.hiragana, "", folder + roman + ".bmp", ""});
        }
        g.subGroups.push_back(std::move(keys));
    }
    return g;
}

GroupDef SmallKana(bool katakana) {
    // Starts with one empty sub-group, which the loop fills through subGroups[0]. The row begins
    // right under the あ column, at x 410, and its ninth key ends up at 410 - 8 * 40 = 90.
    GroupDef g{Arrangement::RowLeft, {410, 290}, {40, 40}, {{}}};
    for (const Kana& k : kSmallKana) {
        std::string file = katakana ? "Button/カタカナ/ka_small_" : "Button/ひらがな/hi_small_";
        // The small katakana ュ and ョ have files of their own naming.
        if (katakana && (std::string_view(k.roman) == "yu" || std::string_view(k.roman) == "yo"))
            file = "Button/カタカナ/ka_s_";
        g.subGroups[0].push_back(
            {katakana ? k.katakana : k.hiragana, "", file + k.roman + ".bmp", ""});
    }
    return g;
}

// The characters of a CP932 text, one string each.
std::vector<std::string> Chars(std::string_view text) {
    // Splitting by character is needed because a full-width character takes two bytes in CP932, so
    // indexing the text directly would cut characters in half.
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t next = platform::NextChar(text, i);
        out.emplace_back(text.substr(i, next - i));
        i = next;
    }
    return out;
}

// A key of the roman pages: full and half width, both pictures.
KeyDef Roman(const std::string& full, const std::string& half, const std::string& name) {
    return {full, half, "Button/ローマ字（全角）/zen_" + name + ".bmp",
            "Button/ローマ字（半角）/han_" + name + ".bmp"};
}

GroupDef Letters(bool capitals) {
    // Three rows of 40 from y 90 end at 210, so the small letters starting at 215 clear the
    // capitals by 5 pixels.
    GroupDef g{Arrangement::Rows, {10, capitals ? 90 : 215}, {40, 40}, {}};
    const auto full = Chars(capitals ? "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"
                                     : "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ");
    // 3 rows of 9 make 27 places for 26 letters; the last one becomes a blank key, and the check
    // also keeps i within full.
    for (int row = 0; row < 3; ++row) {
        std::vector<KeyDef> keys;
        for (int i = row * 9; i < row * 9 + 9; ++i) {
            if (i >= 26) {
                keys.push_back(kBlank);
                continue;
            }
            // File names use the lower-case letter for both cases, with the prefix telling them
            // apart: B is "large_b" and b is "small_b".
            const char lower = static_cast<char>('a' + i);
            const std::string half(1, capitals ? static_cast<char>('A' + i) : lower);
            keys.push_back(
                Roman(full[i], half, (capitals ? "large_" : "small_") + std::string(1, lower)));
        }
        g.subGroups.push_back(std::move(keys));
    }
    return g;
}

GroupDef Symbols() {
    // The half-width yen key carries a backslash, since that is the byte Japanese fonts show as a
    // yen sign. Opening and closing quotes share one half-width character, so only the full-width
    // captions and the pictures distinguish them.
    return {Arrangement::Columns,
            {410, 90},
            {40, 40},
            {{Roman("＆", "&", "andmark"), Roman("＠", "@", "atmark"), Roman("＃", "#", "sharp"),
              Roman("％", "%", "percent"), Roman("￥", "\\", "yenmark"),
              Roman("＄", "$", "dollarmark")},
             {Roman("（", "(", "roundbracket_open"), Roman("［", "[", "squarebracket_open"),
              Roman("｛", "{", "bracket_open"), Roman("＜", "<", "anglebracket_open"),
              Roman("“", "\"", "d-quotationmark_open"), Roman("‘", "'", "s-quotationmark_open")},
             {Roman("）", ")", "roundbracket_close"), Roman("］", "]", "squarebracket_close"),
              Roman("｝", "}", "bracket_close"), Roman("＞", ">", "anglebracket_close"),
              Roman("”", "\"", "d-quotationmark_close"), Roman("’", "'", "s-quotationmark_close")},
             {Roman("＿", "_", "underbar"), Roman("～", "~", "wavemark"), Roman("：", ":", "colon"),
              kBlank, kBlank, kBlank}},
            true};
}

GroupDef NumberPad() {
    // Valid for 0 to 9 only, as d indexes a text of ten characters.
    auto digit = [](int d) {
        return Roman(Chars("０１２３４５６７８９")[d], std::string(1, static_cast<char>('0' + d)),
                     std::to_string(d));
    };
    // Written column by column, so the rows have to be read across: the second entries give 7 8 9,
    // the third 4 5 6. The blank keeps the place to the right of 0 empty. 5 is column 1, row 2, at
    // (660, 170).
    return {Arrangement::Columns,
            {620, 90},
            {40, 40},
            {{Roman("＊", "*", "asutarisuku"), digit(7), digit(4), digit(1), digit(0)},
             {Roman("／", "/", "slash"), digit(8), digit(5), digit(2), kBlank},
             {Roman("＋", "+", "plus"), digit(9), digit(6), digit(3),
              Roman("！", "!", "exclamationmark")},
             {Roman("－", "-", "minus"), Roman("＝", "=", "equal"), Roman("，", ",", "comma"),
              Roman("．", ".", "period"), Roman("？", "?", "questionmark")}},
            true};
}

std::vector<GroupDef> Layout() {
    const std::string kata = "Button/カタカナ/", hira = "Button/ひらがな/",
                      zen = "Button/ローマ字（全角）/", han = "Button/ローマ字（半角）/",
                      common = "Button/共通/";
    // Several groups share the same area, such as both kana tables at (10, 90) and the two pairs
    // of page keys at (10, 360). They overlap if shown together, so only one of such a set can be
    // visible at a time.
    std::vector<GroupDef> groups;
    groups.push_back(KanaTable(false));
    groups.push_back(SmallKana(false));
    groups.push_back(KanaTable(true));
    groups.push_back(SmallKana(true));
    // Scanning is reversed here too, so the column starting with 、 comes before the one starting
    // with 。.
    groups.push_back({Arrangement::Columns,
                      {490, 90},
                      {40, 40},
                      {{{"。", "", kata + "kuten.bmp", ""},
                        {"゛", "", kata + "dakuten.bmp", ""},
                        {"「", "", kata + "kagikakko.bmp", ""},
                        {"－", "", kata + "chouonhugo.bmp", ""}},
                       {{"、", "", kata + "touten.bmp", ""},
                        {"゜", "", kata + "handakuonpu.bmp", ""},
                        {"」", "", kata + "kagikakko_toji.bmp", ""},
                        {"・", "", kata + "nakaguro.bmp", ""}}},
                      true});
    groups.push_back(Letters(true));
    groups.push_back(Letters(false));
    groups.push_back(Symbols());
    groups.push_back(NumberPad());
    // Sits directly under the number pad, whose five rows end at 90 + 5 * 40 = 290. The keys run
    // left, right, up, down, so their codes are not in ascending order.
    groups.push_back({Arrangement::Rows,
                      {620, 290},
                      {40, 40},
                      {{{"←", "", zen + "direction_left.bmp", "", 0x25},
                        {"→", "", zen + "direction_right.bmp", "", 0x27},
                        {"↑", "", zen + "direction_up.bmp", "", 0x26},
                        {"↓", "", zen + "direction_down.bmp", "", 0x28}}}});
    // The Ａ caption here equals that of the letter key in the capitals group, so a caption alone
    // does not identify a key; its group is needed as well.
    groups.push_back({Arrangement::Rows,
                      {10, 360},
                      {90, 40},
                      {{{"Ａ", "", hira + "romaji_henkan.bmp", ""},
                        {"カタカナ", "", hira + "katakana_henkan.bmp", ""}}}});
    groups.push_back(
        {Arrangement::Rows,
         {10, 360},
         {90, 40},
         {{{"かな", "かな", zen + "kana_henkan.bmp", han + "kana_henkan.bmp"},
           {"半角", "全角", common + "hankaku_henkan.bmp", common + "zenkaku_henkan.bmp"}}}});
    // 確定 has the same key code as Enter in the next group, so the code does not tell these two
    // keys apart.
    groups.push_back({Arrangement::Rows,
                      {220, 360},
                      {90, 40},
                      {{{"変換", "", common + "henkan.bmp", "", 0x1C},
                        {"確定", "", common + "kakutei.bmp", "", 0x0D},
                        {"取消", "", common + "torikesi.bmp", "", 0x1B}}}});
    // Fills two rows of two: Back Space at (600, 340), 削除 at (690, 340), スペース at (600, 380) and
    // Enter at (690, 380).
    groups.push_back({Arrangement::TwoByTwo,
                      {600, 340},
                      {90, 40},
                      {{{"Back Space", "", hira + "backspace.bmp", "", 0x08},
                        {"削除", "", common + "sakujyo.bmp", "", 0x2E},
                        {"スペース", "ｽﾍﾟｰｽ", hira + "space.bmp", han + "space.bmp", 0x20},
                        {"Enter", "", hira + "enter.bmp", "", 0x0D}}}});
    groups.push_back(
        {Arrangement::Rows, {680, 5}, {100, 40}, {{{"戻る", "", common + "modoru.bmp", ""}}}});
    groups.push_back({Arrangement::Rows,
                      {680, 45},
                      {100, 40},
                      {{{"書き込む", "", common + "kakikomu.bmp", ""}}}});
    return groups;
}

// Returns the top left corner of a key. RowLeft and TwoByTwo ignore sub, so a group arranged that
// way must have a single sub-group or its keys would lie on top of each other.
POINT KeyPlace(const GroupDef& g, int sub, int key) {
    const int w = g.key.cx, h = g.key.cy;
    switch (g.arrangement) {
        case Arrangement::Columns:
            return {g.origin.x + sub * w, g.origin.y + key * h};
        case Arrangement::Rows:
            return {g.origin.x + key * w, g.origin.y + sub * h};
        case Arrangement::RowLeft:
            return {g.origin.x - key * w, g.origin.y};
        case Arrangement::TwoByTwo:
            // The remainder picks the column and the quotient the row: key 3 goes to column 1, row
            // 1.
            return {g.origin.x + (key % 2) * w, g.origin.y + (key / 2) * h};
    }
    return g.origin;
}

// Icons of keys without a picture.
unsigned FallbackIcon(const std::string& caption) {
    // Matched against the first caption, so renaming one of these keys in Layout() also means
    // changing its name here.
    static const std::pair<const char*, unsigned> kIcons[] = {
        {"Enter", 257}, {"Back Space", 258}, {"←", 259}, {"→", 260}, {"↑", 261}, {"↓", 262}};
    for (const auto& [name, id] : kIcons)
        if (caption == name) return id;
    // 0 is what SetIcon takes as no icon.
    return 0;
}

}  // namespace

std::vector<std::unique_ptr<CKeyGroup>> BuildKeyGroups() {
    std::vector<std::unique_ptr<CKeyGroup>> groups;
    const std::vector<GroupDef> layout = Layout();
    for (size_t gi = 0; gi < layout.size(); ++gi) {
        const GroupDef& def = layout[gi];
        auto group = std::make_unique<CKeyGroup>();
        // The position in Layout() becomes the identity of the group, so inserting or moving a
        // definition there requires the same change in KeyGroupIndex.
        group->m_index = group->m_nTabIndex = static_cast<int32_t>(gi);
        const int subCount = static_cast<int>(def.subGroups.size());
        for (int si = 0; si < subCount; ++si) {
            auto sub = std::make_unique<CKeySubGroup>();
            // The back pointers are taken before the objects are moved into their lists. They stay
            // valid because moving a unique_ptr hands over ownership without moving the object.
            sub->m_group = group.get();
            sub->m_index = si;
            sub->m_nTabIndex = def.reversedScan ? subCount - 1 - si : si;
            const auto& keys = def.subGroups[si];
            for (int ki = 0; ki < static_cast<int>(keys.size()); ++ki) {
                const KeyDef& kd = keys[ki];
                auto key = std::make_unique<CKeyButton>();
                key->m_subGroup = sub.get();
                key->m_index = key->m_nTabIndex = ki;
                // Keys start visible while their group keeps m_visible at 0, so setting the
                // group's flag is enough to show them.
                key->m_visible = 1;
                // A blank key still gets an index and a rectangle, but no pictures, and it is left
                // out of the sub-group's rectangle.
                key->m_blank = kd.first.empty();
                key->m_caption = key->m_firstCaption = kd.first;
                key->m_secondCaption = kd.second;
                key->m_keyCode = kd.code;
                const POINT at = KeyPlace(def, si, ki);
                key->m_rect = RECT{at.x, at.y, at.x + def.key.cx, at.y + def.key.cy};
                if (!key->m_blank) {
                    key->SetBitmaps(kd.picture1.c_str(),
                                    kd.picture2.empty() ? nullptr : kd.picture2.c_str());
                    // The icon is a fallback for a key with no picture at all; one loaded picture
                    // is enough to skip it. The back and write keys also get their own face colour
                    // here, which shows only when they are drawn without a picture.
                    if (!key->HasFirstPicture() && !key->HasSecondPicture()) {
                        if (gi == kBackKey || gi == kWriteKey) key->m_faceColor = RGB(255, 124, 24);
                        key->SetIcon(FallbackIcon(kd.first));
                    }
                    // Gaps between keys are covered but outer ones are not: the わ column spans y
                    // 90 to 290, while the ん column, with one key, ends at 130.
                    sub->m_rect = UnionRect(sub->m_rect, key->m_rect);
                }
                sub->m_keys.push_back(std::move(key));
            }
            // Has to come after the key loop, when the sub-group's rectangle is complete, and
            // before sub is moved away.
            group->m_rect = UnionRect(group->m_rect, sub->m_rect);
            group->m_subGroups.push_back(std::move(sub));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace kelva::input
