/*
 * Checks the path helpers in two groups. The first two tests work on strings alone, with CP932
 * names whose second byte equals a backslash. The FolderTest cases need real files, because both
 * the address conversion and FileExists depend on what is on disk; SettingsFixture supplies the
 * folders for them.
 */
#include "foundation/file_helpers.h"

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "settings_fixture.h"

namespace kelva::foundation {

namespace {

// Prefixes come shortest first, the order in which missing folders have to be created. A slash at
// the end adds no entry, and the double slash at the start stays with the first one.
TEST(FileHelpersTest, PrefixesOfAPath) {
    struct Case {
        const char* path;
        std::vector<std::string> expected;
    } cases[] = {
        {"/A/B/C/", {"/A", "/A/B", "/A/B/C"}},
        {"/A/B/file.txt", {"/A", "/A/B", "/A/B/file.txt"}},
        {"//srv/share/dir/", {"//srv", "//srv/share", "//srv/share/dir"}},
        {"/", {}},
        {"", {}},
        {"a.txt", {"a.txt"}},
        {"rel/sub/", {"rel", "rel/sub"}},
        {"/表/ソ/", {"/表", "/表/ソ"}},  // second bytes 0x5C and 0x5C
    };
    for (const Case& c : cases) {
        // The old entry must vanish, which shows that the function replaces the list and does not
        // append to it.
        std::vector<std::string> list{"stale"};
        EXPECT_EQ(SplitPathPrefixes(c.path, list), static_cast<int>(c.expected.size())) << c.path;
        EXPECT_EQ(list, c.expected) << c.path;
    }
    std::vector<std::string> list{"stale"};
    EXPECT_EQ(SplitPathPrefixes(nullptr, list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(FileHelpersTest, PathParts) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    } cases[] = {
        {"/doc/readme.txt", "/doc/", "readme", ".txt"},
        {"/doc", "/", "doc", ""},
        {"a.b.c", "", "a.b", ".c"},
        {"/dir.x/file", "/dir.x/", "file", ""},
        {"/表/x.txt", "/表/", "x", ".txt"},
        {"/folder/", "/folder/", "", ""},
    };
    for (const Case& c : cases) {
        // The last dot after the last slash starts the extension: "a.b.c" gives "a.b" and ".c",
        // while the dot in "/dir.x/file" belongs to the folder. The folder keeps its slash, so
        // folder, name and extension joined give the path again.
        CPathParts parts(c.path);
        EXPECT_EQ(parts.GetFullPath(), c.path);
        EXPECT_EQ(parts.GetDrive(), "");
        EXPECT_EQ(parts.GetFolder(), c.folder) << c.path;
        EXPECT_EQ(parts.GetName(), c.name) << c.path;
        EXPECT_EQ(parts.GetExtension(), c.extension) << c.path;
        EXPECT_EQ(parts.GetFileName(), std::string(c.name) + c.extension) << c.path;
    }
}

class FolderTest : public SettingsFixture {};

TEST_F(FolderTest, WhatTheUserGivesAsAPageBecomesAFileAddressWhenItIsAPath) {
    std::string here = UserFolder();
    // A relative name becomes a file address only if the file exists in the given folder, so both
    // files are made before the table runs.
    CreateFolderPath(here);
    WriteBytes(here + "page.html", "x");
    // "手元 #.html" in CP932: its UTF-8 bytes and the space and # are escaped.
    std::string japanese = "\x8E\xE8\x8C\xB3 #.html";
    // The string holds CP932 bytes, so the file is created under its converted name. The address
    // uses UTF-8: 0x8E 0xE8 turns into %E6%89%8B.
    WriteBytes(platform::NativePath(here + japanese), "x");
    struct Case {
        std::string given, address;
    } cases[] = {
        {"/srv/a b/p.html", "file:///srv/a%20b/p.html"},
        {"~/p.html", "file:///home/u/p.html"},
        {"~", "file:///home/u/"},
        {"page.html", FileAddress(here + "page.html")},
        {"  page.html ", FileAddress(here + "page.html")},
        {japanese, "file://" + here + "%E6%89%8B%E5%85%83%20%23.html"},
        {"missing.html", "missing.html"},  // no such file: a host name, maybe
        {"example.jp", "example.jp"},
        {"http://example.jp/a", "http://example.jp/a"},
        {"file:///tmp/x.html", "file:///tmp/x.html"},
        {"about:blank", "about:blank"},
        {"", ""},
    };
    // The home folder is passed in, so the "~" cases do not depend on the account running the
    // test.
    for (const Case& c : cases)
        EXPECT_EQ(AddressFromUserText(c.given, here, "/home/u/"), c.address) << c.given;
}

TEST_F(FolderTest, CreatesEveryMissingFolderAndTellsFilesFromFolders) {
    std::string target = UserFolder() + "Favorite";
    EXPECT_TRUE(CreateFolderPath(target));
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_TRUE(CreateFolderPath(target + "/"));  // already there
    // The path exists but is a folder, which FileExists does not count.
    EXPECT_FALSE(FileExists(target));
    EXPECT_FALSE(FileExists(target + "/missing.txt"));
    WriteBytes(target + "/a.txt", "x");
    EXPECT_TRUE(FileExists(target + "/a.txt"));

    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), Root() + "data");
    // A folder kind without a counterpart here gives an empty string, not an error.
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_FAVORITES), "");
    EXPECT_EQ(GetModuleFolder(), ProgramFolder());
}

}  // namespace

}  // namespace kelva::foundation
