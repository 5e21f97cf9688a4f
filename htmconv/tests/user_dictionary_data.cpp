// User words through the staged library on the generated dictionaries:
// a word list imported into a new user dictionary is read by the
// session's very next conversion, and exported again byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/file_io.h"
#include "platform/shared_library.h"
#include "qelhtm.h"
#include "testing/test_support.h"

namespace kelva::htmconv {
namespace {

const std::string kDistFolder = KELVA_DIST;

class UserDictionaryDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Open(kDistFolder + "/libQelHTM.so")) << library_.Error();
        init_ = library_.Function<decltype(&HtmConvInitDictSp)>("HtmConvInitDictSp");
        term_ = library_.Function<decltype(&HtmConvTerm)>("HtmConvTerm");
        error_ = library_.Function<decltype(&HtmConvGetError)>("HtmConvGetError");
        memory_ = library_.Function<decltype(&HtmConvMemory)>("HtmConvMemory");
        toFile_ = library_.Function<decltype(&HtmDicToFile)>("HtmDicToFile");
        fromFile_ = library_.Function<decltype(&HtmDicFromFile)>("HtmDicFromFile");
        ASSERT_TRUE(init_ && term_ && error_ && memory_ && toFile_ && fromFile_);
        const HtmDictSpec lists{nullptr, nullptr, nullptr, user_.c_str()};
        ASSERT_EQ(init_(&block_, folder_.Path().c_str(), folder_.Path().c_str(), &lists), 1)
            << error_(&block_);
    }
    void TearDown() override { term_(&block_); }

    // The page in hiragana only, every kanji read.
    std::string Hiragana(const std::string& text) {
        const std::string page = "<html><body><p>" + text + "</p></body></html>";
        HtmMemInput in{page.data(), unsigned(page.size()), 0, HTMCONV_FORM_HIRAGANA, 3, 0};
        HtmMemOutput out{};
        if (memory_(&block_, &in, nullptr, nullptr, &out) != 1)
            return "failed " + std::to_string(error_(&block_));
        return std::string(out.buffer, out.length);
    }

    testing::PrivateRuntimeFolder rt_;
    testing::TempFolder folder_{"htmdic-data"};
    std::string user_ = folder_.File("CvUserQelDic.idx");
    platform::SharedLibrary library_;
    decltype(&HtmConvInitDictSp) init_ = nullptr;
    decltype(&HtmConvTerm) term_ = nullptr;
    decltype(&HtmConvGetError) error_ = nullptr;
    decltype(&HtmConvMemory) memory_ = nullptr;
    decltype(&HtmDicToFile) toFile_ = nullptr;
    decltype(&HtmDicFromFile) fromFile_ = nullptr;
    HtmConvHandle block_{};
};

TEST_F(UserDictionaryDataTest, ImportedWordsAreReadAtOnceAndExportByteForByte) {
    // In the dictionary's own order (by the surface's bytes), as a dump
    // gives the words back.
    const std::string list =
        "#***-------単語一覧-------------------------***\r\n"
        " ,鮭田,しゃけた,姓,0, , ,\r\n"
        " ,鮭猫,しゃけにゃん,一般名詞,0, , ,\r\n"
        " ,寿限無,じゅげむ・じゅげむ,サ変名詞,3,長名,ちょうめい,\r\n"
        " ,浪花津,なにわづ,地名,2,難波津,なにわづ,\r\n";
    EXPECT_EQ(Hiragana("鮭猫が寝る。").find("しゃけにゃん"), std::string::npos);
    folder_.Write("words.txt", list);
    ASSERT_EQ(fromFile_(folder_.File("words.txt").c_str(), user_.c_str()), 1);

    // The session's next conversion reads the new words, with the system
    // dictionary's words around them.
    const std::string page = Hiragana("鮭猫が寝る。鮭田さんは寿限無を学ぶ。");
    EXPECT_NE(page.find("しゃけにゃんがねる。"), std::string::npos) << page;
    EXPECT_NE(page.find("しゃけたさんはじゅげむ・じゅげむをまなぶ。"), std::string::npos) << page;

    // The dictionary is a user dictionary by its index header.
    std::error_code ec;
    const std::string index = platform::ReadWholeFile(user_, ec).value_or("");
    ASSERT_GE(index.size(), 336u);
    EXPECT_EQ(index.substr(302, 24), "7D0-7573657264696374-7D1");

    ASSERT_EQ(toFile_(user_.c_str(), folder_.File("out.txt").c_str()), 1);
    EXPECT_EQ(platform::ReadWholeFile(folder_.File("out.txt"), ec).value_or(""), list);

    // A delete line takes the word out for the next conversion.
    folder_.Write("delete.txt", "D,鮭猫,しゃけにゃん,一般名詞,0, , ,\r\n");
    ASSERT_EQ(fromFile_(folder_.File("delete.txt").c_str(), user_.c_str()), 1);
    EXPECT_EQ(Hiragana("鮭猫が寝る。").find("しゃけにゃん"), std::string::npos);
}

}  // namespace
}  // namespace kelva::htmconv
