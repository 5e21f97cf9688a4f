// User words with the analyser and the dictionaries the build generates:
// words added, looked up, dumped, reloaded and deleted come back byte for
// byte, conversions read them, and a second process reloads once after
// another one changed the dictionary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "engine.h"
#include "qelconv.h"
#include "testing/test_support.h"
#include "user_word_data.h"

namespace kelva::hconv {
namespace {

using Bytes = std::vector<uint8_t>;
using Entries = std::map<std::string, Bytes>;  // word → codes and data

// HConvDumpDict hands its callback no user pointer, so NoteEntry leaves its findings here and Dump
// returns a copy. As a map it ignores the order of the dump, and a word reported twice would keep
// only its last data.
Entries gDumped;

int NoteEntry(const char* word, unsigned char lc, unsigned char rc, unsigned char sc, int, int,
              const unsigned char* data) {
    // The first two bytes are a little-endian length word whose top bit marks the long form, so
    // the mask leaves the count of bytes that follow. With 06 00 it is 6, and the insert below
    // copies 8 bytes, length word included, after the three codes.
    const size_t n = (data[0] | data[1] << 8) & 0x7FFF;
    Bytes codesAndData{lc, rc, sc};
    codesAndData.insert(codesAndData.end(), data, data + 2 + n);
    gDumped[word] = codesAndData;
    return 0;
}

Entries Dump(const std::string& path) {
    gDumped.clear();
    EXPECT_EQ(HConvDumpDict(path.c_str(), NoteEntry), 1) << HConvGetError();
    return gDumped;
}

// The first word of a conversion of text as "surface/first reading".
std::string FirstWord(const std::string& text) {
    std::string buffer = text;
    buffer.push_back('\0');
    HConvPhrase* r = nullptr;
    if (HConvConvert(buffer.data(), 0, 0, &r) != 1 || !r) return "failed";
    return std::string(r->surface) + "/" + (r->readingCount ? r->readings[0] : "");
}

class RealUserDictionary : public ::testing::Test {
  protected:
    // Starts an engine only to create the user dictionary and ends it again, so that each test
    // chooses its own moment to start; the process test has to fork first.
    void SetUp() override {
        ASSERT_EQ(HConvInit(KELVA_DIST), 1) << HConvGetError();
        ASSERT_EQ(HConvCreateDict(user_.c_str()), 1) << HConvGetError();
        HConvTerm();
    }
    // A test stopped by a failed ASSERT may leave starts open, and starts are counted, so this
    // ends them until the count is 0.
    void TearDown() override {
        while (Engine::Instance().ReferenceCount() > 0) HConvTerm();
    }
    void StartShared() {
        ASSERT_EQ(HConvInitDictSp(KELVA_DIST, nullptr, user_.c_str()), 1) << HConvGetError();
    }

    testing::PrivateRuntimeFolder rt_;
    testing::TempFolder folder_{"hconv-user"};
    std::string user_ = folder_.File("user.idx");
};

TEST_F(RealUserDictionary, WordsRoundTripThroughTheDictionaryByteForByte) {
    StartShared();
    std::string longReading;
    // The reading alone does not force the long form: 120 kana, 3 item bytes and the kind byte
    // make 124, under the short form's 127. The seven attribute bytes of record bring it to 131.
    for (int i = 0; i < 30; ++i) longReading += "じゅげむ";  // 120 kana: the long form
    const uint8_t record[] = {0x6E, 0x00, 0x04, 0x02, 0x01, 0x04, 0x00};
    struct {
        const char* word;
        const char* reading;
        const char* name;
        const uint8_t* attributes;
        int attributeLength;
        uint8_t category;
        uint8_t codes[3];
    } words[] = {
        {"鮭猫", "しゃけにゃん", "一般名詞", nullptr, 0, 1, {1, 1, 0x51}},
        {"浪花津", "なにわづ", "地名", record, int(sizeof record), 2, {7, 0x0C, 0x5C}},
        {"寿限無", longReading.c_str(), "サ変名詞", record, int(sizeof record), 0x44, {1, 3, 0x53}},
    };
    Entries expected;
    for (const auto& w : words) {
        ASSERT_EQ(HConvDicProc(HCONV_DIC_ADD, w.word, w.reading, w.name, 0, 0, 0, w.attributes,
                               w.attributeLength),
                  1)
            << w.word << " " << HConvGetError();
        EXPECT_EQ(HConvDicProc(HCONV_DIC_LOOKUP, w.word, "", w.name, 0, 0, 0, nullptr, 0), 1);
        Bytes data;
        // The expected bytes come from BuildReadingAppData itself, so the dump checks that they
        // are stored unchanged, not the format. The codes go in front to match what NoteEntry
        // collects.
        ASSERT_TRUE(BuildReadingAppData(w.reading, w.category, w.attributes,
                                        size_t(w.attributeLength), data));
        data.insert(data.begin(), w.codes, w.codes + 3);
        expected[w.word] = data;
    }
    // Index 4 is the high byte of the length word, after three codes and the low byte; its 0x80 is
    // the flag 0x8000.
    EXPECT_TRUE(expected["寿限無"][4] & 0x80) << "stored in the long form";
    EXPECT_EQ(Dump(user_), expected);
    EXPECT_EQ(FirstWord("鮭猫が寝る。"), "鮭猫が/しゃけにゃんが");
    EXPECT_EQ(FirstWord("浪花津に行く。"), "浪花津/なにわづ");
    EXPECT_EQ(FirstWord("寿限無を読む。"), "寿限無/" + longReading);

    ASSERT_EQ(HConvDicReload(user_.c_str()), 1);
    EXPECT_EQ(Dump(user_), expected);
    ASSERT_EQ(HConvDicProc(HCONV_DIC_DELETE, "鮭猫", "", "一般名詞", 0, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(HConvDicProc(HCONV_DIC_LOOKUP, "鮭猫", "", "一般名詞", 0, 0, 0, nullptr, 0), 0);
    EXPECT_NE(FirstWord("鮭猫が寝る。"), "鮭猫が/しゃけにゃんが")
        << "the word's reading went with it";
    expected.erase("鮭猫");
    EXPECT_EQ(Dump(user_), expected);

    // A new engine reads the same file back.
    HConvTerm();
    StartShared();
    EXPECT_EQ(Dump(user_), expected);
    EXPECT_EQ(FirstWord("浪花津に行く。"), "浪花津/なにわづ");
}

// Forks before any engine starts and talks through pipes.
using RealUserDictionaryProcessTest = RealUserDictionary;

// The letters keep the two processes in step: r when the child has started, g to let it add the
// word, a when the word is stored. The child's return value names the step that failed, and
// receive gives 0 at the end of a pipe, which matches no letter.
TEST_F(RealUserDictionaryProcessTest, AWordAddedByOneProcessIsReadByTheOthersNextConversion) {
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    auto send = [](int fd, char c) { return write(fd, &c, 1) == 1; };
    auto receive = [](int fd) {
        char c = 0;
        return read(fd, &c, 1) == 1 ? c : 0;
    };
    const pid_t child = testing::ForkChild(
        [&] {
            if (HConvInitDictSp(KELVA_DIST, nullptr, user_.c_str()) != 1) return 2;
            send(toParent[1], 'r');
            if (receive(toChild[0]) != 'g') return 3;
            if (HConvDicProc(HCONV_DIC_ADD, "鮭猫", "しゃけにゃん", "一般名詞", 0, 0, 0, nullptr,
                             0) != 1)
                return 4;
            if (FirstWord("鮭猫が寝る。") != "鮭猫が/しゃけにゃんが") return 5;
            if (Engine::Instance().ReloadCount() != 0) return 6;  // its own change
            send(toParent[1], 'a');
            HConvTerm();
            return 0;
        },
        60);
    ASSERT_GT(child, 0);
    close(toParent[1]);  // a child that ends early ends the parent's reads
    close(toChild[0]);
    StartShared();
    ASSERT_EQ(receive(toParent[0]), 'r');
    // The parent has to convert once before the word exists: that pins its reload count at 0, so
    // the 1 below can only come from the child's change.
    EXPECT_NE(FirstWord("鮭猫が寝る。"), "鮭猫が/しゃけにゃんが");
    EXPECT_EQ(Engine::Instance().ReloadCount(), 0u);
    send(toChild[1], 'g');
    ASSERT_EQ(receive(toParent[0]), 'a');
    EXPECT_EQ(FirstWord("鮭猫が寝る。"), "鮭猫が/しゃけにゃんが");
    EXPECT_EQ(Engine::Instance().ReloadCount(), 1u);
    EXPECT_EQ(FirstWord("鮭猫を見る。"), "鮭猫を/しゃけにゃんを");
    EXPECT_EQ(Engine::Instance().ReloadCount(), 1u) << "exactly one reload";
    EXPECT_EQ(testing::ChildExitStatus(child), 0);
    close(toChild[1]);
    close(toParent[0]);
}

}  // namespace
}  // namespace kelva::hconv
