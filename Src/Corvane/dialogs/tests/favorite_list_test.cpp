// The favourites store: its two files byte for byte, the parse rule on
// damaged and odd files, the sort, identifiers, deletes and the failures
// the user is told about.
#include "dialogs/favorite_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "platform/named_mutex.h"
#include "favorite_folder_fixture.h"
#include "testing/test_support.h"

namespace kelva::dialogs {
namespace {

// The keys and default names as bytes, so that the files are checked
// against the bytes themselves and not against the source's literals.
const std::string kGroupIdKeyBytes = "\x83\x4F\x83\x8B\x81\x5B\x83\x76\x49\x44\x3A";
const std::string kGroupNameKeyBytes = "\x83\x4F\x83\x8B\x81\x5B\x83\x76\x96\xBC\x3A";
const std::string kParentKeyBytes = "\x90\x65\x83\x4F\x83\x8B\x81\x5B\x83\x76\x49\x44\x3A";
const std::string kPageIdKeyBytes = "\x83\x79\x81\x5B\x83\x57\x49\x44\x3A";
const std::string kPageNameKeyBytes = "\x83\x79\x81\x5B\x83\x57\x96\xBC\x3A";
const std::string kThumbKeyBytes =
    "\x83\x79\x81\x5B\x83\x57\x89\xE6\x91\x9C\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x3A";
const std::string kFavoriteBytes = "\x82\xA8\x8B\x43\x82\xC9\x93\xFC\x82\xE8";  // お気に入り

// Builds one group record in the store's field order: marker, identifier, name, parent. The line
// end can be changed so that the parse test can also feed bare line feeds.
std::string GroupRecord(const std::string& id, const std::string& name, const std::string& parent,
                        const char* eol = "\r\n") {
    return std::string(";") + eol + kGroupIdKeyBytes + id + eol + kGroupNameKeyBytes + name + eol +
           kParentKeyBytes + parent + eol;
}

// Builds one page record, always with CR LF. The group identifier comes first and ties the page to
// its group; the page's own identifier follows.
std::string PageRecord(const std::string& group, const std::string& id, const std::string& name,
                       const std::string& url, const std::string& thumb) {
    return ";\r\n" + kGroupIdKeyBytes + group + "\r\n" + kPageIdKeyBytes + id + "\r\n" +
           kPageNameKeyBytes + name + "\r\n" + "URL:" + url + "\r\n" + kThumbKeyBytes + thumb +
           "\r\n";
}

// The folder fixture is a base class, so its folders and environment variable are in place before
// the list member is constructed and remain until after it is destroyed.
class FavoriteListTest : public ::testing::Test, protected FavoriteFolderFixture {
  protected:
    FavoriteListTest() {
        // Records each report instead of showing it. Text and flag are appended together, so
        // messages[0] and flags[0] belong to the same report.
        list.SetMessageFunction([this](const std::string& text, int32_t flag) {
            messages.push_back(text);
            flags.push_back(flag);
        });
    }
    // "<missing>" keeps an absent file apart from an empty one, which reads as "".
    std::string Read(const std::string& name) {
        std::error_code ec;
        return platform::ReadWholeFile(folder + name, ec).value_or("<missing>");
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::error_code ec;
        ASSERT_TRUE(platform::ReplaceFile(folder + name, bytes, ec));
    }
    // group is an index into Groups(), not a group identifier. The names come in the list's
    // present order, so the result also shows how the pages were sorted.
    std::vector<std::string> PageNames(int group) {
        std::vector<std::string> names;
        for (const auto& p : list.Groups()[group].pages) names.push_back(p.name);
        return names;
    }

    CFavoriteList list;
    std::vector<std::string> messages;
    std::vector<int32_t> flags;
};

TEST_F(FavoriteListTest, WithoutAGroupFileTheDefaultsAreMadeAndWrittenByteForByte) {
    EXPECT_TRUE(list.Load(folder, 0));
    const std::string space = "\x81\x40\x82\xBB\x82\xCC";  // U+3000 その
    // The expected default is a root with an empty parent, followed by three groups under SYS_ROOT
    // numbered from 00000001, whose names differ only in their last byte.
    const std::string expected =
        GroupRecord("SYS_ROOT", kFavoriteBytes, "") +
        GroupRecord("00000001", kFavoriteBytes + space + "\x82\x50", "SYS_ROOT") +
        GroupRecord("00000002", kFavoriteBytes + space + "\x82\x51", "SYS_ROOT") +
        GroupRecord("00000003", kFavoriteBytes + space + "\x82\x52", "SYS_ROOT");
    EXPECT_EQ(Read("LikeGroup.dat"), expected);
    EXPECT_EQ(list.GroupCount(), 4);
    EXPECT_EQ(list.FindRootIndex(), 0);
    EXPECT_EQ(Read("LikePage.dat"), "<missing>");  // no pages, nothing written
    EXPECT_TRUE(messages.empty());
}

TEST_F(FavoriteListTest, BothFilesRoundTripByteForByte) {
    const std::string groups = GroupRecord("SYS_ROOT", kFavoriteBytes, "") +
                               GroupRecord("00000004", "\x8B\xB4\x82\xCC\x8A\x47", "SYS_ROOT");
    // Pages in their sorted order, a double-byte name, an empty URL.
    const std::string pages =
        PageRecord("SYS_ROOT", "00000002", "Alpha", "http://a.example.jp/", "1_2.JPG") +
        PageRecord("SYS_ROOT", "00000001", "beta", "", "3_4.JPG") +
        PageRecord("00000004", "00000003", "\x93\xFA\x96\x7B", "http://b.example.jp/?q=URL:x",
                   "5_6.JPG");
    Write("LikeGroup.dat", groups);
    Write("LikePage.dat", pages);
    // Load sorts the pages of a group by name, so only input already in that order can come back
    // unchanged. "Alpha" precedes "beta" here although its identifier is the higher one.
    ASSERT_TRUE(list.Load(folder, 0));
    ASSERT_EQ(list.GroupCount(), 2);
    // This address itself contains "URL:". The value must run to the end of its line and not be
    // cut or restarted at key text inside it.
    EXPECT_EQ(list.Groups()[1].pages[0].url, "http://b.example.jp/?q=URL:x");
    ASSERT_TRUE(list.SaveGroups(folder, 0));
    ASSERT_TRUE(list.SavePages(folder, 0));
    EXPECT_EQ(Read("LikeGroup.dat"), groups);
    EXPECT_EQ(Read("LikePage.dat"), pages);
    EXPECT_TRUE(messages.empty());
}

TEST(FavoriteParseTest, TheParseRuleOnOddFiles) {
    const auto& keys = FavoriteGroupKeys();
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::vector<std::string>> records;
        bool damaged;
    };
    // Ends directly after the name key, with no value, no line end and no parent line. The parser
    // is expected to keep the identifier and leave the other two fields empty.
    const std::string cutRecord = ";\r\n" + kGroupIdKeyBytes + "00000001\r\n" + kGroupNameKeyBytes;
    const Case cases[] = {
        {"empty file", "", {}, false},
        {"only blank lines", "\r\n\r\n", {}, false},
        {"no key at all", "garbage without keys\r\n", {}, true},
        {"bare line feeds keep every character (the root's empty parent too)",
         GroupRecord("SYS_ROOT", "ab", "", "\n"),
         {{"SYS_ROOT", "ab", ""}},
         false},
        {"bare line feed after a double-byte character",
         GroupRecord("00000001", "\x93\xFA", "SYS_ROOT", "\n"),
         {{"00000001", "\x93\xFA", "SYS_ROOT"}},
         false},
        {"a record cut after its name key is kept with the rest empty",
         GroupRecord("SYS_ROOT", "r", "") + cutRecord,
         {{"SYS_ROOT", "r", ""}, {"00000001", "", ""}},
         true},
        {"the first key without its line end stops",
         GroupRecord("SYS_ROOT", "r", "") + ";\r\n" + kGroupIdKeyBytes + "0000",
         {{"SYS_ROOT", "r", ""}},
         true},
        {"a value holding another key's text",
         GroupRecord("00000001", "x" + kGroupIdKeyBytes + "y", "SYS_ROOT"),
         {{"00000001", "x" + kGroupIdKeyBytes + "y", "SYS_ROOT"}},
         false},
        {"record marker lines are not needed",
         kGroupIdKeyBytes + "1\r\n" + kGroupNameKeyBytes + "n\r\n" + kParentKeyBytes + "\r\n",
         {{"1", "n", ""}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Records and the damaged flag are checked separately, because damage does not discard
        // what was read: the cut record case gives two records and still reports damage. Blank
        // text gives no records and no damage, while text without a key counts as damaged.
        ParsedRecords parsed = ParseFavoriteRecords(c.text, keys);
        EXPECT_EQ(parsed.records, c.records);
        EXPECT_EQ(parsed.damaged, c.damaged);
    }
}

TEST_F(FavoriteListTest, PagesAreSortedByNameAndPagesOfNoGroupAreDropped) {
    // The page "lost" names group 00000009, which does not exist; it is dropped, and Load still
    // succeeds. In the second group "Z" folds to 0x7A and so follows "_" at 0x5F, though unfolded
    // it would be 0x5A and come first. The byte 0x93 sorts last only when compared as unsigned.
    Write("LikeGroup.dat", GroupRecord("SYS_ROOT", "r", "") + GroupRecord("00000001", "g", "SYS_ROOT"));
    Write("LikePage.dat", PageRecord("SYS_ROOT", "00000001", "B", "u", "") +
                              PageRecord("SYS_ROOT", "00000002", "b", "u", "") +
                              PageRecord("SYS_ROOT", "00000003", "a", "u", "") +
                              PageRecord("00000009", "00000004", "lost", "u", "") +
                              PageRecord("00000001", "00000005", "\x93\xFA", "u", "") +
                              PageRecord("00000001", "00000006", "_", "u", "") +
                              PageRecord("00000001", "00000007", "Z", "u", ""));
    // The root's pages arrive as B, b, a. The first pass leaves B and b alone as equals, then
    // exchanges B with a, giving a, b, B. A stable sort would give a, B, b, so replacing the
    // algorithm changes the order users see.
    ASSERT_TRUE(list.Load(folder, 0));
    // The exchange sort treats "B" and "b" as equal and moves them so.
    EXPECT_EQ(PageNames(0), (std::vector<std::string>{"a", "b", "B"}));
    // A-Z fold to lower case ("_" before "z"); bytes compare unsigned.
    EXPECT_EQ(PageNames(1), (std::vector<std::string>{"_", "Z", "\x93\xFA"}));
    // The lookup minds case although the sort does not: with folding, "b" at index 1 would be
    // found first.
    EXPECT_EQ(list.FindPageIndexByName(0, "B"), 2);
    EXPECT_EQ(list.FindPageByName(1, "none"), nullptr);
}

TEST_F(FavoriteListTest, NewIdentifiersFillTheFirstGap) {
    ASSERT_TRUE(list.Load(folder, 0));
    // The root is at index 0, so index 2 is the second default group. Groups 00000001 and 00000003
    // remain, and the lowest free number is 2 again.
    ASSERT_TRUE(list.DeleteGroup(2, folder, 0));  // "00000002"
    EXPECT_EQ(list.NewGroupId(), "00000002");
    list.AddPage({"SYS_ROOT", "00000001", "p", "u", ""});
    list.AddPage({"00000003", "00000002", "q", "u", ""});
    // Counting the root's pages alone would offer 00000002, which a page in the other group
    // already has.
    EXPECT_EQ(list.NewPageId(), "00000003");  // unique over all groups
}

TEST_F(FavoriteListTest, DeletesTakeTheirThumbnailsButNeverAFileOutsideTheFolder) {
    kelva::testing::TempFolder outside{"favorites-outside"};
    // The thumbnail name built below climbs one level, so it reaches this file only when both
    // temporary folders have the same parent.
    const std::string victim = outside.Write("victim.JPG", "keep");
    // A tampered page file names a thumbnail outside the folder.
    const std::string escape = "../" + outside.Path().substr(outside.Path().rfind('/') + 1) +
                               "/victim.JPG";
    Write("LikeGroup.dat", GroupRecord("SYS_ROOT", "r", "") + GroupRecord("00000001", "g", "SYS_ROOT"));
    Write("LikePage.dat", PageRecord("SYS_ROOT", "00000001", "a", "http://a/", "a.JPG") +
                              PageRecord("SYS_ROOT", "00000002", "b", "http://b/", "b.JPG") +
                              PageRecord("00000001", "00000003", "c", "http://c/", "c.JPG") +
                              PageRecord("00000001", "00000004", "d", "http://d/", escape));
    for (const char* name : {"a.JPG", "b.JPG", "c.JPG"}) Write(name, "jpeg");
    ASSERT_TRUE(list.Load(folder, 0));
    // The target is a pointer into the group list. DeleteGroup below removes that very group and
    // must reset the pointer, or it would be left dangling.
    list.SetTargetGroup(&list.Groups()[1]);

    // The thumbnail is deleted from disk at once, but the page leaves only the list in memory; the
    // page file still names it.
    list.DeletePage(0, "00000001", folder);
    EXPECT_FALSE(platform::PathExists(folder + "a.JPG"));
    EXPECT_TRUE(platform::PathExists(folder + "b.JPG"));
    EXPECT_EQ(PageNames(0), (std::vector<std::string>{"b"}));
    EXPECT_NE(Read("LikePage.dat").find("a.JPG"), std::string::npos);  // the caller saves

    // Unlike DeletePage, DeleteGroup writes both files itself. The page deleted above therefore
    // disappears from LikePage.dat here as well, leaving only "b".
    ASSERT_TRUE(list.DeleteGroup(1, folder, 0));
    EXPECT_FALSE(platform::PathExists(folder + "c.JPG"));
    EXPECT_TRUE(platform::PathExists(victim));
    EXPECT_EQ(list.GetTargetGroup(), nullptr);
    EXPECT_EQ(Read("LikeGroup.dat"), GroupRecord("SYS_ROOT", "r", ""));
    EXPECT_EQ(Read("LikePage.dat"), PageRecord("SYS_ROOT", "00000002", "b", "http://b/", "b.JPG"));
}

TEST_F(FavoriteListTest, AnUnreadableGroupFileIsReportedAndLeftAsItIs) {
    // A folder in the file's place: it exists but cannot be read.
    ASSERT_TRUE(platform::MakeFolder(folder + "LikeGroup.dat"));
    // The second argument of Load comes back as the flag of the message, so 1 is passed here to
    // tell it from the 0 used elsewhere.
    EXPECT_FALSE(list.Load(folder, 1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "お気に入りグループ情報ファイルの読み込みに失敗しました。");
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(list.GroupCount(), 4);  // the defaults stand in, in memory only
    // Still a folder: after a failed read the defaults must not be written over what is there,
    // unlike when the file is absent.
    EXPECT_TRUE(platform::StatPath(folder + "LikeGroup.dat")->isFolder);
}

TEST_F(FavoriteListTest, ADamagedFileLoadsWhatItCanSaysSoAndIsKept) {
    // The tail contains no key, so it adds no record and only marks the file as damaged.
    const std::string groups = GroupRecord("SYS_ROOT", "r", "") + "\x01\x02 broken tail";
    Write("LikeGroup.dat", groups);
    // The last value, "cut", has no line end and is not taken. That page loads with an empty name,
    // which sorts ahead of "a".
    const std::string pages = PageRecord("SYS_ROOT", "00000001", "a", "http://a/", "a.JPG") +
                              ";\r\n" + kGroupIdKeyBytes + "SYS_ROOT\r\n" + kPageIdKeyBytes +
                              "00000002\r\n" + kPageNameKeyBytes + "cut";
    Write("LikePage.dat", pages);
    EXPECT_FALSE(list.Load(folder, 0));
    // One group and not four: the readable root is used, and the defaults do not replace it.
    EXPECT_EQ(list.GroupCount(), 1);
    // The cut record is kept with what it has.
    EXPECT_EQ(PageNames(0), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "お気に入りグループ情報ファイルの読み込みに失敗しました。",
                            "お気に入りページ情報ファイルの読み込みに失敗しました。"}));
    // The copies hold the damaged files byte for byte, so a later save of the shortened list does
    // not destroy the only record of the rest.
    EXPECT_EQ(Read("LikeGroup.dat.bak"), groups);
    EXPECT_EQ(Read("LikePage.dat.bak"), pages);
}

TEST_F(FavoriteListTest, AFailedWriteIsReportedAndLeavesTheOldFileWhole) {
    ASSERT_TRUE(list.Load(folder, 0));
    const std::string before = Read("LikeGroup.dat");
    // An index equal to the group count appends the group at the end.
    list.AddGroup({list.NewGroupId(), "new", "SYS_ROOT", {}}, list.GroupCount());
    list.AddPage({"SYS_ROOT", "00000001", "p", "u", "t.JPG"});
    // The fault is armed anew before each save so that both meet it, and set to 0 afterwards to
    // let the last save through.
    platform::FailNthFileWrite(1);
    EXPECT_FALSE(list.SaveGroups(folder, 0));
    platform::FailNthFileWrite(1);
    EXPECT_FALSE(list.SavePages(folder, 0));
    platform::FailNthFileWrite(0);
    EXPECT_EQ(Read("LikeGroup.dat"), before);
    EXPECT_EQ(Read("LikePage.dat"), "<missing>");
    // A failed save does not undo the change in memory: the four defaults and the new group are
    // all there.
    EXPECT_EQ(list.GroupCount(), 5);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "お気に入りグループ情報ファイルの保存に失敗しました。",
                            "お気に入りページ情報ファイルの保存に失敗しました。"}));
    // With writes working again, the page added before the failures is still in the list and
    // reaches the disk.
    EXPECT_EQ(list.SortPagesAndSave(0, folder, 0), true);
    EXPECT_NE(Read("LikePage.dat"), "<missing>");
}

// Forks a second instance.
class FavoriteLockProcessTest : public FavoriteListTest {};

TEST_F(FavoriteLockProcessTest, AWriteWaitsForTheLockOfAnotherInstance) {
    ASSERT_TRUE(list.Load(folder, 0));
    // The two processes signal through files: "held" says that the child has the lock, "released"
    // that it is about to give it up.
    const std::string held = folder + "held", released = folder + "released";
    pid_t child = kelva::testing::ForkChild(
        [&] {
            platform::NamedMutex mutex(kFavoriteFileMutex);
            platform::NamedMutexLock lock(mutex);
            std::error_code ec;
            platform::ReplaceFile(held, "", ec);
            // The pause gives the parent time to see "held" and start its save while the lock is
            // still taken.
            usleep(300 * 1000);
            // Written before the lambda returns, and so before the lock's destructor runs. A save
            // that waited for the lock must therefore find this file, while one that ignored the
            // lock would normally finish before it exists.
            platform::ReplaceFile(released, "", ec);
            return 0;
        },
        20);
    while (!platform::PathExists(held)) usleep(1000);
    ASSERT_TRUE(list.SaveGroups(folder, 0));
    EXPECT_TRUE(platform::PathExists(released));
    EXPECT_EQ(kelva::testing::ChildExitStatus(child), 0);
}

TEST(FavoriteNamesTest, ControlCharactersAndThumbnailNames) {
    struct Case {
        std::string in, out;
        int32_t removed;
    };
    for (const Case& c : {Case{"plain", "plain", 0}, Case{"\x01\x1F\x7F", "", 1},
                          Case{"a\tb\r\nc", "abc", 1}, Case{"\x83\x5C\x7F", "\x83\x5C", 1}}) {
        std::string text = c.in;
        // The text is changed in place and the result is a flag, not a count: "a\tb\r\nc" loses
        // three characters and still gives 1. In the last case 0x5C stays because it is the second
        // byte of a double-byte character.
        EXPECT_EQ(CFavoriteList::RemoveControlChars(text), c.removed);
        EXPECT_EQ(text, c.out);
    }
    EXPECT_TRUE(IsPlainThumbnailName("1734000000_41.JPG"));
    EXPECT_TRUE(IsPlainThumbnailName("\x83\x5C.JPG"));  // 0x5C as a trail byte
    // Refused are the empty name, the two dot names, and names with a slash or a backslash
    // standing as a character of its own. Joined to the folder, such names could lead to something
    // other than a file directly inside it.
    for (const char* bad : {"", ".", "..", "../x.JPG", "a/b.JPG", "a\\b.JPG", "/etc/passwd"})
        EXPECT_FALSE(IsPlainThumbnailName(bad)) << bad;
}

}  // namespace
}  // namespace kelva::dialogs
