// The analyser's functions, bound by name from the analyser library that
// the engine loads at run time from its dictionary folder.
#pragma once

#include <string>

#include "platform/shared_library.h"
#include "qelanlz.h"

namespace kelva::hconv {

// The analyser library's file in the dictionary folder.
inline constexpr char kAnalyserLibrary[] = "libQelAnlz.so";

struct AnalyzerBinding {
    decltype(&::kvo_create_on_initdata) createOnInitdata = nullptr;
    decltype(&::kvo_destroy) destroy = nullptr;
    decltype(&::kvo_get_error_code) getErrorCode = nullptr;
    decltype(&::kvo_analyze_string) analyzeString = nullptr;
    decltype(&::kvo_get_first_morph) getFirstMorph = nullptr;
    decltype(&::kvo_get_next_morph_list) getNextMorphList = nullptr;
    decltype(&::kvo_morph_lex) morphLex = nullptr;
    decltype(&::kvo_morph_in_input) morphInInput = nullptr;
    decltype(&::kvo_morph_adjacent_code) morphAdjacentCode = nullptr;
    decltype(&::kvo_morph_unregistered_morph) morphUnregistered = nullptr;
    decltype(&::kvo_morph_application_data) morphApplicationData = nullptr;
    decltype(&::kvo_morph_pos_code) morphPosCode = nullptr;
    decltype(&::kvo_dict_add) dictAdd = nullptr;
    decltype(&::kvo_dict_delete) dictDelete = nullptr;
    decltype(&::kvo_dict_match) dictMatch = nullptr;
    decltype(&::kvo_dict_create_empty_usrdic) dictCreateEmptyUsrdic = nullptr;
    decltype(&::kvo_create_dict) createDict = nullptr;
    decltype(&::kvo_dump_dict) dumpDict = nullptr;
    decltype(&::kvo_dict_match_sysdic) dictMatchSysdic = nullptr;
    decltype(&::kvo_reload_usrdict) reloadUsrdict = nullptr;
    decltype(&::kvo_get_ylat) getYlat = nullptr;
    decltype(&::kvo_destroy_ylat) destroyYlat = nullptr;

    platform::SharedLibrary library;
    kvo_session session = nullptr;
    bool started = false;
    std::string loadError;  // the loader's text of the last failed bind
};

// Loads the analyser library from folder (empty: the file name alone) and
// binds every function, or none: the result is 0, HCONV_E_NO_ANALYSER (no
// such file), HCONV_E_MEMORY or HCONV_E_OTHER (another load failure, or a
// function missing; the library is then closed again).
unsigned BindAnalyzer(AnalyzerBinding& binding, const std::string& folder);
// Closes the library and clears every function.
void UnbindAnalyzer(AnalyzerBinding& binding);

}  // namespace kelva::hconv
