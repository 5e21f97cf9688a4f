// URL list files: the bytes of the file after each change, lookups by
// mode, the walk and its buffer sizes, text export and import, merging,
// files that are no lists or are damaged, and failed writes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "conversion_session.h"
#include "engine_folder.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "qelhtm.h"
#include "shared_guard.h"
#include "testing/test_support.h"
#include "url_list.h"

namespace kelva::htmconv {
namespace {

// A file that cannot be read comes back as "<missing>", so a failed comparison shows the cause,
// and an empty file stays distinct from a missing one.
std::string FileBytes(const std::string& path) {
    std::error_code ec;
    auto text = platform::ReadWholeFile(path, ec);
    return text ? *text : std::string("<missing>");
}

// Builds the 256-byte header a list file is expected to have: little-endian numbers for the first
// item, the count of nodes and the head of the free chain, then the tag. Nodes are numbered from
// 1, so 0 means none.
std::string Header(uint32_t first, uint32_t count, uint32_t free) {
    std::string h(256, '\0');
    platform::StoreLe32(h.data() + 4, first);
    platform::StoreLe32(h.data() + 8, count);
    platform::StoreLe32(h.data() + 12, free);
    std::memcpy(h.data() + 16, "listctl0", 8);
    return h;
}

// A node is 64 bytes: four numbers and up to 48 bytes of key, padded with zeros. A longer key
// would be copied past the end of the string. Node n lies at 256 + (n - 1) * 64. When continues is
// 1, next names the following piece of the same key.
std::string NodeBytes(uint32_t next, uint32_t continues, uint32_t child, std::string_view key) {
    std::string n(64, '\0');
    platform::StoreLe32(n.data(), next);
    platform::StoreLe32(n.data() + 4, continues);
    platform::StoreLe32(n.data() + 8, child);
    platform::StoreLe32(n.data() + 12, uint32_t(key.size()));
    std::memcpy(n.data() + 16, key.data(), key.size());
    return n;
}

class UrlListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeEngineFolder(engine_);
        // A failed ASSERT inside MakeEngineFolder leaves just that function, so SetUp has to stop
        // by itself before it starts a session without a complete engine folder.
        if (HasFatalFailure()) return;
        ASSERT_EQ(HtmConvInit(&block_, nullptr, nullptr), 1) << HtmConvGetError(&block_);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, so this call can get a handle that is still all
        // zero.
        HtmConvTerm(&block_);
        OverrideLibraryFolder("");
    }
    int Add(int slot, const char* url, const char* extra) {
        HtmListEntry e{slot, const_cast<char*>(url), 0, const_cast<char*>(extra), 0};
        return HtmListAddURL(&block_, &e);
    }
    int Delete(int slot, const char* url) {
        HtmListEntry e{slot, const_cast<char*>(url), 0, nullptr, 0};
        return HtmListDeleteURL(&block_, &e);
    }
    // Every URL of the slot, "URL,extra" each.
    std::vector<std::string> Walk(int slot) {
        std::vector<std::string> out;
        char url[512], extra[128];
        // r is -2 until the first call, which makes the first round start the walk and the later
        // ones go on with it. The entry is built anew each time because a call can write the
        // needed sizes into it. Any result but 0 ends the walk, and the limit of 1000 stops one
        // that goes round.
        for (int r = -2; out.size() < 1000;) {
            HtmListEntry e{slot, url, sizeof url, extra, sizeof extra};
            r = out.empty() && r == -2 ? HtmListGetFirstURL(&block_, &e) : HtmListGetNextURL(&block_, &e);
            if (r != 0) break;
            out.push_back(std::string(url) + "," + extra);
        }
        return out;
    }

    testing::TempFolder engine_{"htmeng"};
    testing::TempFolder files_{"htmlist"};
    HtmConvHandle block_{};
};

TEST_F(UrlListTest, TheFileAfterEachChangeIsByteExact) {
    const std::string path = files_.File("list.dat");
    ASSERT_EQ(HtmSetListName(&block_, 1, path.c_str()), 1);
    // Naming a file that does not exist creates it at once, as a bare header.
    EXPECT_EQ(FileBytes(path), Header(0, 0, 0));

    ASSERT_EQ(Add(1, "http://s/a/b.html", "x"), 1);
    // Server, directory, file and extra text hang below each other through child, 1 to 2 to 3 to
    // 4. The file is 256 + 4 * 64 = 512 bytes long.
    EXPECT_EQ(FileBytes(path), Header(1, 4, 0) + NodeBytes(0, 0, 2, "s") + NodeBytes(0, 0, 3, "/a/") +
                               NodeBytes(0, 0, 4, "b.html") + NodeBytes(0, 0, 0, "x"));

    // The same URL again: its extra text is replaced in the freed node.
    ASSERT_EQ(Add(1, "http://s/a/b.html", "y"), 1);
    EXPECT_EQ(FileBytes(path), Header(1, 4, 0) + NodeBytes(0, 0, 2, "s") + NodeBytes(0, 0, 3, "/a/") +
                               NodeBytes(0, 0, 4, "b.html") + NodeBytes(0, 0, 0, "y"));

    // Deleting the only URL puts every node on the free chain, leaf first.
    ASSERT_EQ(Delete(1, "http://s/a/b.html"), 1);
    // The free chain starts at node 4 and runs 4, 3, 2, 1 through next. The file does not shrink:
    // the count stays 4, and the freed nodes keep their keys and lengths while child is cleared.
    EXPECT_EQ(FileBytes(path), Header(0, 4, 4) + NodeBytes(0, 0, 0, "s") + NodeBytes(1, 0, 0, "/a/") +
                               NodeBytes(2, 0, 0, "b.html") + NodeBytes(3, 0, 0, "y"));
    EXPECT_TRUE(Walk(1).empty());

    // A 100-byte server name takes three nodes (48, 48, 4), reused from the
    // free chain first; a path without a file gets the file " ".
    const std::string server(100, 'w');
    ASSERT_EQ(Add(1, ("http://" + server + "/d/").c_str(), nullptr), 1);
    // Nodes come off the free chain as 4, 3, 2, 1: three pieces of the name, then "/d/". The file
    // and the extra text need two more, so the count grows from 4 to 6 and the chain is empty. The
    // pieces are linked 4, 3, 2 through next, and the null extra text is stored as one space.
    EXPECT_EQ(FileBytes(path), Header(4, 6, 0) + NodeBytes(0, 0, 5, "/d/") + NodeBytes(0, 0, 0, server.substr(96)) +
                               NodeBytes(2, 1, 0, server.substr(48, 48)) +
                               NodeBytes(3, 1, 1, server.substr(0, 48)) + NodeBytes(0, 0, 6, " ") +
                               NodeBytes(0, 0, 0, " "));
    // Node 4 is the item; its child sits on its first piece.
    EXPECT_EQ(Walk(1), std::vector<std::string>{"http://" + server + "/d/,"});
}

// Mode 1 compares the server, mode 2 also the directory, and mode 3 the file name too, with its
// case. Servers and directories match when the stored key is the start of the one asked for: "/a/"
// fits "/a/b/" but not "/ab/". The first match decides, so mode 4 does not find "/a/b/" although a
// page of that folder is in the list.
TEST_F(UrlListTest, LookupsByMode) {
    UrlList list;
    for (const char* url : {"http://s/a/x.html", "http://s/a/b/y.html", "http://t/p/", "http://s/q/r.htm"}) {
        UrlParts p = SplitUrl(url, nullptr);
        ASSERT_EQ(list.Insert(p, false), kListOk) << url;
    }
    const struct {
        const char* url;
        int mode;
        bool found;
        const char* directory;  // the directory item found
    } cases[] = {
        {"http://s/a/b/c.html", 2, true, "/a/"},  // the first prefix decides
        {"http://s/ab/c.html", 2, false, ""},
        {"http://s/b/c.html", 2, false, ""},
        {"http://sx/a/c.html", 1, true, ""},  // servers compare by prefix too
        {"http://s/a/x.html", 3, true, "/a/"},
        {"http://s/a/X.html", 3, false, ""},
        {"http://s/a/x.htm", 3, false, ""},
        {"http://t/p/", 4, true, "/p/"},
        {"http://s/a/b/", 4, false, ""},  // /a/ comes first and is shorter
        {"http://s/q/r.htm", 4, true, "/q/"},
        {"http://s/q/r.html", 4, false, ""},
    };
    for (const auto& c : cases) {
        // Find notes the items it met in p, where the directory check below reads them, so each
        // case gets a fresh split.
        UrlParts p = SplitUrl(c.url, nullptr);
        EXPECT_EQ(list.Find(p, c.mode), c.found) << c.url << " mode " << c.mode;
        if (c.found && *c.directory) {
            EXPECT_EQ(list.ItemKey(p.directoryItem), c.directory) << c.url;
        }
    }
}

TEST_F(UrlListTest, UrlsSplitIntoTheTreesParts) {
    const struct {
        const char* url;
        const char* host;
        const char* directory;
        const char* file;
        bool cutQuery;
    } cases[] = {
        {"http://www.example.jp:8080/a/b/c.html", "www.example.jp", "/a/b/", "c.html", false},
        {"http://user:pw@h/x", "h", "/", "x", false},
        {"http://h", "h", "/", " ", false},
        {"http://h/.htaccess", "h", "/", " .htaccess", false},
        {"http://h/cgi?u=/a/b.c", "h", "/cgi?u=/a/", "b.c", false},
        {"http://h/cgi?u=/a/b.c", "h", "/", "cgi", true},
        {"http://h?q", "h", "/", "?q", false},
        {"www.example.jp/a.html", "", "", "", false},
        {"://h/a.html", "", "", "", false},
        {"http:///a.html", "", "", "", false},
    };
    for (const auto& c : cases) {
        // With the query kept, the last slash may lie inside it, so "/cgi?u=/a/" becomes the
        // directory; with the query cut, the file is "cgi". An address that cannot be split leaves
        // the host empty.
        const UrlParts p = c.cutQuery ? SplitUrlNoQuery(c.url, "") : SplitUrl(c.url, nullptr);
        EXPECT_EQ(p.host, c.host) << c.url;
        EXPECT_EQ(p.directory, c.directory) << c.url;
        EXPECT_EQ(p.file, c.file) << c.url;
        // Null and empty extra text both become one space, even for an address that cannot be
        // split. An empty key would not do, since a node of length 0 is refused when a list is
        // loaded.
        EXPECT_EQ(p.extra, " ") << c.url;
    }
}

TEST_F(UrlListTest, TheWalkGivesEachUrlAndSaysWhichBufferIsTooSmall) {
    const std::string path = files_.File("walk.dat");
    ASSERT_EQ(HtmSetListName(&block_, 2, path.c_str()), 1);
    ASSERT_EQ(Add(2, "http://s/a/b.html", "note"), 1);
    ASSERT_EQ(Add(2, "http://s/a/c.html", ""), 1);
    ASSERT_EQ(Add(2, "http://t/", "t"), 1);
    EXPECT_EQ(Walk(2), (std::vector<std::string>{"http://s/a/b.html,note", "http://s/a/c.html,",
                                                  "http://t/,t"}));

    const std::string first = "http://s/a/b.html";
    char url[64], extra[64];
    // A buffer of the URL's length plus one holds it.
    HtmListEntry e{2, url, unsigned(first.size() + 1), extra, 5};
    EXPECT_EQ(HtmListGetFirstURL(&block_, &e), 0);
    EXPECT_EQ(std::string(url), first);
    EXPECT_EQ(std::string(extra), "note");
    // One byte less is too small, and so is the extra text's buffer: the
    // sizes needed come back and the walk moves on.
    e = HtmListEntry{2, url, unsigned(first.size()), extra, 4};
    // The URL has 17 characters and needs 18 bytes, and "note" needs 5. Buffers of 17 and 4 are
    // both one short, which gives 3. When just the extra text does not fit, the result is 2, as
    // with the null buffer below.
    EXPECT_EQ(HtmListGetFirstURL(&block_, &e), 3);
    EXPECT_EQ(e.urlSize, first.size() + 1);
    EXPECT_EQ(e.extraSize, 5u);
    e = HtmListEntry{2, url, sizeof url, extra, sizeof extra};
    EXPECT_EQ(HtmListGetNextURL(&block_, &e), 0);
    EXPECT_EQ(std::string(url), "http://s/a/c.html");
    e = HtmListEntry{2, url, sizeof url, nullptr, 0};
    EXPECT_EQ(HtmListGetNextURL(&block_, &e), 2);
    EXPECT_EQ(HtmListGetNextURL(&block_, &e), -1);
    // The end of the walk and a slot without a file both give -1. The error code tells them apart:
    // 0 here, HTMCONV_E_CALL_ORDER for the empty slot.
    EXPECT_EQ(HtmConvGetError(&block_), 0);

    // A slot without a file.
    e = HtmListEntry{3, url, sizeof url, extra, sizeof extra};
    EXPECT_EQ(HtmListGetFirstURL(&block_, &e), -1);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_CALL_ORDER);
    EXPECT_EQ(Add(1, "http://s/", "x"), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_CALL_ORDER);
    EXPECT_EQ(Add(2, "not a url", "x"), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_OTHER);
    // Emptying the slot.
    ASSERT_EQ(HtmSetListName(&block_, 2, ""), 1);
    EXPECT_EQ(Add(2, "http://s/", "x"), 0);
}

TEST_F(UrlListTest, TextExportAndImport) {
    const std::string text = files_.File("in.txt");
    files_.Write("in.txt",
                 "# comment\r\n"
                 "http://s/a/b.html,first,ignored\r\n"
                 "\n"
                 ",no url\n"
                 "no host,x\n"
                 "http://s/a/,folder\n"
                 "http://t/x.htm\n"
                 "http://s/a/b.html,second\n" +
                     std::string("http://") + std::string(1500, 'h') + "/long.html,long");
    const std::string list = files_.File("l.dat");
    // Comments, empty lines and lines without a usable address are passed over and do not make the
    // import fail. The last line has no line feed and counts all the same.
    ASSERT_EQ(HtmListFromText(text.c_str(), list.c_str()), 1);
    const std::string out = files_.File("out.txt");
    ASSERT_EQ(HtmListToText(list.c_str(), out.c_str()), 1);
    // The repeated address keeps its first place and takes the later text; a third field is
    // dropped. The server name of 1500 bytes needs 32 nodes, 31 of 48 bytes and one of 12.
    EXPECT_EQ(FileBytes(out), "http://s/a/b.html,second\nhttp://s/a/,folder\nhttp://t/x.htm,\nhttp://" +
                              std::string(1500, 'h') + "/long.html,long\n");

    // Merging adds the source's URLs to the destination.
    const std::string other = files_.File("m.dat");
    files_.Write("m.txt", "http://u/v.html,v\nhttp://s/a/b.html,merged\n");
    ASSERT_EQ(HtmListFromText(files_.File("m.txt").c_str(), other.c_str()), 1);
    // The source comes first and the destination second. For an address that both have, the
    // source's extra text wins.
    ASSERT_EQ(HtmListMerge(other.c_str(), list.c_str()), 1);
    ASSERT_EQ(HtmListToText(list.c_str(), out.c_str()), 1);
    EXPECT_EQ(FileBytes(out), "http://s/a/b.html,merged\nhttp://s/a/,folder\nhttp://t/x.htm,\nhttp://" +
                              std::string(1500, 'h') + "/long.html,long\nhttp://u/v.html,v\n");
    EXPECT_EQ(HtmListToText(files_.File("none.dat").c_str(), out.c_str()), 1);  // an empty list
    EXPECT_EQ(FileBytes(out), "");
    // A missing list counts as an empty one, but a missing text file is a failure.
    EXPECT_EQ(HtmListFromText(files_.File("none.txt").c_str(), list.c_str()), 0);
}

TEST_F(UrlListTest, AListOfThousandsOfAddressesRoundTrips) {
    // Block lists run to thousands of addresses: 40 servers, 10 folders
    // each, 20 pages a folder, some names longer than a node.
    std::string text;
    // This makes 40 * 10 * 20 = 8000 lines. A server whose number leaves 2 when divided by 3 gets
    // 40 extra letters, so the name with www17 has 56 bytes and takes two nodes.
    for (int server = 0; server < 40; ++server)
        for (int folder = 0; folder < 10; ++folder)
            for (int page = 0; page < 20; ++page)
                text += "http://www" + std::to_string(server) + ".example" + std::string(server % 3 * 20, 'x') +
                        ".jp/section" + std::to_string(folder) + "/article-" + std::to_string(page) +
                        ".html,note " + std::to_string(page) + "\n";
    files_.Write("many.txt", text);
    const std::string list = files_.File("many.dat");
    ASSERT_EQ(HtmListFromText(files_.File("many.txt").c_str(), list.c_str()), 1);
    ASSERT_EQ(HtmListToText(list.c_str(), files_.File("back.txt").c_str()), 1);
    // The text comes back byte for byte because its lines are already grouped by server and
    // folder, the order in which the tree is written out.
    EXPECT_EQ(FileBytes(files_.File("back.txt")), text);
    ASSERT_EQ(HtmSetListName(&block_, 1, list.c_str()), 1);
    EXPECT_EQ(Walk(1).size(), 1000u);  // the walk helper stops at 1000
    UrlList loaded;
    loaded.Load(list);
    ASSERT_FALSE(loaded.Refused());
    UrlParts p = SplitUrl("http://www39.example.jp/section9/article-19.html", nullptr);
    EXPECT_TRUE(loaded.Find(p, 3));
    EXPECT_EQ(loaded.ItemKey(p.extraItem), "note 19");
    p = SplitUrl("http://www17.example" + std::string(40, 'x') + ".jp/section3/other.html", nullptr);
    EXPECT_TRUE(loaded.Find(p, 2));
    EXPECT_FALSE(loaded.Find(p, 3));
}

TEST_F(UrlListTest, AFileThatIsNoListIsNeverWritten) {
    // The 300 extra bytes make the page longer than the 256-byte header, so it is refused for its
    // content and not for being short.
    const std::string keep = "<html>my page, not a list</html>" + std::string(300, 'z');
    files_.Write("page.html", keep);
    const std::string path = files_.File("page.html");
    EXPECT_EQ(HtmSetListName(&block_, 1, path.c_str()), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_IO);
    EXPECT_EQ(Add(1, "http://s/a.html", "x"), 0);
    files_.Write("in.txt", "http://s/a.html,x\n");
    EXPECT_EQ(HtmListFromText(files_.File("in.txt").c_str(), path.c_str()), 0);
    const std::string good = files_.File("good.dat");
    ASSERT_EQ(HtmListFromText(files_.File("in.txt").c_str(), good.c_str()), 1);
    EXPECT_EQ(HtmListMerge(good.c_str(), path.c_str()), 0);
    EXPECT_EQ(HtmListMerge(path.c_str(), good.c_str()), 0);
    EXPECT_EQ(FileBytes(path), keep);
}

TEST_F(UrlListTest, DamagedFilesAreRefusedWithoutReadingOutOfRangeOrGoingRound) {
    const std::string good = Header(1, 4, 0) + NodeBytes(0, 0, 2, "s") + NodeBytes(0, 0, 3, "/a/") +
                             NodeBytes(0, 0, 4, "b.html") + NodeBytes(0, 0, 0, "x");
    {
        UrlList list;
        list.LoadImage(good);
        ASSERT_FALSE(list.Refused());
        EXPECT_EQ(list.Image(), good);
    }
    // Changes one number of the good image. The header fields lie at 4, 8 and 12; a node has next
    // at 0, continues at 4, child at 8 and the key length at 12. So 256 + 3 * 64 + 8 is the child
    // of node 4, the extra text.
    auto patch = [&](size_t offset, uint32_t value) {
        std::string bad = good;
        platform::StoreLe32(bad.data() + offset, value);
        return bad;
    };
    const struct {
        const char* what;
        std::string image;
    } cases[] = {
        {"count beyond the file", patch(8, 5)},
        {"count far beyond", patch(8, 0xFFFFFFFF)},
        {"first item out of range", patch(4, 9)},
        {"free chain out of range", patch(12, 7)},
        {"child out of range", patch(256 + 8, 77)},
        {"sibling goes round", patch(256, 1)},
        {"child names its parent", patch(256 + 64 + 8, 1)},
        {"free chain meets the tree", patch(12, 3)},
        {"piece longer than a node", patch(256 + 12, 49)},
        {"empty piece", patch(256 + 12, 0)},
        {"continuing piece short", patch(256 + 4, 1)},
        {"extra text with a child", patch(256 + 3 * 64 + 8, 1)},
        {"further header blocks", [&] {
             std::string b = good;
             b[1] = 1;
             return b;
         }()},
        {"cut inside the header", good.substr(0, 100)},
        {"wrong tag", [&] {
             std::string b = good;
             b[16] = 'L';
             return b;
         }()},
    };
    for (const auto& c : cases) {
        UrlList list;
        list.LoadImage(c.image);
        EXPECT_TRUE(list.Refused()) << c.what;
        UrlParts p = SplitUrl("http://s/a/b.html", "y");
        // A refused list takes no additions and its walk ends at once, so a caller that does not
        // ask Refused still gets a failure and does not follow damaged links.
        EXPECT_EQ(list.Insert(p, false), kListWriteFailed) << c.what;
        UrlListWalk w;
        std::string url, extra;
        EXPECT_FALSE(list.Next(w, url, extra)) << c.what;
    }
    // A cut after the last counted node is only trailing bytes.
    UrlList list;
    list.LoadImage(good + "trailing");
    EXPECT_FALSE(list.Refused());
}

TEST_F(UrlListTest, BatchWorkAndSessionsKeepApartAndFailedWritesAreFailures) {
    const std::string path = files_.File("held.dat");
    {
        hconv::SharedFileCtl batch;
        // The batch hold lasts as long as this object, so the session can take the same file right
        // after the block ends.
        batch.Open(path.c_str(), hconv::SharedFileCtl::kBatch);
        EXPECT_EQ(HtmSetListName(&block_, 1, path.c_str()), 0);
        EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_LIST_HELD);
    }
    ASSERT_EQ(HtmSetListName(&block_, 1, path.c_str()), 1);
    files_.Write("in.txt", "http://s/a.html,x\n");
    EXPECT_EQ(HtmListFromText(files_.File("in.txt").c_str(), path.c_str()), 0);  // a client holds it

    // The folder goes away: the add cannot be written and says so, and the
    // list does not pretend to hold it.
    const std::string gone = files_.File("sub/list.dat");
    std::filesystem::create_directories(files_.File("sub"));
    ASSERT_EQ(HtmSetListName(&block_, 2, gone.c_str()), 1);
    std::filesystem::remove_all(files_.File("sub"));
    EXPECT_EQ(Add(2, "http://s/a.html", "x"), 0);
    // HTMCONV_E_IO covers a failed write as well as a file that is no list. A list held by batch
    // work and a file that cannot be created have codes of their own.
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_IO);
    EXPECT_TRUE(Walk(2).empty());
    // A list file that cannot be made.
    EXPECT_EQ(HtmSetListName(&block_, 3, files_.File("no/such/list.dat").c_str()), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_OTHER);
}

}  // namespace
}  // namespace kelva::htmconv
