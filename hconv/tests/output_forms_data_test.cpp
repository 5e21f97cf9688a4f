// The engine's three text forms of everyday sentences with the dictionaries
// the build generates (golden file), and roman letters of everyday words.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine_outputs.h"
#include "platform/cp932.h"
#include "qelconv.h"

namespace {

using kelva::bench::EngineOutput;

// Each test runs between its own HConvInit and HConvTerm. Rows() splits a golden file into fields,
// Form() or RomanOfWord() converts the first field, and the result is compared in UTF-8 with the
// last one. The roman options are set once the dictionaries are loaded; a failed assertion in
// SetUp skips the test body, but TearDown still runs.
class OutputForms : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(HConvInit(KELVA_DIST), 1) << HConvGetError();
        ASSERT_EQ(HConvPhraseRomeEnv(kelva::bench::kRomanOptions), 1);
    }
    void TearDown() override { HConvTerm(); }
};

// A file that cannot be opened gives no rows, which is why the callers check a minimum count.
// Neighbouring tabs give an empty field, so "a<TAB><TAB>b" becomes "a", "" and "b". A kept line
// has at least one field, so row[0] can be printed even when the field count is wrong.
std::vector<std::vector<std::string>> Rows(const char* path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        size_t at = 0;
        for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(line.substr(at, tab - at));
        fields.push_back(line.substr(at));
        rows.push_back(fields);
    }
    return rows;
}

// A failed conversion comes back as text, "failed " and the error number, so it shows as a
// mismatch for that sentence and the loop goes on.
std::string Form(const std::string& utf8, EngineOutput form, int grade) {
    std::string out;
    if (!kelva::bench::ConvertPiece(kelva::platform::FromUtf8(utf8), form, grade, out))
        return "failed " + std::to_string(HConvGetError());
    return kelva::platform::ToUtf8(out);
}

// Lines "sentence<TAB>form<TAB>grade<TAB>output".
TEST_F(OutputForms, EverydaySentences) {
    const auto rows = Rows(KELVA_HCONV_FORMS);
    ASSERT_GE(rows.size(), 100u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u) << row[0];
        // Any form name other than "hiragana" and "ruby" selects roman letters.
        const EngineOutput form = row[1] == "hiragana" ? EngineOutput::kHiragana
                                  : row[1] == "ruby"   ? EngineOutput::kRuby
                                                       : EngineOutput::kRoman;
        EXPECT_EQ(Form(row[0], form, std::stoi(row[2])), row[3]) << row[0] << " " << row[1];
    }
}

// Lines "word<TAB>roman letters": the word's reading spelled as one kana
// text (second spelling, "m" before b, m and p).
TEST_F(OutputForms, RomanLettersOfWords) {
    const auto rows = Rows(KELVA_HCONV_ROMAN_WORDS);
    ASSERT_GE(rows.size(), 200u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2u) << row[0];
        EXPECT_EQ(
            kelva::platform::ToUtf8(kelva::bench::RomanOfWord(kelva::platform::FromUtf8(row[0]))),
            row[1])
            << row[0];
    }
}

}  // namespace
