/*
 * Keeps the settings as a list of text cells in the core and derives the numeric costs from them.
 * The built-in values go in first, profile lines then overwrite them through the same
 * set_field_value, and convert_cost_settings finally copies the numeric ones into core.costs, so
 * anything set later needs another conversion to count there. File lookup goes through
 * search_file, which picks a path, and OpenOnSearchPath, which opens it. Failures are returned as
 * 1 or null, some with a message through the core.
 */
#include "pavo/profile.h"

#include <cstring>
#include <new>

#include "pavo/core.h"
#include "platform/file_io.h"
#include "platform/stdio_stream.h"

namespace kelva::pavo {

namespace {

// A default in the same text form a profile line would give. Fields are matched byte for byte, so
// a name must be spelled alike here, in kNumeric and in the constants of the header.
struct Builtin {
    const char* field;
    const char* value;
};

// Installed in this order after the three search paths.
constexpr Builtin kBuiltins[] = {
    {"形態素コスト重み", "1"},
    {"連接コスト重み", "1"},
    {"認識コスト重み", "1"},
    {"長い未登録語コスト係数", "500"},
    {"再解析方法", "4"},
    {"一文字未登録語抽出", "1"},
    {"未登録語抽出時登録語チェック", "0"},
    {"文頭禁止品詞コスト", "5"},
    {"一文字形容動詞コスト", "0"},
    {"一文字固有名詞コスト", "17"},
    {"一文字普通名詞コスト", "0"},
    {"一文字接尾語コスト", "0"},
    {"一文字後置助数詞コスト", "11"},
    {"一文字形容詞的接頭語コスト", "0"},
    {"一文字連体詞的接頭語コスト", "0"},
    {"一文字アルファベット語コスト", "0"},
    {"一文字片仮名未登録語コスト", "55"},
    {"先頭含助詞平仮名語コスト", "13600"},
    {"末尾含助詞平仮名語コスト", "13700"},
    {"長い登録語コスト", "35"},
    {"同表記後続語コスト", "0"},
    {"未登録語コスト", "42"},
    {"長い未登録語コスト", "1008"},
    {"長い片仮名未登録語コスト", "150"},
    {"未登録語連接コスト", "12"},
    {"自立語連接コスト", "60"},
    {"付属語連接コスト", "12"},
    {"デフォルト連接コスト", "10000"},
    {"接続不可連接コスト", "10000"},
    {"ｓｃ連接コスト", "-11"},
    {"デフォルト一文字形態素連接コスト", "5"},
    {"長い未登録語長さ", "3"},
    {"長い登録語長さ", "32"},
    {"長い片仮名未登録語長さ", "8"},
    {"無条件抽出ひらがな未登録語長さ", "0"},
    {"再解析時無条件抽出ひらがな未登録語長さ", "2"},
    {"最大ひらがな未登録語長さ", "32"},
    {"辞書ファイル名", "zivadav.idx"},
    {"ユーザ辞書ファイル名", ""},
    {"未登録数詞コード", "NNUM"},
    {"未登録数詞接続情報", "10 17 97"},
    {"未登録語コード", "UNDEF"},
    {"未登録語接続情報", "1 1 85"},
    {"接続表ファイル名", "morvel.ctb"},
    {"接続表修正情報ファイル名", "morvel.sct"},
    {"連接コスト表ファイル名", "morvel.cct"},
    {"一文字形態素連接コスト表ファイル名", "morvel.ict"},
    {"一文字形態素連接コスト表修正情報ファイル名", "morvel.ics"},
    {"記号表ファイル名", "morvel.sym"},
    {"品詞定義ファイル名", "morvel.pos"},
    {"文頭接続情報", "31 31 0"},
    {"文末接続情報", "31 31 0"},
};

// Ties a parameter to the cost member it fills, so that one loop can convert them all; a new
// numeric setting needs a row here, or its member is never filled from the text.
struct Numeric {
    const char* field;
    int CostSettings::*member;
    // The lengths are given in characters and use 2: a built-in length of 3 is kept as 6.
    int scale;  // lengths are kept in bytes
};

constexpr Numeric kNumeric[] = {
    {"形態素コスト重み", &CostSettings::morph_cost_weight, 1},
    {"連接コスト重み", &CostSettings::connect_cost_weight, 1},
    {"認識コスト重み", &CostSettings::recognition_cost_weight, 1},
    {"長い未登録語コスト係数", &CostSettings::long_unknown_cost_factor, 1},
    {"再解析方法", &CostSettings::retry_method, 1},
    {"一文字未登録語抽出", &CostSettings::one_char_unknown, 1},
    {"未登録語抽出時登録語チェック", &CostSettings::unknown_registered_check, 1},
    {"文頭禁止品詞コスト", &CostSettings::sentence_start_barred_cost, 1},
    {"一文字形容動詞コスト", &CostSettings::one_char_adj_noun_cost, 1},
    {"一文字固有名詞コスト", &CostSettings::one_char_proper_noun_cost, 1},
    {"一文字普通名詞コスト", &CostSettings::one_char_common_noun_cost, 1},
    {"一文字接尾語コスト", &CostSettings::one_char_suffix_cost, 1},
    {"一文字後置助数詞コスト", &CostSettings::one_char_counter_cost, 1},
    {"一文字形容詞的接頭語コスト", &CostSettings::one_char_adj_prefix_cost, 1},
    {"一文字連体詞的接頭語コスト", &CostSettings::one_char_adn_prefix_cost, 1},
    {"一文字アルファベット語コスト", &CostSettings::one_char_alpha_cost, 1},
    {"一文字片仮名未登録語コスト", &CostSettings::one_char_katakana_unknown_cost, 1},
    {"先頭含助詞平仮名語コスト", &CostSettings::hiragana_particle_edge_cost, 1},
    {"末尾含助詞平仮名語コスト", &CostSettings::hiragana_particle_both_cost, 1},
    {"長い登録語コスト", &CostSettings::long_registered_cost, 1},
    {"同表記後続語コスト", &CostSettings::later_entry_cost, 1},
    {"未登録語コスト", &CostSettings::unknown_cost, 1},
    {"長い未登録語コスト", &CostSettings::long_unknown_cost, 1},
    {"長い片仮名未登録語コスト", &CostSettings::long_katakana_unknown_cost, 1},
    {"未登録語連接コスト", &CostSettings::unknown_connect_cost, 1},
    {"自立語連接コスト", &CostSettings::independent_connect_cost, 1},
    {"付属語連接コスト", &CostSettings::dependent_connect_cost, 1},
    {"デフォルト連接コスト", &CostSettings::default_connect_cost, 1},
    {"接続不可連接コスト", &CostSettings::forbidden_connect_cost, 1},
    {"ｓｃ連接コスト", &CostSettings::sc_connect_cost, 1},
    {"デフォルト一文字形態素連接コスト", &CostSettings::default_ict_cost, 1},
    {"長い未登録語長さ", &CostSettings::long_unknown_length, 2},
    {"長い登録語長さ", &CostSettings::long_registered_length, 2},
    {"長い片仮名未登録語長さ", &CostSettings::long_katakana_unknown_length, 2},
    {"無条件抽出ひらがな未登録語長さ", &CostSettings::unconditional_hiragana_length, 2},
    {"再解析時無条件抽出ひらがな未登録語長さ", &CostSettings::retry_unconditional_hiragana_length,
     2},
    {"最大ひらがな未登録語長さ", &CostSettings::max_hiragana_unknown_length, 2},
};

// Folders are ruled out first because some platforms let a folder be opened as a stream; the trial
// opening then shows that the file can really be read, not just that it exists.
bool OpensForReading(const std::string& path) {
    auto status = kelva::platform::StatPath(path);
    if (!status || status->isFolder) return false;
    std::FILE* f = kelva::platform::OpenStream(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

// Does nothing on a store that already exists. profile_read relies on this, since a fresh store at
// that point would throw away the built-in values it is meant to override.
int profile_initialize(Core& core) {
    if (core.profile.created) return 0;
    core.profile = ProfileStore{};
    core.profile.created = true;
    core.profile.source = "(default)";
    return 0;
}

// Calling it again puts the built-in fields back to their defaults but leaves cells with other
// names alone.
int install_builtin_parameters(Core& core) {
    if (profile_initialize(core)) return 1;
    if (set_field_value(core, kProfileSearchPath, ".") ||
        set_field_value(core, kDictSearchPath, "") ||
        set_field_value(core, kLibrarySearchPath, "."))
        return 1;
    for (const Builtin& b : kBuiltins) {
        if (set_field_value(core, b.field, b.value)) return 1;
    }
    return 0;
}

// Overwrites the cell if the field exists and appends one otherwise, so a field has a single cell
// and the last setting wins. Names are not checked: a misspelled field is stored without complaint
// and the intended one keeps its value.
int set_field_value(Core& core, const char* field, const char* value) {
    ProfileStore& store = core.profile;
    try {
        for (ProfileCell& cell : store.cells) {
            if (cell.field == field) {
                cell.value = value;
                return 0;
            }
        }
        store.cells.push_back(ProfileCell{field, value});
    } catch (const std::bad_alloc&) {
        core.Message("set_field_value: 内部パラメータ設定のためのメモリが足りません");
        return 1;
    }
    return 0;
}

// A field set to nothing gives an empty text, not null. The pointer leads into the cell, so a
// later set_field_value may invalidate it, by changing that value or by moving the cells as the
// list grows.
const char* get_field_value(const Core& core, const char* field) {
    if (!field) return nullptr;
    for (const ProfileCell& cell : core.profile.cells) {
        if (cell.field == field) return cell.value.c_str();
    }
    return nullptr;
}

// Settings are stored as they are read, so those before a failure stay in force even though the
// result is 1.
int profile_read(Core& core, std::FILE* stream, const char* name) {
    if (profile_initialize(core)) return 1;
    core.profile.source = name ? name : "";
    int settings = 0;
    // Counts blank and comment lines too, so that the number in a message can be found in the
    // file.
    for (int lineNo = 1;; ++lineNo) {
        if (core.line.line_read(stream)) return 1;
        char* line = skip_blanks(trim_trailing(core.line.line_buffer()));
        if (*line && *line != '#') {
            // The first colon splits the line, so a value may contain more of them: "a: b:c" sets
            // a to "b:c". Blanks before the colon stay part of the field name.
            char* colon = std::strchr(line, ':');
            if (!colon) {
                // A line without a colon is reported and skipped; it does not end the reading.
                core.Message("profile_read: %s: %d: `:' が見つかりません", name ? name : "",
                             lineNo);
            } else {
                *colon = 0;
                char* value = skip_blanks(colon + 1);
                if (set_field_value(core, line, value)) return 1;
                ++settings;
            }
        }
        if (std::ferror(stream)) return 1;
        // Tested only after the line has been handled, so a last line with no line break still
        // counts.
        if (std::feof(stream)) {
            // An empty or unreadable profile names none of the tables.
            if (settings == 0) {
                core.Message("profile_read: %s: 設定がありません", name ? name : "");
                return 1;
            }
            return 0;
        }
    }
}

// The caller owns the stream and must close it. If the path parameter does not exist, search_file
// gets null and treats it like an empty path.
std::FILE* OpenOnSearchPath(const Core& core, const char* name, const char* pathField) {
    std::string found;
    if (!name || search_file(name, get_field_value(core, pathField), found) != 0) return nullptr;
    return kelva::platform::OpenStream(found, "rb");
}

// With the built-in search path "." the default name is looked for as "./.zivadav_profile" and
// nowhere else.
int read_pavo_profile(Core& core, const char* fileName) {
    std::FILE* f = OpenOnSearchPath(core, fileName, kProfileSearchPath);
    if (!f) {
        core.Message("read_pavo_profile: %s: ファイルがオープンできません",
                     fileName ? fileName : "");
        return 1;
    }
    int result = profile_read(core, f, fileName);
    std::fclose(f);
    return result;
}

// The first candidate that opens wins, so the order of the folders is their priority. An absolute
// name, or any name when there is no path, is tried as it stands before the folders.
int search_file(const char* baseName, const char* searchPath, std::string& found) {
    found.clear();
    if (!baseName || !*baseName) return 1;
    const std::string base = SlashPath(baseName);
    // A relative name with a path to search is looked for on that path
    // only: a file of the same name in whatever folder the program was
    // started from must not change the analysis.
    const bool onPath = searchPath && *searchPath && base[0] != '/';
    if (!onPath && OpensForReading(base)) {
        found = base;
        return 0;
    }
    // Without a path the only folder is the current one, so a name that failed as it stands is
    // tried once more with "./" in front.
    const std::string path = SlashPath(searchPath && *searchPath ? searchPath : ".");
    // A run of ";" separates once; a ";" at the very end adds one empty
    // folder.
    std::vector<std::string> folders;
    // For "d1;;d2" this collects d1 and d2: each round skips the separators, takes the text up to
    // the next one, and leaves i on that separator for the following round.
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == ';') ++i;
        if (i == path.size()) break;
        size_t end = path.find(';', i);
        if (end == std::string::npos) end = path.size();
        folders.push_back(path.substr(i, end - i));
        i = end;
    }
    if (!path.empty() && path.back() == ';') folders.emplace_back();
    for (const std::string& folder : folders) {
        std::string candidate = folder;
        // A folder already ending in a slash gets no second one: "d1" and "d1/" both give
        // "d1/morvel.pos".
        if (candidate.empty() || candidate.back() != '/') candidate += '/';
        candidate += base;
        if (OpensForReading(candidate)) {
            found = candidate;
            return 0;
        }
    }
    return 1;
}

// A parameter that is missing from the store gives 0, not its built-in value. Each listed member
// is overwritten, so the conversion can be repeated after the text has changed.
void convert_cost_settings(Core& core) {
    for (const Numeric& n : kNumeric) {
        const char* text = get_field_value(core, n.field);
        long long v = text ? DecimalValue(text) : 0;
        // Scaled in the wider type and clamped afterwards, so a huge length cannot overflow:
        // 2000000000 becomes 4000000000 and is then cut to 2147483647.
        v *= n.scale;
        if (v > INT32_MAX) v = INT32_MAX;
        if (v < INT32_MIN) v = INT32_MIN;
        core.costs.*n.member = static_cast<int>(v);
    }
}

}  // namespace kelva::pavo
