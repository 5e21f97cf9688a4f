// The engine in a folder of its own with the fake analyser library and
// small filter dictionaries, and helpers that write dictionary data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake_analyser/fake_analyser.h"
#include "platform/shared_library.h"
#include "qelconv.h"
#include "testing/test_support.h"

namespace kelva::hconv::test {

using Bytes = std::vector<uint8_t>;

uint16_t Code(const char (&s)[3]);

// Filter files: for each kanji its entries' labels (a label of one
// double-byte character, e.g. "１" or "中").
std::string FilterIndex(const std::map<uint16_t, std::vector<std::string>>& labels,
                        std::string& data);
void WriteFilter(const testing::TempFolder& folder, int kind,
                 const std::map<uint16_t, std::vector<std::string>>& labels);

// One reading entry of the given kind (1: the short kindless form) holding
// an item "o" per hiragana reading.
Bytes Entry(uint8_t kind, const std::vector<std::string>& readings);
// Application data of several entries after its length word.
Bytes Data(const std::vector<Bytes>& entries);

// The fake analyser's script, reached through the library file the
// engine loads.
class FakeAnalyser {
  public:
    bool Open(const std::string& path);
    void Reset() { reset_(); }
    void AddWord(const std::string& surface, uint8_t lc, uint8_t rc, uint8_t sc, int pos,
                 const Bytes& data, bool unknown = false);
    void FailCreate(int status) { failCreate_(status); }
    std::string LastInit(int which) { return lastInit_(which); }
    int Created() { return created_(); }
    int Alive() { return alive_(); }

  private:
    platform::SharedLibrary library_;
    decltype(&fake_reset) reset_ = nullptr;
    decltype(&fake_add_word) addWord_ = nullptr;
    decltype(&fake_fail_create) failCreate_ = nullptr;
    decltype(&fake_last_init) lastInit_ = nullptr;
    decltype(&fake_sessions_created) created_ = nullptr;
    decltype(&fake_sessions_alive) alive_ = nullptr;
};

// A dictionary folder with the fake analyser and a filter of kind 1 in
// which 一 二 三 are grade 1, 本 grade 1, 亜 junior high, 漢 grade 3 and
// 字 grade 1.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the engine on the folder; the test ends it.
    void Start();
    // Converts a text; the records as "surface/reading/grade" joined by " ".
    std::string Convert(const std::string& text, int grade, int flags = 0);

    testing::TempFolder folder_{"hconv"};
    FakeAnalyser fake_;
};

std::string Describe(const HConvPhrase* first);

}  // namespace kelva::hconv::test
