// The profile: every setting of the analysis core as a named text
// parameter, starting from built-in defaults, overridden by a profile file
// of "field: value" lines or by the kernel; and the numeric settings the
// core computes with, converted once when a kernel opens.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kelva::pavo {

struct Core;

struct ProfileCell {
    std::string field;
    std::string value;
};

struct ProfileStore {
    bool created = false;
    std::vector<ProfileCell> cells;
    std::string source;
};

// The numeric parameters; the six lengths are in bytes (characters x 2).
struct CostSettings {
    int morph_cost_weight = 0;
    int connect_cost_weight = 0;
    int recognition_cost_weight = 0;
    int long_unknown_cost_factor = 0;
    int retry_method = 0;
    int one_char_unknown = 0;
    int unknown_registered_check = 0;
    int sentence_start_barred_cost = 0;
    int one_char_adj_noun_cost = 0;
    int one_char_proper_noun_cost = 0;
    int one_char_common_noun_cost = 0;
    int one_char_suffix_cost = 0;
    int one_char_counter_cost = 0;
    int one_char_adj_prefix_cost = 0;
    int one_char_adn_prefix_cost = 0;
    int one_char_alpha_cost = 0;
    int one_char_katakana_unknown_cost = 0;
    int hiragana_particle_edge_cost = 0;
    int hiragana_particle_both_cost = 0;
    int long_registered_cost = 0;
    // Added to a system dictionary's word that comes after a word of its
    // kind in its key's record block (LatticeHit::later).
    int later_entry_cost = 0;
    int unknown_cost = 0;
    int long_unknown_cost = 0;
    int long_katakana_unknown_cost = 0;
    int unknown_connect_cost = 0;
    int independent_connect_cost = 0;
    int dependent_connect_cost = 0;
    int default_connect_cost = 0;
    int forbidden_connect_cost = 0;
    int sc_connect_cost = 0;
    int default_ict_cost = 0;
    int long_unknown_length = 0;
    int long_registered_length = 0;
    int long_katakana_unknown_length = 0;
    int unconditional_hiragana_length = 0;
    int retry_unconditional_hiragana_length = 0;
    int max_hiragana_unknown_length = 0;
};

// Names of the parameters other modules read.
inline constexpr const char* kProfileSearchPath = "プロファイル検索パス";
inline constexpr const char* kDictSearchPath = "辞書検索パス";
inline constexpr const char* kLibrarySearchPath = "ライブラリ検索パス";
inline constexpr const char* kDictList = "辞書ファイル名";
inline constexpr const char* kUserDictList = "ユーザ辞書ファイル名";
inline constexpr const char* kSymbolFile = "記号表ファイル名";
inline constexpr const char* kPosFile = "品詞定義ファイル名";

// 0, or 1 on memory failure.
int profile_initialize(Core& core);
int install_builtin_parameters(Core& core);
int set_field_value(Core& core, const char* field, const char* value);
// The value of the first cell with that field, or null; owned by the store.
const char* get_field_value(const Core& core, const char* field);
// 0 at end of file, 1 when a line cannot be read or stored.
int profile_read(Core& core, std::FILE* stream, const char* name);
// Finds the file on the profile search path and reads it.
int read_pavo_profile(Core& core, const char* fileName);
// 0 with the path to use in found, or 1 with found empty. The path is
// split at ";"; "/" and "\" both separate folders.
int search_file(const char* baseName, const char* searchPath, std::string& found);
// Opens the file named by name (binary read) found on the search path
// that the parameter pathField holds; null when it is not found or opened.
std::FILE* OpenOnSearchPath(const Core& core, const char* name, const char* pathField);
// The numeric parameters into core.costs.
void convert_cost_settings(Core& core);

}  // namespace kelva::pavo
