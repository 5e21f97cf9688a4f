// Start and end of the engine: the analyser bound by name, all or nothing;
// reference counting; the dictionary lists the session starts with; the
// saved error of a failed start.
#include <dlfcn.h>

#include "engine.h"
#include "engine_fixture.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"

namespace kelva::hconv::test {
namespace {

using EngineStart = EngineTest;

// The cases fail at different stages: no library in the folder, no folder, a library short of one
// function, a file the loader refuses, and a load that runs out of memory. Each must give 0 and
// leave the reference count at 0.
TEST_F(EngineStart, BindingFailuresGiveTheirCodesAndLeaveNothingStarted) {
    testing::TempFolder empty("hconv-empty");
    testing::TempFolder incomplete("hconv-incomplete");
    testing::TempFolder notLibrary("hconv-notlib");
    std::error_code ec;
    incomplete.Write("libQelAnlz.so", *platform::ReadWholeFile(KELVA_FAKE_ANALYSER_INCOMPLETE, ec));
    // The name is right but the content is no library, so the code is HCONV_E_OTHER and not the
    // one for a folder without an analyser.
    notLibrary.Write("libQelAnlz.so", "not a library");
    struct {
        std::string folder;
        bool outOfMemory;
        unsigned error;
    } cases[] = {
        {empty.Path(), false, HCONV_E_NO_ANALYSER},
        {empty.Path() + "/missing-folder", false, HCONV_E_NO_ANALYSER},
        {incomplete.Path(), false, HCONV_E_OTHER},  // kvo_destroy_ylat is missing
        {notLibrary.Path(), false, HCONV_E_OTHER},
        {folder_.Path(), true, HCONV_E_MEMORY},
    };
    for (const auto& c : cases) {
        if (c.outOfMemory) platform::FailNthLibraryLoad(1);
        EXPECT_EQ(HConvInit(c.folder.c_str()), 0) << c.folder;
        EXPECT_EQ(HConvGetError(), c.error) << c.folder;
        EXPECT_EQ(Engine::Instance().ReferenceCount(), 0u);
        HConvTerm();  // without a start: nothing
        EXPECT_EQ(HConvGetError(), c.error) << "the saved error outlives the failed start";
    }
    // The incomplete library was closed again.
    EXPECT_EQ(dlopen(incomplete.File("libQelAnlz.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(fake_.Created(), 0);
    // A good start clears the saved error.
    Start();
    EXPECT_EQ(HConvGetError(), 0u);
}

// Two starts need two ends: the count goes 2, 1, 0, and the one session, made by the first start,
// goes with the last HConvTerm.
TEST_F(EngineStart, ReferencesCountAndTheLastEndEndsTheSession) {
    Start();
    Start();
    EXPECT_EQ(fake_.Created(), 1) << "a second start only counts";
    HConvTerm();
    EXPECT_EQ(Convert("一", 0), "一/?/1") << "still usable after one end";
    EXPECT_EQ(fake_.Alive(), 1);
    HConvTerm();
    EXPECT_EQ(Engine::Instance().ReferenceCount(), 0u);
    EXPECT_EQ(fake_.Alive(), 0);
    EXPECT_EQ(Engine::Instance().Areas().Count(), 0u);
}

TEST_F(EngineStart, SessionListsFromTheFolderAndTheCallersLists) {
    const std::string p = folder_.Path() + "/";
    Start();
    EXPECT_EQ(fake_.LastInit(0), p + "QEL.prf");
    EXPECT_EQ(fake_.LastInit(1), p + "QelConv.idx");
    EXPECT_EQ(fake_.LastInit(2), p + "QELOp.idx");

    // In a user list a relative name gets the folder and, if it has none, the extension: rel
    // becomes rel.idx in the folder, while B.IDX already counts as having one. The engine's own
    // system list comes before the caller's, with a tab between; with includeSystem 0 the caller's
    // system list is dropped too.
    struct {
        const char* system;
        const char* user;
        int includeSystem;
        std::string wantSystem, wantUser;
    } cases[] = {
        {nullptr, "user.idx", 0, "", p + "user.idx"},
        {nullptr, "/abs/a.idx\trel", 1, p + "QelConv.idx", "/abs/a.idx\t" + p + "rel.idx"},
        {"/x/more.idx", "B.IDX", 1, p + "QelConv.idx\t/x/more.idx", p + "B.IDX"},
        {"/x/more.idx", "", 0, "", ""},
    };
    for (const auto& c : cases) {
        // HConvReStartDic leaves a running session alone, so each case stops it first; otherwise
        // LastInit would still show the previous lists.
        HConvStopDic();
        EXPECT_EQ(fake_.Alive(), 0);
        ASSERT_EQ(HConvReStartDic(c.system, c.user, c.includeSystem), 1);
        // An empty list must reach the analyser as an empty string: the fake would record a null
        // pointer as (null).
        EXPECT_EQ(fake_.LastInit(1), c.wantSystem);
        EXPECT_EQ(fake_.LastInit(2), c.wantUser);
    }
    // Started already: nothing changes.
    const int created = fake_.Created();
    EXPECT_EQ(HConvReStartDic(nullptr, "other", 1), 1);
    EXPECT_EQ(fake_.Created(), created);

    HConvTerm();
    ASSERT_EQ(HConvInitDictSp(folder_.Path().c_str(), "sys2.idx", "u1\tu2.idx"), 1);
    // The caller's system name is passed on as written, with no folder put before it, unlike the
    // user names.
    EXPECT_EQ(fake_.LastInit(1), p + "QelConv.idx\tsys2.idx");
    EXPECT_EQ(fake_.LastInit(2), p + "u1.idx\t" + p + "u2.idx");
}

TEST_F(EngineStart, SessionAndFilterFailures) {
    fake_.FailCreate(0x1103);
    EXPECT_EQ(HConvInit(folder_.Path().c_str()), 0);
    EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_SESSION));

    // The fake's failure switch works once, so this start succeeds.
    Start();
    HConvStopDic();
    fake_.FailCreate(0x1101);
    EXPECT_EQ(HConvReStartDic(nullptr, nullptr, 1), 0);
    EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_SESSION));
    EXPECT_FALSE(Engine::Instance().SessionStarted());
    EXPECT_EQ(Convert("一", 0), "failed 51") << "a stopped session converts nothing";
    // The failed restart kept the engine's reference; giving it back makes the next HConvInit a
    // real start that reads the filter again.
    HConvTerm();

    ASSERT_TRUE(platform::DeleteFile(folder_.File("QELFlt.dic")));
    EXPECT_EQ(HConvInit(folder_.Path().c_str()), 0);
    EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_FILTER));
    EXPECT_EQ(fake_.Alive(), 0) << "the failed start ended its session";
}

TEST_F(EngineStart, EnvironmentSwitchKeepsOneCandidate) {
    fake_.AddWord("本", 1, 1, 81, 57, Data({Entry(1, {"ほん", "もと"})}));
    Start();
    EXPECT_EQ(Convert("本", 0), "本/ほん,もと/1");
    // The switch acts on the next conversion without a restart: 3 leaves the first reading only, 4
    // brings the other back.
    HConvSetEnv(3);
    EXPECT_EQ(Convert("本", 0), "本/ほん/1");
    HConvSetEnv(5);  // ignored
    EXPECT_EQ(Convert("本", 0), "本/ほん/1");
    HConvSetEnv(4);
    EXPECT_EQ(Convert("本", 0), "本/ほん,もと/1");
}

}  // namespace
}  // namespace kelva::hconv::test
