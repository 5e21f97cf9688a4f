// Shared set-up of the tests that go through the exports: a fixture
// dictionary written to a temporary folder. The test main gives each
// process a private runtime folder for the named lock and mapping.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "qd7mlg6.h"
#include "testing/test_support.h"
#include "word_list_dictionary.h"

namespace kelva::lgproc::testing {

using kelva::testing::TempFolder;

// An initialised context over the standard fixture dictionary.
class ContextTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The system dictionary of the test; the standard one with two phrases.
    virtual wordlist::Dictionary MakeDictionary();
    // Analyses the whole text; returns the result code and stores the string.
    int Analyze(const char* text, unsigned short unitMode = LNG_UNIT_WHOLE);
    static LNG_INITPARAM Param(const std::string& systemPath);

    TempFolder folder_;
    std::string dictionaryPath_;
    AnalysisContext* context_ = nullptr;
    std::string result_;
    const char* rest_ = nullptr;  // where the text pointer stopped
};

}  // namespace kelva::lgproc::testing
