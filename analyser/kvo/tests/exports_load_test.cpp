// The library as the hiragana engine loads it: by path, every export
// resolved by name.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/shared_library.h"
#include "qelanlz.h"
#include "testing/test_support.h"

namespace {

// Used twice: compared with the names the header declares, then looked up one by one in the loaded
// library. The comparison sorts a copy, so the binding order kept here does not affect it.
const char* const kExports[] = {
    // The 22 the engine binds, in its order.
    "kvo_create_on_initdata", "kvo_destroy", "kvo_get_error_code", "kvo_analyze_string",
    "kvo_get_first_morph", "kvo_get_next_morph_list", "kvo_morph_lex", "kvo_morph_in_input",
    "kvo_morph_adjacent_code", "kvo_morph_unregistered_morph", "kvo_morph_application_data",
    "kvo_morph_pos_code", "kvo_dict_add", "kvo_dict_delete", "kvo_dict_match",
    "kvo_dict_create_empty_usrdic", "kvo_create_dict", "kvo_dump_dict", "kvo_dict_match_sysdic",
    "kvo_reload_usrdict", "kvo_get_ylat", "kvo_destroy_ylat",
    // The other 40.
    "kvo_create", "kvo_create_on_another_profile", "kvo_analyze_zivadav",
    "kvo_analyze_zivadav_with_tenkai", "kvo_morph_wrong_morph", "kvo_morph_hom",
    "kvo_morph_dict_id", "kvo_morph_dont_amend", "kvo_correct_string", "kvo_analyze_correct_string",
    "kvo_correct_protected_string", "kvo_correct_morph_list", "kvo_not_refer_famed",
    "kvo_get_first_correction", "kvo_get_next_correction_list", "kvo_correction",
    "kvo_get_bunsetsu", "kvo_make_lattice_from_bunsetsu", "kvo_analyze_lattice", "kvo_dict_add2",
    "kvo_dict_delete2", "kvo_dict_match2", "kvo_set_cutdict", "kvo_free_cutdict", "kvo_get_dict_id",
    "kvo_dict_cut_ayamarigo", "kvo_dict_allow_ayamarigo", "kvo_cut_ayamarigo",
    "kvo_allow_ayamarigo", "kvo_ymorph_application_data", "kvo_yomi_allpaths", "kvo_destroy_ylist",
    "kvo_pos_code_max", "kvo_pos_code", "kvo_pos_name", "kvo_pos_formatted_string",
    "kvo_print_lattice", "kvo_print_mlist", "kvo_print_bunsetsu", "kvo_print_correction_list"};

TEST(ExportsLoadTest, AllSixtyTwoNamesResolve) {
    // Fixes the table's size at compile time, so a name dropped both here and from the header
    // still stops the build.
    static_assert(std::size(kExports) == 62);
    // The list is the header's.
    std::vector<std::string> declared = kelva::testing::DeclaredFunctions(KELVA_QELANLZ_HEADER);
    std::vector<std::string> listed(std::begin(kExports), std::end(kExports));
    std::sort(declared.begin(), declared.end());
    // Sorting makes the order irrelevant but keeps repeats, so a name listed twice and declared
    // once fails the comparison.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(declared, listed);
    kelva::platform::SharedLibrary library;
    // Stops the test when the library does not open, since the lookups and the call below need it.
    ASSERT_TRUE(library.Open(KELVA_QELANLZ)) << library.Error();
    // Expectations rather than assertions, so one run reports each name that fails to resolve.
    for (const char* name : kExports) EXPECT_NE(library.Symbol(name), nullptr) << name;
    // Only the exports leave the library.
    EXPECT_EQ(library.Symbol("_ZN5kelva4pavo10pvl_createEPPNS0_10pvl_kernelE"), nullptr);
    // A call through the loaded library.
    auto create =
        library.Function<int (*)(kvo_session*, const kvo_initdata*)>("kvo_create_on_initdata");
    kvo_session s = nullptr;
    // With no profile and no dictionary list the creation is refused as bad init data, so the call
    // can be tried without dictionary files.
    kvo_initdata init{nullptr, nullptr, nullptr};
    EXPECT_EQ(create(&s, &init), KVO_CREATE_INITDATA);
}

}  // namespace
