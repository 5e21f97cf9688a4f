/*
 * Runs the analysis kernel through its pvl_* calls on small fixture folders and compares words,
 * result codes, error codes and the dictionary cut mask. A kernel is created, given a profile,
 * told to read it and then opened, in that order; OpenKernel does this for the tests that need a
 * working one. Words then turns a text into a lattice in the kernel's own core, analyses it and
 * renders the result. The tests on empty tables go below that interface and call OpenCore on a
 * bare Core.
 */
#include "pavo/kernel.h"

#include <gtest/gtest.h>

#include "pavo/vell_paths.h"
#include "pavo_fixture.h"

namespace kelva::pavo {
namespace {

using testing::Sjis;

struct KernelDeleter {
    void operator()(pvl_kernel* k) const { pvl_destroy(k); }
};
using KernelPtr = std::unique_ptr<pvl_kernel, KernelDeleter>;

// A kernel over the folder's files, opened with the profile lines given.
KernelPtr OpenKernel(const kelva::testing::TempFolder& dir, const testing::KernelFiles& files,
                     const char8_t* extra = u8"") {
    // EXPECT is used throughout because gtest's ASSERT macros need a function returning void. A
    // failed step therefore does not stop the helper, and a kernel is returned that may not be
    // open.
    std::string profile = testing::WriteKernelFolder(dir, files, extra);
    pvlp k = nullptr;
    EXPECT_EQ(pvl_create(&k), 0);
    // Ownership passes to the smart pointer before the profile is read, so the kernel is destroyed
    // even when a later step fails. The raw k stays valid while kernel lives.
    KernelPtr kernel(k);
    EXPECT_EQ(pvl_set_profile_filename(k, profile.c_str()), 0);
    EXPECT_EQ(pvl_read_profile(k), 0);
    EXPECT_EQ(pvl_open(k), 0);
    return kernel;
}

// The words of one analysis of the text ("surface/pos" joined by " ").
std::string Words(pvlp k, const char8_t* text, int* result) {
    std::string s = Sjis(text);
    // TextLattice resets the core's lattice memory, so each call to Words replaces the lattice of
    // the call before. The length passed below counts characters, not bytes: 京都 is 4 bytes in
    // CP932 and gives 2.
    vell* v = testing::TextLattice(k->core, s);
    pvl_morph_node* list = nullptr;
    *result = pvl_analyze_vell_best(k, v, int(s.size() / 2), &list);
    testing::Analysis a;
    for (pvl_morph_node* n = list; n; n = n->next) {
        EXPECT_EQ(n->magic, PVL_MAGIC);
        a.morphs.push_back(n->morph);
    }
    // Formatting goes through the fixture's Analysis, which leaves out virtual morphs, so the
    // expected strings hold only real words although the list has further nodes.
    return a.Words(k->core);
}

TEST(KernelTest, RetryMethodsAndTheirSettingsRestored) {
    // Nothing may end the sentence after 京都 or after a one-character
    // unknown word, unless every connection is allowed.
    testing::KernelFiles files = testing::SampleKernelFiles();
    // Each line is two codes and a cell value. 31 is the first code of 、 and 。 in the sample
    // words, and 12 is the second code of 京都, so the first line sets the cell for that pair to 0.
    files.sct = "31 12 0\n31 1 0\n";
    struct Case {
        const char8_t* method;
        int result;
    } cases[] = {
        {u8"再解析方法: 2\n", PVL_OK},
        {u8"再解析方法: 3\n", PVL_OK},
        {u8"再解析方法: 4\n", PVL_FAIL},
        {u8"再解析方法: 9\n", PVL_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(reinterpret_cast<const char*>(c.method));
        kelva::testing::TempFolder dir("kernel");
        KernelPtr k = OpenKernel(dir, files, c.method);
        // A copy, because the settings are compared after the analysis has run; a reference would
        // compare the live values with themselves.
        const CostSettings before = k->core.costs;
        int result = -1;
        // All four methods must hand back the same word. Only the result differs: 2 and 3 report
        // success, while 4 and 9 report PVL_FAIL and still deliver 京都.
        EXPECT_EQ(Words(k.get(), u8"京都", &result), Sjis(u8"京都/PLACE"));
        EXPECT_EQ(result, c.result);
        const CostSettings& after = k->core.costs;
        EXPECT_EQ(after.forbidden_connect_cost, before.forbidden_connect_cost);
        EXPECT_EQ(after.unconditional_hiragana_length, before.unconditional_hiragana_length);
        EXPECT_EQ(after.one_char_unknown, before.one_char_unknown);
        // A text that needs no retry is unaffected.
        EXPECT_EQ(Words(k.get(), u8"京都に行く", &result),
                  Sjis(u8"京都/PLACE に/P 行/V_K5S く/E_K5S"));
        EXPECT_EQ(result, PVL_OK);
    }
}

TEST(KernelTest, EmptyLatticeBadMethodAndFailedOpen) {
    kelva::testing::TempFolder dir("kernel");
    KernelPtr k = OpenKernel(dir, testing::SampleKernelFiles());
    // An empty text gives a lattice without arcs that has not been prepared for analysis; parsing
    // it with length 0 must succeed with no list.
    vell* v = testing::TextLattice(k->core, "");
    // Starts as a non-null junk pointer, so the null check below proves that the call wrote to it.
    pvl_morph_node* list = reinterpret_cast<pvl_morph_node*>(1);
    EXPECT_EQ(pvl_parse_vell(k.get(), v, 0, &list), PVL_OK);
    EXPECT_EQ(list, nullptr);
    int code = 0;
    v = testing::TextLattice(k->core, Sjis(u8"東京"));
    // The 7 is the method. An unknown one is PVL_ERROR with its own error code, not PVL_FAIL.
    EXPECT_EQ(pvl_parse_vell_with_method(k.get(), v, 2, &list, 7, 1), PVL_ERROR);
    EXPECT_EQ(pvl_get_error_code(k.get(), &code), 0);
    EXPECT_EQ(code, PVL_E_METHOD);
    EXPECT_EQ(pvl_get_error_code(nullptr, &code), 1);

    // A dictionary list that names nothing that exists fails with code 3.
    pvlp bad = nullptr;
    ASSERT_EQ(pvl_create(&bad), 0);
    KernelPtr owner(bad);
    // Both search paths lead to a folder that holds no files, so the listed dictionary cannot be
    // found.
    pvl_set_parameter(bad, kDictSearchPath, dir.Path().c_str());
    pvl_set_parameter(bad, kLibrarySearchPath, dir.Path().c_str());
    pvl_set_dict_list(bad, "missing.idx");
    EXPECT_EQ(pvl_open(bad), 1);
    EXPECT_EQ(pvl_get_error_code(bad, &code), 0);
    EXPECT_EQ(code, PVL_E_DICTS);
    // A profile that is not there: code 2.
    pvl_set_profile_filename(bad, dir.File("none.prf").c_str());
    // The same kernel is used again after its failed open. The new failure must replace the stored
    // code, 3 becoming 2.
    EXPECT_EQ(pvl_read_profile(bad), 1);
    EXPECT_EQ(pvl_get_error_code(bad, &code), 0);
    EXPECT_EQ(code, PVL_E_PROFILE);
}

TEST(KernelTest, AnEmptyTableOrProfileIsRefusedNotTakenAsNoChange) {
    for (const char* name : {"morvel.sym", "morvel.pos", "morvel.sct", "morvel.cct"}) {
        SCOPED_TRACE(name);
        kelva::testing::TempFolder dir("kernel");
        ASSERT_TRUE(testing::WriteKernelFiles(dir, testing::SampleKernelFiles()));
        // A complete valid set is written first and then one file is emptied, so that file alone
        // can make OpenCore fail.
        dir.Write(name, "");
        Core core;
        // The built-in parameters go in first; the two search paths then override them.
        ASSERT_EQ(install_builtin_parameters(core), 0);
        set_field_value(core, kLibrarySearchPath, dir.Path().c_str());
        set_field_value(core, kDictSearchPath, dir.Path().c_str());
        EXPECT_NE(OpenCore(core), 0);
    }
    {
        // A cell file that says it has no corrections is a table without
        // changes, as the generated dictionary ships it.
        kelva::testing::TempFolder dir("kernel");
        ASSERT_TRUE(testing::WriteKernelFiles(dir, testing::SampleKernelFiles()));
        // One comment line is enough to tell a table without corrections from an empty file, which
        // the loop above expects to be refused.
        dir.Write("morvel.sct", "# no corrections: every connection is possible\n");
        Core core;
        ASSERT_EQ(install_builtin_parameters(core), 0);
        set_field_value(core, kLibrarySearchPath, dir.Path().c_str());
        set_field_value(core, kDictSearchPath, dir.Path().c_str());
        EXPECT_EQ(OpenCore(core), 0);
    }
    kelva::testing::TempFolder dir("kernel");
    pvlp k = nullptr;
    ASSERT_EQ(pvl_create(&k), 0);
    KernelPtr owner(k);
    pvl_set_profile_filename(k, dir.Write("empty.prf", "").c_str());
    EXPECT_EQ(pvl_read_profile(k), 1);
}

TEST(KernelTest, CutMaskSwitchesAndDictionaryIds) {
    kelva::testing::TempFolder dir("kernel");
    testing::KernelFiles files = testing::SampleKernelFiles();
    KernelPtr k = OpenKernel(dir, files);
    // Without a user dictionary the id is -1, and asking for the handle returns 32 and clears the
    // junk pointer.
    EXPECT_EQ(pvl_get_user_dict_id(k.get()), -1);
    tp* user = reinterpret_cast<tp*>(1);
    EXPECT_EQ(pvl_get_user_dict(k.get(), &user), 32);
    EXPECT_EQ(user, nullptr);
    // Dictionaries are looked up by the full path they were opened from, not by the bare file
    // name.
    const std::string system = dir.File("zivadav.idx");
    EXPECT_EQ(pvl_get_dict_by_name(k.get(), system.c_str()), dict_handle(k->core, 0));
    EXPECT_EQ(pvl_get_dict_by_id(k.get(), 1), nullptr);
    EXPECT_EQ(pvl_get_dict_by_id(k.get(), 99), nullptr);
    EXPECT_EQ(pvl_get_dict_id(k.get(), system.c_str()), 0);
    // An unknown name returns 1 and must leave the mask as it was.
    EXPECT_EQ(pvl_cut_dict(k.get(), "nothing.idx"), 1);
    EXPECT_EQ(k->cut_mask, 0);
    EXPECT_EQ(pvl_cut_dict(k.get(), system.c_str()), 0);
    EXPECT_EQ(k->cut_mask, 1);
    // With the system dictionary already cut, the mask now holds both kinds of flag. Freeing the
    // dictionaries must drop the 1 and keep kCutErroneous, which only pvl_allow_erroneous clears.
    pvl_cut_erroneous(k.get());
    pvl_free_cut_dicts(k.get());
    EXPECT_EQ(k->cut_mask, kCutErroneous);
    pvl_allow_erroneous(k.get());
    EXPECT_EQ(k->cut_mask, 0);

    // Reloading the user list: a new user dictionary takes the slot after
    // the system's and wins the tie on its word.
    kelva::testing::TempFolder other("kernel");
    // The numbers repeat the system entry for 京都 (7, 12, 92, 73), so the two entries differ only
    // in their dictionary. BuildDictionary returns an empty string on success.
    ASSERT_TRUE(testing::BuildDictionary(other.File("user.idx"),
                                         {{Sjis(u8"京都"), 7, 12, 92, 73, 0, "", {}}})
                    .empty());
    EXPECT_EQ(pvl_reload_user_dict(k.get(), other.File("user.idx").c_str()), 0);
    EXPECT_EQ(pvl_get_user_dict_id(k.get()), 1);
    EXPECT_EQ(pvl_get_user_dict(k.get(), &user), 0);
    EXPECT_EQ(user, dict_handle(k->core, 1));
    vell* v = testing::TextLattice(k->core, Sjis(u8"京都"));
    pvl_morph_node* list = nullptr;
    ASSERT_EQ(pvl_parse_vell(k.get(), v, 2, &list), PVL_OK);
    // The word is the second node of the list, so the test steps past the head. Id 1 shows that
    // the user entry was chosen over the system's.
    EXPECT_EQ(list->next->morph->dict_id, 1);
    // An empty list is no failure and leaves only the system dictionary.
    EXPECT_EQ(pvl_reload_user_dict(k.get(), ""), 0);
    EXPECT_EQ(pvl_get_user_dict_id(k.get()), -1);
}

}  // namespace
}  // namespace kelva::pavo
