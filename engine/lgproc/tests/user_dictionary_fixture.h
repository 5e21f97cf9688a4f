// Contexts over the fixture dictionary with user dictionaries, and the
// calls the user-dictionary tests make through the exports.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis_context.h"
#include "qd7mlg6.h"
#include "testing/test_support.h"
#include "user_registry.h"
#include "word_list_dictionary.h"

namespace kelva::lgproc::testing {

inline const std::string kEmptyUserDictionary = "[LinguisticDictionary]\r\n";

class UserDictionaryTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A context over the fixture dictionary and the given user
    // dictionaries; null on failure. Ended by TearDown unless ended before.
    AnalysisContext* Open(const std::vector<std::string>& users, int* mask = nullptr);
    void End(AnalysisContext*& c);

    static uintptr_t PathOf(const std::string& path) {
        return reinterpret_cast<uintptr_t>(path.c_str());
    }
    static int Regist(AnalysisContext* c, uintptr_t dictionary, const char* surface,
                      const char* reading, int type);
    static int Erase(AnalysisContext* c, uintptr_t dictionary, const char* surface,
                     const char* reading, int type);
    // "surface,reading,type" of every word (or the result code as text).
    static std::vector<std::string> Pickup(AnalysisContext* c, uintptr_t dictionary,
                                           const char* surface = "", const char* reading = "",
                                           int type = 0);
    static std::string Analyse(AnalysisContext* c, const char* text);
    static UserRegistry Registry(AnalysisContext* c);
    std::string FileText(const std::string& path) const;

    kelva::testing::TempFolder folder_;
    std::string system_;
    std::vector<AnalysisContext*> open_;
};

}  // namespace kelva::lgproc::testing
