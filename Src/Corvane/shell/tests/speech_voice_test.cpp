// The speech client's own rules: trimming, silent texts, the error table
// with its one message box per voice, and which notices a voice takes.
#include "shell/speech_voice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/file_helpers.h"
#include "platform/file_io.h"
#include "platform/message_core.h"
#include "testing/test_support.h"

namespace kelva::shell {
namespace {

TEST(TrimSpeechText, RemovesBlanksAndIdeographicSpacesAtBothEnds) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"　　", ""},
        {" 　今日は 晴れ。　\n", "今日は 晴れ。"},
        {"　 　あ　 　", "あ"},
        // "ー" ends in 0x81 0x5B; "＠" is 0x81 0x97: neither is a space.
        {"ー", "ー"},
        // A character whose second byte is 0x81 followed by "@" is not
        // an ideographic space: 0x83 0x81 is "メ".
        {"メ@", "メ@"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrimSpeechText(c.in), c.out) << c.in;
}

// A program folder without voice or language dictionary: every open
// fails at the start of the speech instance.
class SpeechVoiceTest : public ::testing::Test {
  protected:
    SpeechVoiceTest() : m_dataEnv("XDG_DATA_HOME", m_data.Path().c_str()) {
        CSpeechVoice::SetMessageBoxHandler([this](const std::string& text, int hiragana) {
            m_boxes.push_back({text, hiragana});
        });
        m_window = platform::CreateWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    }
    ~SpeechVoiceTest() override {
        platform::DestroyWindow(m_window);
        CSpeechVoice::SetMessageBoxHandler(nullptr);
    }
    std::string ProgramFolder() const { return m_program.Path() + "/"; }
    std::string ErrorLog() const {
        std::string all;
        for (char d = '1'; d <= '7'; ++d) {
            std::error_code ec;
            auto text = platform::ReadWholeFile(
                m_data.Path() + "/Norvik/Kelva/LogFiles/ErrLog_" + d + ".log", ec);
            if (text) all += *text;
        }
        return all;
    }

    struct Box {
        std::string text;
        int hiragana;
    };
    kelva::testing::TempFolder m_program{"program"}, m_data{"data"};
    kelva::testing::ScopedEnv m_dataEnv;
    foundation::CCvOptionSpeechData m_options;
    CSpeechVoice::SpeechDictionaries m_dictionaries;
    HWND m_window = nullptr;
    std::vector<Box> m_boxes;
};

TEST_F(SpeechVoiceTest, AVoiceThatCannotStartLogsWhyAndShowsTheBox) {
    CSpeechVoice voice;
    EXPECT_EQ(voice.Open(ProgramFolder(), &m_options, &m_dictionaries, m_window, 1, 1), 0);
    EXPECT_EQ(voice.GetHandle(), nullptr);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "音声合成処理でエラーが発生しました。");
    EXPECT_EQ(m_boxes[0].hiragana, 1);
    EXPECT_NE(ErrorLog().find("QUVO_20000001"), std::string::npos) << ErrorLog();
    EXPECT_NE(ErrorLog().find("QUVO_createに失敗しました。(コード:"), std::string::npos);

    EXPECT_EQ(voice.Speak("今日は晴れ。", 0), 1);  // nothing can be said: nothing to do
    EXPECT_EQ(voice.IsSilent("　 ", 0), 1);
    EXPECT_EQ(m_boxes.size(), 1u);

    // A new open is a new start: its first failure shows the box again.
    EXPECT_EQ(voice.Open(ProgramFolder(), &m_options, &m_dictionaries, m_window, 2, 0), 0);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].hiragana, 0);
}

TEST_F(SpeechVoiceTest, NoticesOfRecordsOrDevicesNotItsOwnAreIgnored) {
    CSpeechVoice voice;
    QUVO_WAVEBUFFER stranger{};
    WAVEHDR header{};
    EXPECT_EQ(voice.OnWaveBuffer(nullptr, &stranger, 0), 0);
    EXPECT_EQ(voice.OnWaveDone(nullptr, &header), 0);
    EXPECT_EQ(voice.GetPendingCount(), 0);
    EXPECT_FALSE(voice.IsDeviceOpen());
    EXPECT_FALSE(voice.OwnsBuffer(&stranger));
    EXPECT_EQ(voice.OnTextDone(0), 0);  // nothing was being spoken
}

}  // namespace
}  // namespace kelva::shell
