// Shared set-up of the tests that go through the exports: a private
// runtime folder for the named lock and mapping, and a fixture dictionary
// written to a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixture_dictionary.h"
#include "qd7mlg6.h"

namespace kelva::lgproc::testing {

// Sets KELVA_RUNTIME_DIR to a fresh folder once per process, before any
// lock or mapping is made.
void UsePrivateRuntimeFolder();

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return path_; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    std::filesystem::path path_;
};

// An initialised context over the standard fixture dictionary.
class ContextTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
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
