// A private temporary folder that stands in for the user's data, the
// program folder and the runtime folder of named mutexes while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/folders.h"
#include "testing/test_support.h"

namespace kelva::foundation {

class SettingsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ + "data");
        std::filesystem::create_directories(root_ + "program");
        std::filesystem::create_directories(root_ + "run");
        std::filesystem::permissions(root_ + "run", std::filesystem::perms::owner_all);
        setenv("XDG_DATA_HOME", (root_ + "data").c_str(), 1);
        setenv("KELVA_RUNTIME_DIR", (root_ + "run").c_str(), 1);
        platform::OverrideProgramFolder(root_ + "program");
    }

    void TearDown() override { platform::OverrideProgramFolder(""); }

    // The user data folder, ending in "/".
    std::string UserFolder() const { return root_ + "data/Norvik/Kelva/"; }
    std::string ProgramFolder() const { return root_ + "program/"; }
    const std::string& Root() const { return root_; }

    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Every weekday file of the error log, joined.
    std::string ErrorLogs() const {
        std::string all;
        for (char d = '1'; d <= '7'; ++d)
            all += ReadBytes(UserFolder() + "LogFiles/ErrLog_" + d + ".log");
        return all;
    }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  private:
    kelva::testing::TempFolder folder_{"fnd"};
    std::string root_ = folder_.Path() + "/";
};

}  // namespace kelva::foundation
