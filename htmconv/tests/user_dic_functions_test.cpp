// User dictionaries through the library: the index check, the word list
// text file both ways (byte for byte, quoted commas, the import's checks),
// the session's dictionaries running again after every dictionary
// function, and the dialogs' hold on the engine.
#include "user_dic_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine_folder.h"
#include "platform/file_io.h"
#include "platform/shared_library.h"
#include "qelconv.h"
#include "qelhtm.h"
#include "testing/test_support.h"
#include "word_attributes.h"

namespace kelva::htmconv {
namespace {

// Runs the library's dictionary functions beside a live conversion session, over a fake engine
// that remembers the arguments of its last start and counts its running sessions. The fixture
// notes the two dictionary lists the session began with, and after a dictionary function the tests
// compare the engine's last start with them. Words go in through Add or Import and come out
// through Export, so the reader and the writer of the word list are held against each other. For
// the dialogs a host object is installed that calls back into the library while a dialog is open;
// it must be taken away again before it goes out of scope.
const std::string kHeader = "#***-------単語一覧-------------------------***\r\n";

// Gives a test its own folder and an open session. The words live in the fake engine and outlast
// one import, so a test that needs a known set resets them itself.
class UserDictionaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeEngineFolder(folder_);
        // An ASSERT inside MakeEngineFolder leaves only that helper, so SetUp has to look for its
        // failure and stop by itself.
        if (HasFatalFailure()) return;
        // The test's own handle on the fake engine. The resets and counters reached through it act
        // on the same state the library works with, which is why both sides must load the one file
        // in folder_.
        ASSERT_TRUE(fake_.Open(folder_.File("libQelAnlz.so"))) << fake_.Error();
        fake_.Function<void (*)()>("fake_reset")();
        fake_.Function<void (*)()>("fake_reset_user_dictionary")();
        const HtmDictSpec lists{nullptr, nullptr, "A.idx", "user.idx"};
        ASSERT_EQ(HtmConvInitDictSp(&block_, nullptr, nullptr, &lists), 1)
            << HtmConvGetError(&block_);
        // Taken straight after the session starts and before any dictionary function runs, so
        // these are the session's own lists and not those of a later restart.
        sessionSystem_ = LastInit(1);
        sessionUser_ = LastInit(2);
    }
    // The hosts are locals of the test body and are gone by now, so the pointer is cleared before
    // anything else. GoogleTest also calls this after a failed SetUp, when block_ may still be all
    // zeros.
    void TearDown() override {
        SetUserDicDialogHost(nullptr);
        HtmConvTerm(&block_);
        OverrideLibraryFolder("");
    }
    // Argument 1 is the system list and 2 the user list of the engine's last start. The text is
    // copied into a string so that a later start cannot change a value already noted.
    std::string LastInit(int which) {
        return fake_.Function<const char* (*)(int)>("fake_last_init")(which);
    }
    int SessionsAlive() { return fake_.Function<int (*)()>("fake_sessions_alive")(); }
    // The session's engine runs again on the session's own lists.
    void ExpectSessionDictionaries() {
        EXPECT_EQ(SessionsAlive(), 1);
        EXPECT_EQ(LastInit(1), sessionSystem_);
        EXPECT_EQ(LastInit(2), sessionUser_);
    }
    // Puts a word in through the engine's own call, past the checks of the text import. No path is
    // given, so the word goes to the dictionary the running engine has open. A failed ASSERT
    // leaves only Add, and the test goes on without the word.
    void Add(const char* surface, const char* reading, const char* pos,
             const WordAttributes* a = nullptr) {
        uint8_t head[256], stored[258], length = 0;
        size_t size = 0;
        if (a) {
            ASSERT_TRUE(BuildWordAttributeRecord(*a, head, length));
            // The builder fills the head form, while the engine call takes the stored form, which
            // is one byte shorter in front. Its size comes from StoredElement; without attributes
            // a null pointer and size 0 are passed.
            size = StoredElement(head, stored);
        }
        ASSERT_EQ(HConvDicProc(HCONV_DIC_ADD, surface, reading, pos, 0, 0, 0, a ? stored : nullptr,
                               int(size)),
                  1)
            << HConvGetError();
    }
    // Returns the exported bytes unchanged, line ends included. A file that cannot be read gives
    // "(none)", which no comparison can mistake for an empty list.
    std::string Export() {
        const std::string path = folder_.File("words.txt");
        EXPECT_EQ(HtmDicToFile(dictionary_.c_str(), path.c_str()), 1);
        std::error_code ec;
        return platform::ReadWholeFile(path, ec).value_or("(none)");
    }
    // Hands back the library's result without checking it, since a refused import (0) is the
    // expected outcome in several cases.
    int Import(const std::string& text) {
        const std::string path = folder_.File("import.txt");
        folder_.Write("import.txt", text);
        return HtmDicFromFile(path.c_str(), dictionary_.c_str());
    }

    // Must stay above dictionary_, whose initializer asks it for a path; members are built in the
    // order they are declared.
    testing::TempFolder folder_{"htmdic"};
    platform::SharedLibrary fake_;
    HtmConvHandle block_{};
    std::string dictionary_ = folder_.File("user.idx");
    std::string sessionSystem_, sessionUser_;
};

TEST_F(UserDictionaryTest, ExportWritesTheHeaderAndOneLinePerWordTheSameEachTime) {
    EXPECT_EQ(Export(), kHeader) << "the header even for an empty dictionary";
    ExpectSessionDictionaries();
    Add("例え", "たとえ", "一般名詞");
    const std::string once = Export();
    // An empty replacement word or reading is written as one space. The line splitter takes a run
    // of commas as one, so a truly empty field would vanish on import and shift the fields after
    // it.
    EXPECT_EQ(once, kHeader + " ,例え,たとえ,一般名詞,0, , ,\r\n");
    EXPECT_EQ(Export(), once) << "the list is emptied before each dump";
    ExpectSessionDictionaries();
}

TEST_F(UserDictionaryTest, WordsComeBackByteForByteThroughTheFile) {
    WordAttributes replace;
    replace.mode = kModeReplace;
    replace.word = "難波津";
    replace.reading = "なにわづ";
    // Keeps the replacement word but drops the reading, which gives the line a filled field
    // followed by a blank one: "4,難波津, ,".
    WordAttributes contrast = replace;
    contrast.mode = kModeContrastOff;
    contrast.reading.clear();
    Add("例え", "たとえ", "一般名詞");
    Add("浪花津", "なにわ・づ", "地名", &replace);
    Add("鈴木", "すずきー", "姓", &contrast);
    Add("鮭,猫\"", "しゃけ", "サ変名詞");  // only words added outside the dialog hold these
    const std::string first = Export();
    EXPECT_NE(first.find(" ,浪花津,なにわ・づ,地名,1,難波津,なにわづ,\r\n"), std::string::npos);
    EXPECT_NE(first.find(" ,鈴木,すずきー,姓,4,難波津, ,\r\n"), std::string::npos);
    EXPECT_NE(first.find(" ,\"鮭,猫\"\"\",しゃけ,サ変名詞,0, , ,\r\n"), std::string::npos);

    // The four words are still in the dictionary, so this import writes over them. An equal second
    // export shows that none was doubled, lost or changed.
    ASSERT_EQ(Import(first), 1);
    EXPECT_EQ(Export(), first);
    ExpectSessionDictionaries();
}

// Runs each text against a dictionary holding one known word. A line starting with a space or A
// adds, D deletes; a refused line makes the result 0 and ends the import, but what earlier lines
// did stays done.
TEST_F(UserDictionaryTest, ImportLinesAreCheckedAndTheFirstFailureStopsTheImport) {
    Add("例え", "たとえ", "一般名詞");
    const std::string kept = kHeader + " ,例え,たとえ,一般名詞,0, , ,\r\n";
    // One byte over the 40 a replacement word may have. The import still succeeds and keeps mode
    // 1, but drops both the word and its reading.
    const std::string longWord(41, '\x82');  // 41 bytes, whatever they hold
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::string after;  // the export afterwards, without its header
    } cases[] = {
        {"comments and empty lines", "# note\r\n\r\n,,A,,猫,,ねこ,,名,,0, , ,\r\n", 1,
         " ,例え,たとえ,一般名詞,0, , ,\r\n ,猫,ねこ,名,0, , ,\r\n"},
        {"an add replaces the word", "A,例え,たとえば,一般名詞,0, , ,\r\n", 1,
         " ,例え,たとえば,一般名詞,0, , ,\r\n"},
        {"a delete", "D,例え,たとえ,一般名詞,0, , ,\r\n", 1, ""},
        {"a delete of a missing word", "D,犬,いぬ,一般名詞,0, , ,\r\n", 0,
         " ,例え,たとえ,一般名詞,0, , ,\r\n"},
        {"mode digit 7", " ,例え,たとえ,一般名詞,7,譬え,たとえ,\r\n", 1,
         " ,例え,たとえ,一般名詞,255,譬え,たとえ,\r\n"},
        {"a replacement word of 41 bytes", " ,例え,たとえ,一般名詞,1," + longWord + ",たとえ,\r\n",
         1, " ,例え,たとえ,一般名詞,1, , ,\r\n"},
        {"a katakana reading", " ,例え,タトエ,一般名詞,0, , ,\r\n", 0,
         " ,例え,たとえ,一般名詞,0, , ,\r\n"},
        {"a reading with full-width digits", " ,例え,１２,一般名詞,0, , ,\r\n", 0,
         " ,例え,たとえ,一般名詞,0, , ,\r\n"},
        {"an ASCII replacement reading", " ,例え,たとえ,一般名詞,1,譬え,tatoe,\r\n", 0,
         " ,例え,たとえ,一般名詞,0, , ,\r\n"},
        {"a line of four fields", " ,例え,たとえ,一般名詞\r\n", 0,
         " ,例え,たとえ,一般名詞,0, , ,\r\n"},
        {"lines before a failure stay", " ,猫,ねこ,名,0, , ,\r\n ,犬,イヌ,名,0, , ,\r\n", 0,
         " ,例え,たとえ,一般名詞,0, , ,\r\n ,猫,ねこ,名,0, , ,\r\n"},
    };
    for (const Case& c : cases) {
        // Without this the words of the case before would still be there and show up in this
        // case's export.
        fake_.Function<void (*)()>("fake_reset_user_dictionary")();
        Add("例え", "たとえ", "一般名詞");
        EXPECT_EQ(Import(c.text), c.result) << c.what;
        EXPECT_EQ(Export(), kHeader + c.after) << c.what;
        ExpectSessionDictionaries();
    }
    // A mode of 255 is read back by its first digit.
    fake_.Function<void (*)()>("fake_reset_user_dictionary")();
    // From "255" only the 2 is taken, so the word is stored with mode 2 and exported with it.
    ASSERT_EQ(Import(" ,例え,たとえ,一般名詞,255,譬え,たとえ,\r\n"), 1);
    EXPECT_EQ(Export(), kHeader + " ,例え,たとえ,一般名詞,2,譬え,たとえ,\r\n");
    EXPECT_EQ(Import(kept), 1);
    EXPECT_EQ(HtmDicFromFile(folder_.File("missing.txt").c_str(), dictionary_.c_str()), 0);
}

// A run of commas counts as one separator, and a comma at the end opens no further field:
// ",,a,,,b" gives a and b. Inside quotes a comma is text and a doubled quote stands for one; a
// quote left open takes the rest of the line.
TEST_F(UserDictionaryTest, LinesSplitAtCommasWithQuotedFieldsKeptWhole) {
    const struct {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {" ,a,b,", {" ", "a", "b"}},
        {",,a,,,b", {"a", "b"}},
        {" ,\"x,y\",\"say \"\"hi\"\"\",z,", {" ", "x,y", "say \"hi\"", "z"}},
        {" ,\"open,", {" ", "open,"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitWordListLine(c.line), c.fields) << c.line;
}

TEST_F(UserDictionaryTest, AUserDictionaryIsKnownByTheTagInItsIndexHeader) {
    std::string header(336, '\0');
    // The 29 bytes fill 298 to 326: a four-character lead, the 24-character tag from 302, and a
    // line feed.
    std::memcpy(&header[298], "@(#)7D0-7573657264696374-7D1\n", 29);
    std::string other = header;
    // Alters the first character after the lead, so this header differs from the good one in a
    // single byte.
    other[302] = '8';
    folder_.Write("user.idx", header);
    folder_.Write("other.idx", other);
    // The tag is still complete here, as it ends well before byte 335; the file is refused because
    // the header is one byte short.
    folder_.Write("short.idx", header.substr(0, 335));
    EXPECT_TRUE(IsUserDictionaryIndex(folder_.File("user.idx")));
    EXPECT_TRUE(IsUserDictionaryIndex(folder_.File("missing.idx"))) << "made when first used";
    EXPECT_FALSE(IsUserDictionaryIndex(folder_.File("other.idx")));
    EXPECT_FALSE(IsUserDictionaryIndex(folder_.File("short.idx")));
}

// Records what the dialogs saw of the engine and of the library.
class RecordingHost : public UserDicDialogHost {
  public:
    // The given function runs inside the dialog call, at the moment a real dialog would be
    // handling its own events.
    explicit RecordingHost(std::function<void()> during) : during_(std::move(during)) {}
    bool RunList(const std::string& path, int mode) override {
        calls.push_back("list " + path + " " + std::to_string(mode));
        during_();
        return true;
    }
    bool RunWord(const std::string& path, bool simple, const WordDialogValues& setup) override {
        calls.push_back("word " + path + (simple ? " simple " : " full ") + setup.surface + " " +
                        std::to_string(setup.mode));
        during_();
        return true;
    }
    std::vector<std::string> calls;

  private:
    std::function<void()> during_;
};

// A display that cannot be opened.
class NoWindows : public UserDicDialogHost {
  public:
    bool RunList(const std::string&, int) override { return false; }
    bool RunWord(const std::string&, bool, const WordDialogValues&) override { return false; }
};

TEST_F(UserDictionaryTest, TheDialogsHoldTheEngineAndGiveTheSessionItsDictionariesBack) {
    // Starting at -1 keeps a callback that never ran apart from one that saw 0.
    int alive = -1, converted = -1, error = -1, again = -1, nested = -1;
    std::string user;
    // Captures the locals by reference, so it reports what the latest dialog saw. The error is
    // read after each refused call, before the next can replace it.
    RecordingHost host([&] {
        alive = SessionsAlive();
        user = LastInit(2);
        const char page[] = "<p>猫</p>";
        HtmMemInput in{page, unsigned(sizeof page - 1), 0, 4, 3, 0};
        HtmMemOutput out{};
        converted = HtmConvMemory(&block_, &in, nullptr, nullptr, &out);
        error = HtmConvGetError(&block_);
        nested = HtmDicManage(&block_, dictionary_.c_str());
        again = HtmConvGetError(&block_);
    });
    NoWindows none;
    // The failing host comes first: even when no window opens, the engine must be back on the
    // session's lists.
    SetUserDicDialogHost(&none);
    EXPECT_EQ(HtmDicManage(&block_, dictionary_.c_str()), 0) << "no window to show";
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_OTHER);
    ExpectSessionDictionaries();
    SetUserDicDialogHost(&host);

    ASSERT_EQ(HtmDicManage(&block_, dictionary_.c_str()), 1);
    EXPECT_EQ(alive, 0) << "the list works on the stopped engine";
    EXPECT_EQ(converted, 0) << "a conversion from the dialog's loop is refused";
    EXPECT_EQ(error, HTMCONV_E_DICT_WORK);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(again, HTMCONV_E_DICT_WORK);
    ExpectSessionDictionaries();

    ASSERT_EQ(HtmDicWordAddEx(&block_, dictionary_.c_str(), "鮭猫"), 1);
    EXPECT_EQ(alive, 1) << "the word dialog runs on the user dictionary";
    EXPECT_EQ(user, dictionary_);
    EXPECT_EQ(converted, 0);
    ExpectSessionDictionaries();
    ASSERT_EQ(HtmDicManageEx(&block_, dictionary_.c_str()), 1);
    ASSERT_EQ(HtmDicWordAdd(&block_, dictionary_.c_str(), nullptr), 1);
    // The plain list call passes 0 and the Ex call 1; for words, Ex asks for the simple dialog. A
    // null word arrives as an empty surface, hence the two spaces before the last 3.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{
                  "list " + dictionary_ + " 0", "word " + dictionary_ + " simple 鮭猫 3",
                  "list " + dictionary_ + " 1", "word " + dictionary_ + " full  3"}));
    // Afterwards conversions run again.
    const char page[] = "<p>猫</p>";
    HtmMemInput in{page, unsigned(sizeof page - 1), 0, 4, 3, 0};
    HtmMemOutput out{};
    EXPECT_EQ(HtmConvMemory(&block_, &in, nullptr, nullptr, &out), 1) << HtmConvGetError(&block_);

    // A file of another kind opens no window.
    std::string other(336, '\0');
    folder_.Write("other.idx", other);
    host.calls.clear();
    EXPECT_EQ(HtmDicManage(&block_, folder_.File("other.idx").c_str()), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_DIALOG);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(UserDictionaryTest, ABlockWithoutSessionIsACallOrderFault) {
    // A zeroed block has no session, yet the error code can still be read back from it.
    HtmConvHandle none{};
    EXPECT_EQ(HtmDicManage(&none, dictionary_.c_str()), 0);
    EXPECT_EQ(HtmConvGetError(&none), HTMCONV_E_CALL_ORDER);
    EXPECT_EQ(HtmDicWordAdd(&none, dictionary_.c_str(), "猫"), 0);
    EXPECT_EQ(HtmConvGetError(&none), HTMCONV_E_CALL_ORDER);
}

}  // namespace
}  // namespace kelva::htmconv
