/*
 * Loads the analyser library at run time and resolves its functions into one table of pointers,
 * all or none. Each bind begins with an unbind, so it works on an empty table, and a missing
 * function closes the library and empties the table again. Only the loader's error text outlives
 * an unbind; a successful bind clears it.
 */
#include "analyser_binding.h"

#include "qelconv.h"

namespace kelva::hconv {

namespace {

template <typename F>
bool Bind(platform::SharedLibrary& library, const char* name, F& out) {
    // F is deduced from the field, so each pointer gets the exact type its header declares.
    out = library.Function<F>(name);
    return out != nullptr;
}

}  // namespace

unsigned BindAnalyzer(AnalyzerBinding& b, const std::string& folder) {
    UnbindAnalyzer(b);
    const std::string path = folder.empty() ? kAnalyserLibrary : folder + "/" + kAnalyserLibrary;
    if (!b.library.Open(path)) {
        b.loadError = b.library.Error();
        switch (b.library.ErrorKind()) {
            case platform::LibraryError::NotFound:
                return HCONV_E_NO_ANALYSER;
            case platform::LibraryError::OutOfMemory:
                return HCONV_E_MEMORY;
            default:
                return HCONV_E_OTHER;
        }
    }
    auto& l = b.library;
    // In this order; the first missing name ends the binding.
    const bool all =
        Bind(l, "kvo_create_on_initdata", b.createOnInitdata) &&
        Bind(l, "kvo_destroy", b.destroy) && Bind(l, "kvo_get_error_code", b.getErrorCode) &&
        Bind(l, "kvo_analyze_string", b.analyzeString) &&
        Bind(l, "kvo_get_first_morph", b.getFirstMorph) &&
        Bind(l, "kvo_get_next_morph_list", b.getNextMorphList) &&
        Bind(l, "kvo_morph_lex", b.morphLex) && Bind(l, "kvo_morph_in_input", b.morphInInput) &&
        Bind(l, "kvo_morph_adjacent_code", b.morphAdjacentCode) &&
        Bind(l, "kvo_morph_unregistered_morph", b.morphUnregistered) &&
        Bind(l, "kvo_morph_application_data", b.morphApplicationData) &&
        Bind(l, "kvo_morph_pos_code", b.morphPosCode) && Bind(l, "kvo_dict_add", b.dictAdd) &&
        Bind(l, "kvo_dict_delete", b.dictDelete) && Bind(l, "kvo_dict_match", b.dictMatch) &&
        Bind(l, "kvo_dict_create_empty_usrdic", b.dictCreateEmptyUsrdic) &&
        Bind(l, "kvo_create_dict", b.createDict) && Bind(l, "kvo_dump_dict", b.dumpDict) &&
        Bind(l, "kvo_dict_match_sysdic", b.dictMatchSysdic) &&
        Bind(l, "kvo_reload_usrdict", b.reloadUsrdict) && Bind(l, "kvo_get_ylat", b.getYlat) &&
        Bind(l, "kvo_destroy_ylat", b.destroyYlat);
    if (!all) {
        // The text must be taken before the unbind, which closes the library but carries loadError
        // over.
        b.loadError = l.Error();
        UnbindAnalyzer(b);
        return HCONV_E_OTHER;
    }
    b.loadError.clear();
    return 0;
}

// Does not end a session: a started one must be destroyed first, because its pointer and the
// destroy function are both cleared here.
void UnbindAnalyzer(AnalyzerBinding& b) {
    // Set aside because the fresh binding assigned below would wipe it.
    std::string error = std::move(b.loadError);
    b.library.Close();
    b = AnalyzerBinding{};
    b.loadError = std::move(error);
}

}  // namespace kelva::hconv
