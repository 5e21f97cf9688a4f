// The summariser's rules: terms, character counts, full-width to
// half-width, the pieces chosen within the size bounds and their dump, and
// the keywords, through the exports as the conversion library calls them.
#include "summariser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plxdgst1.h"

namespace kelva::summariser {
namespace {

// The literals must reach the program as CP932 bytes, since Terms and CountCharacters step by
// CP932 lead bytes. Hiragana and punctuation end a run, which is why the particles between the
// words are missing from the expected terms.
TEST(SummariserTest, TermsAreRunsOfKanjiAndKatakanaOfTwoCharactersOrMore) {
    const std::string text = "運動会は雨天のため延期します。ニュースと天気、学校の山田太郎。";
    EXPECT_EQ(Terms(text.data(), text.size()),
              (std::vector<std::string>{"運動会", "雨天", "延期", "ニュース", "天気", "学校",
                                        "山田太郎"}));
    // 15 characters up to and including the first full stop, 16 after it.
    EXPECT_EQ(CountCharacters(text.data(), text.size()), 31);
    const std::string ascii = "ab漢";
    EXPECT_EQ(CountCharacters(ascii.data(), ascii.size()), 3);
    EXPECT_EQ(ZenToHan("ＡＢｃ　１２３。"), "ABc 123。");
}

// A document of sentences of ten characters each, as the conversion
// library feeds it.
class DigestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env_ = tevo_sum_kit_cenv_initialize();
        dg_ = tevo_sum_kit_dg_initialize_with_vantor_profile(env_, "p", "d", 0, "a");
        doc_ = tevo_sum_kit_doc_create(env_);
        ASSERT_TRUE(env_ && dg_ && doc_);
    }
    // The environment goes last because the document and the generator point to it.
    void TearDown() override {
        tevo_sum_kit_doc_destroy(doc_);
        tevo_sum_kit_dg_terminate(dg_);
        tevo_sum_kit_cenv_terminate(env_);
    }
    // The document keeps pointers into kept_, so the strings are stored in the fixture before they
    // are appended. Call this once per test, as a second assignment would replace text the
    // document still refers to.
    void Append(const std::vector<std::string>& sentences) {
        kept_ = sentences;
        chars_ = 0;
        for (const std::string& s : kept_) {
            chars_ += tevo_sum_kit_cenv_count_characters(env_, s.data(), int(s.size()));
            ASSERT_EQ(tevo_sum_kit_doc_append_sentence(doc_, 0, s.data(), int(s.size()), nullptr),
                      1);
        }
    }
    // Runs the whole path from sizes to dump, with the maximum at rate percent of all characters
    // and the minimum at 5 percent, both rounded down: 33 characters at a rate of 99 give 32 and
    // 1.
    std::string Digest(int rate) {
        tevo_sum_kit_dg_set_maximum_digest_size(dg_, rate * chars_ / 100);
        tevo_sum_kit_dg_set_minimum_digest_size(dg_, chars_ * 5 / 100);
        EXPECT_GE(tevo_sum_kit_dg_analyze_document(dg_, doc_), 0);
        void* pieces = tevo_sum_kit_dg_extract_docpiece(dg_, doc_);
        EXPECT_NE(pieces, nullptr);
        tevo_sum_kit_dpl_set_zen2han_mode(pieces, 1);
        tevo_sum_kit_dpl_set_boundary_marker(pieces, "\n\n", 2);
        // Adds up an upper bound in bytes. The 8 per piece more than covers the two-byte marker,
        // and half-width conversion can only shorten a piece.
        int size = 0;
        for (tevo_sum_kit_dpl_rewind(pieces); !tevo_sum_kit_dpl_check_eod(pieces);
             tevo_sum_kit_dpl_next(pieces))
            size += tevo_sum_kit_dpl_get_current_stringp(pieces, nullptr) + 8;
        std::string out(size_t(size) + 1, '\0');
        const int n = tevo_sum_kit_dpl_dump_string(pieces, out.data(), size + 1);
        EXPECT_GT(n, 0);
        EXPECT_EQ(tevo_sum_kit_dpl_dump_string(pieces, out.data(), 1), -1) << "too small";
        tevo_sum_kit_dpl_destroy(pieces);
        // The buffer was sized by that upper bound, so it is cut to the bytes really written.
        out.resize(size_t(n > 0 ? n : 0));
        return out;
    }

    void* env_ = nullptr;
    void* dg_ = nullptr;
    void* doc_ = nullptr;
    std::vector<std::string> kept_;
    int chars_ = 0;
};

// Of the 100 sentences, the 15 whose index is a multiple of 7 are about school and 85 about the
// weather. A weather sentence has two terms found 85 times each and scores 170 / 30; a school
// sentence has three found 15 times each and scores 45 / 30. The 50 pieces at the highest rate are
// thus all weather.
TEST_F(DigestTest, PiecesFitTheMaximumAndComeInDocumentOrder) {
    std::vector<std::string> sentences;
    for (int i = 0; i < 100; ++i)
        sentences.push_back(i % 7 ? "今日は良い天気です。" : "学校の運動会は明日。");
    Append(sentences);
    ASSERT_EQ(chars_, 1000);
    for (int rate : {10, 30, 50}) {
        const std::string digest = Digest(rate);
        size_t pieces = 1, at = 0;
        while ((at = digest.find("\n\n", at)) != std::string::npos) ++pieces, at += 2;
        // Each piece is 10 characters, so 10 percent of 1,000 is 100 characters or 10 pieces, and
        // the count equals the rate. Counting starts at 1 because markers stand only between
        // pieces.
        EXPECT_EQ(pieces, size_t(rate * 10 / 10)) << rate << "% of 1,000 characters";
    }
    // The sentences with the most frequent terms come first: 運動会 is rarer
    // than 天気, so at 10 % the digest is made of the weather sentences.
    EXPECT_EQ(Digest(10).find("運動会"), std::string::npos);
}

TEST_F(DigestTest, KeywordsComeMostFrequentFirstAndFullWidthLettersBecomeHalfWidth) {
    // Each sentence holds the term found three times and one found once, a sum of 4. The first has
    // 13 characters and scores 4 / 33, the others have 10 and score 4 / 30, so it comes last;
    // after their 20 characters its 13 would pass the maximum of 32.
    Append({"ＡＢＣ放送のニュースです。", "ニュースの時間です。", "天気予報とニュース。"});
    // Every sentence as a piece, dumped with its marker.
    void* all = tevo_sum_kit_doc_dump_docpiece(doc_);
    tevo_sum_kit_dpl_set_zen2han_mode(all, 1);
    tevo_sum_kit_dpl_set_boundary_marker(all, "\n\n", 2);
    char buffer[200];
    const int n = tevo_sum_kit_dpl_dump_string(all, buffer, int(sizeof buffer));
    tevo_sum_kit_dpl_destroy(all);
    EXPECT_EQ(std::string(buffer, size_t(n > 0 ? n : 0)),
              "ABC放送のニュースです。\n\nニュースの時間です。\n\n天気予報とニュース。");
    // 33 characters at 99 %: the two sentences with the most frequent terms.
    EXPECT_EQ(Digest(99), "ニュースの時間です。\n\n天気予報とニュース。");
    // Reads the terms left in the generator by the analysis inside Digest.
    void* kw = tevo_sum_kit_dg_extract_keyword(dg_, 2, 1);
    std::vector<std::string> words;
    for (tevo_sum_kit_kwl_rewind(kw); !tevo_sum_kit_kwl_check_eod(kw); tevo_sum_kit_kwl_next(kw)) {
        const char* w = nullptr;
        ASSERT_EQ(tevo_sum_kit_kwl_get_current_stringp(kw, &w), 0);
        words.push_back(w);
    }
    tevo_sum_kit_kwl_destroy(kw);
    // The last three terms occur once each and so stand in order of first appearance.
    EXPECT_EQ(words, (std::vector<std::string>{"ニュース", "放送", "時間", "天気予報"}));
    EXPECT_EQ(tevo_sum_kit_dg_get_keyword_from_string(dg_, "ひらがなだけ", -1), nullptr);
}

TEST_F(DigestTest, CallsOutOfOrderAreErrorsOfTheirCategory) {
    EXPECT_EQ(tevo_sum_kit_dg_analyze_document(dg_, doc_), -1) << "no sentences";
    EXPECT_EQ(tevo_sum_kit_cenv_tell_last_error(env_, nullptr, nullptr), 512);
    // The failed analysis left no analysed document, so extraction is refused as well.
    EXPECT_EQ(tevo_sum_kit_dg_extract_docpiece(dg_, doc_), nullptr);
    EXPECT_EQ(tevo_sum_kit_doc_append_sentence(doc_, 0, nullptr, 3, nullptr), 0);
    EXPECT_EQ(tevo_sum_kit_cenv_tell_last_error(env_, nullptr, nullptr), 256);
    EXPECT_EQ(tevo_sum_kit_doc_set_allocation_mode(doc_, 1), -1);
}

}  // namespace
}  // namespace kelva::summariser
