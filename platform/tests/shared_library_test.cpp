/*
 * Exercises loading a plugin, looking up its functions and data, and the error state that a
 * SharedLibrary keeps between calls. KELVA_TEST_PLUGIN is the path of the one good library the
 * tests load. Error and ErrorKind describe the latest call on the object, so each check on them
 * has to follow its call directly.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fault_injection.h"
#include "platform/folders.h"
#include "testing/test_support.h"

using namespace kelva::platform;

TEST(SharedLibrary, OpensByPathAndFindsSymbols) {
    SharedLibrary lib;
    ASSERT_TRUE(lib.Open(KELVA_TEST_PLUGIN)) << lib.Error();
    // The template argument must be the plugin function's real type; a wrong one would still
    // compile and go wrong only at the call.
    auto add = lib.Function<int (*)(int, int)>("PluginAdd");
    ASSERT_NE(add, nullptr) << lib.Error();
    EXPECT_EQ(add(40, 2), 42);
    auto* value = static_cast<int*>(lib.Symbol("pluginValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 42);
    EXPECT_EQ(lib.ErrorKind(), LibraryError::None);

    // Moving hands over the reference; the moved-from object holds none.
    SharedLibrary moved = std::move(lib);
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    EXPECT_EQ(moved.Function<int (*)(int, int)>("PluginAdd")(1, 2), 3);
}

TEST(SharedLibrary, FailuresSayWhatAndWhy) {
    kelva::testing::TempFolder dir;
    std::string notLib = dir.Write("notlib.so", "plain text");
    std::string missing = dir.File("missing.so");
    // A plain file stands where a folder should be. The system reports this differently from a
    // missing name, yet both must come out as NotFound.
    std::string missingFolder = dir.Write("file", "x") + "/lib.so";

    struct Case {
        std::string path;
        LibraryError kind;
        bool memory;  // the load fails as if out of memory
    } cases[] = {{missing, LibraryError::NotFound, false},
                 {missingFolder, LibraryError::NotFound, false},
                 {notLib, LibraryError::LoadFailed, false},
                 {KELVA_TEST_PLUGIN, LibraryError::OutOfMemory, true}};
    for (const auto& c : cases) {
        SharedLibrary lib;
        // The plugin itself loads well, so only the injected failure can stop this case. It is
        // armed just before Open so that the count of 1 falls on that load.
        if (c.memory) FailNthLibraryLoad(1);
        EXPECT_FALSE(lib.Open(c.path));
        EXPECT_FALSE(lib.IsOpen());
        EXPECT_EQ(lib.ErrorKind(), c.kind) << c.path;
        EXPECT_NE(lib.Error().find("cannot load library " + c.path + ": "), std::string::npos)
            << lib.Error();
        // A look-up without an open library returns null and replaces the load error with NotOpen,
        // which is why the load error is checked first.
        EXPECT_EQ(lib.Symbol("PluginAdd"), nullptr);
        EXPECT_EQ(lib.ErrorKind(), LibraryError::NotOpen);
    }

    SharedLibrary lib;
    ASSERT_TRUE(lib.Open(KELVA_TEST_PLUGIN));
    EXPECT_EQ(lib.Symbol("NoSuchFunction"), nullptr);
    EXPECT_EQ(lib.ErrorKind(), LibraryError::SymbolMissing);
    EXPECT_NE(lib.Error().find("no symbol NoSuchFunction in library "), std::string::npos)
        << lib.Error();
    // The next good look-up clears the error.
    EXPECT_NE(lib.Symbol("PluginAdd"), nullptr);
    EXPECT_TRUE(lib.Error().empty());
}

TEST(SharedLibrary, LoadedFileFolderNamesTheFileHoldingAnAddress) {
    SharedLibrary lib;
    ASSERT_TRUE(lib.Open(KELVA_TEST_PLUGIN)) << lib.Error();
    const std::string plugin = KELVA_TEST_PLUGIN;
    // The + 1 keeps the trailing slash, as LoadedFileFolder does: "/a/b.so" gives "/a/".
    EXPECT_EQ(LoadedFileFolder(lib.Symbol("PluginAdd")), plugin.substr(0, plugin.rfind('/') + 1));
    // The program's own code: the program's folder.
    static int inProgram = 0;
    EXPECT_EQ(LoadedFileFolder(&inProgram), ProgramFolder());
    int onStack = 0;
    // A stack address lies in no loaded file, unlike the static variable above, which is part of
    // the program's image; the answer is then an empty string.
    EXPECT_EQ(LoadedFileFolder(&onStack), "");
}
