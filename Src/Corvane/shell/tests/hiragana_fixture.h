// Test folders of their own with the conversion client started on the
// program folder's library and generated dictionaries.
#pragma once

#include <string>

#include "shell/corvane_app.h"
#include "shell/hiragana_client.h"
#include "shell_fixture.h"

namespace kelva::shell::testing {

// UTF-8 text written as u8"…" (narrow literals are code page 932).
inline std::string U8(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

class HiraganaDataTest : public ShellFoldersTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(InitHiraganaConverter(std::string(KELVA_TEST_DIST_DIR) + "/", UserFolder()), 1);
        EnableUiHiragana(0);
        SetOptions("全てひらがな", "ひらがなのみ");
    }
    void TearDown() override { TermHiraganaConverter(); }
    static void SetOptions(const char* level, const char* form) {
        auto& h = GetCorvaneApp().GetOptions().m_hiragana;
        h.m_level = level;
        h.m_form = form;
    }
};

}  // namespace kelva::shell::testing
