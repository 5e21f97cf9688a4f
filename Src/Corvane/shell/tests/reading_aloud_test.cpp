// The reading-aloud controller's message machine, with voices that play
// each chunk at once: chunk order and voices, the paragraph pause, silent
// chunks, the end of the page, stopping, and the keys while reading with
// the hold flag.
#include "shell/reading_aloud.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/message_core.h"
#include "platform/wave_out.h"
#include "shell/corvane_view.h"
#include "shell/shell_ids.h"

namespace kelva::shell {
namespace {

// One Log is shared by the test and both voices of a reading. The flags are read at the moment of
// each call, so a test can change how the device behaves in the middle of a reading.
struct Log {
    std::vector<std::string> spoken;  // "body:text" or "link:text"
    std::vector<int> openedPitch;
    int closes = 0;
    int stops = 0;
    bool failOpen = false;
    bool holdPlaying = false;  // the device keeps the buffer until Release
    bool returnAtOnce = false;  // a stopped device hands its buffer back at once
};

// A voice whose device plays the chunk at once: after Speak one done
// notice is queued (unless the test holds it back).
class FakeVoice : public CSpeechVoice {
  public:
    explicit FakeVoice(Log& log) : m_log(log) {}
    // The pitch is recorded before the result is chosen, so a failed open leaves an entry too. An
    // empty openedPitch therefore means that no voice was even tried.
    int Open(const std::string&, foundation::CCvOptionSpeechData* options,
             const SpeechDictionaries*, HWND window, int voiceType, int) override {
        m_window = window;
        m_type = voiceType;
        m_log.openedPitch.push_back(options->m_pitch);
        return m_log.failOpen ? 0 : 1;
    }
    int Speak(const std::string& text, int) override {
        m_log.spoken.push_back((m_type == 1 ? "body:" : "link:") + text);
        // The buffer counts as pending before the notice is queued, because OnWaveDone turns down
        // a notice while nothing is pending.
        m_pending = 1;
        if (!m_log.holdPlaying) Release();
        return 1;
    }
    int IsSilent(const std::string& text, int) override { return text == "　" ? 1 : 0; }
    // Two ways back for the buffer: sent, the done notice is handled inside this call, before Stop
    // returns; posted, it waits for the next run of the queue. With nothing pending there is no
    // notice at all.
    int Stop(int) override {
        ++m_log.stops;
        // The device hands the buffer back.
        if (m_pending && m_log.returnAtOnce)
            platform::SendMessage(m_window, MM_WOM_DONE, 0, LPARAM(&m_header));
        else if (m_pending)
            Release();
        return 1;
    }
    void Close(int) override { ++m_log.closes; }
    // Each voice has its own header, so the address tells whose buffer came back. A notice for the
    // other voice, or a second one for a buffer already returned, gives 0 and changes nothing.
    int OnWaveDone(HWAVEOUT, WAVEHDR* header) override {
        if (header != &m_header || !m_pending) return 0;
        m_pending = 0;
        return 1;
    }
    int GetPendingCount() const override { return m_pending; }
    // Only queues the notice. m_pending stays 1 until the notice comes back through OnWaveDone.
    void Release() { platform::PostMessage(m_window, MM_WOM_DONE, 0, LPARAM(&m_header)); }

  private:
    Log& m_log;
    HWND m_window = nullptr;
    int m_type = 0;
    int m_pending = 0;
    WAVEHDR m_header{};
};

class FakeHost : public IReadingHost {
  public:
    explicit FakeHost(Log& log) : m_log(log) {}
    // Running the queue in here means the controller can be entered again while it waits for its
    // chunk. With two chunks and position 1, restart gives chunk 1 again; without restart position
    // goes to 2, then to 3, which is past the list and gives the end marker. At position 0 restart
    // moves on to chunk 1, since nothing is selected yet.
    bool GetNextChunk(bool restart, ReadingChunk& chunk) override {
        if (!hasDocument) return false;
        // The page's answer comes while the queue runs on.
        MSG msg;
        while (platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessage(&msg);
        // restart reads the chunk at the selection again.
        if (!restart || position == 0) ++position;
        if (position > static_cast<int>(chunks.size())) {
            chunk = ReadingChunk{};
            chunk.end = true;
            return true;
        }
        chunk = chunks[position - 1];
        return true;
    }
    // Only moves the selection. With caret 3 the chunk "三。" comes from a following GetNextChunk
    // with restart true; without restart position would go on to 4.
    bool StartAtCaret() override {
        position = caret;
        return hasDocument;
    }
    IPdfSentences* PdfPage() override { return nullptr; }
    void ShowChunk(const std::string& text) override { shown.push_back(text); }
    void ShowReadingState(bool on) override {
        reading = on;
        // Each call is recorded, even one that repeats the state, so a brief off and on again
        // would show up in the list.
        states.push_back(on);
    }
    bool IsReadingState() const override { return reading; }
    bool GetHold() const override { return hold; }
    void SetHold(bool h) override { hold = h; }
    void FocusReadButton() override {}
    void OnReadingEnd() override { ++ends; }
    int HiraganaFlag() const override { return 0; }
    // The caller owns the voice. Body and link voice are separate objects that write to the same
    // log.
    std::unique_ptr<CSpeechVoice> MakeVoice() override {
        return std::make_unique<FakeVoice>(m_log);
    }

    std::vector<ReadingChunk> chunks;
    int position = 0;  // chunks[position - 1] is selected
    // Counted from 1 like position; 0 stands before the first chunk.
    int caret = 0;
    bool hasDocument = true;
    bool reading = false;
    bool hold = false;
    int ends = 0;
    std::vector<std::string> shown;
    std::vector<bool> states;

  private:
    Log& m_log;
};

// In paragraph, 1 puts the pause before the text and 2 after it; end puts it after the text even
// when paragraph is 0.
ReadingChunk Chunk(const char* text, bool link = false, int paragraph = 0, bool end = false) {
    ReadingChunk c;
    c.text = text;
    c.link = link;
    c.paragraphPosition = paragraph;
    c.paragraphEnd = end;
    return c;
}

class ReadingAloudTest : public ::testing::Test {
  protected:
    // The controller is given options before the values are set here. That works because it uses
    // this same object, which also lets a test change a setting later and see what a key did to
    // it.
    ReadingAloudTest() : host(log), reading(host, "/nowhere/", options, nullptr) {
        options.m_pauseAtParagraph = "しない";
        options.m_speed = 5;
        options.m_volume = 5;
    }
    void Run() { pump.RunPending(); }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // controller and its voices go while the host, options, log and pump still exist.
    platform::MessagePump pump;
    Log log;
    FakeHost host;
    foundation::CCvOptionSpeechData options;
    CReadingAloud reading;
};

TEST_F(ReadingAloudTest, ReadsEveryChunkWithItsVoiceThenEnds) {
    host.chunks = {Chunk("今日は晴れ。"), Chunk("天気予報", true), Chunk("　"),
                   Chunk("明日は雨。")};
    reading.Start();
    Run();
    EXPECT_EQ(log.spoken,
              (std::vector<std::string>{"body:今日は晴れ。", "link:天気予報", "body:明日は雨。"}));
    // The silent chunk is shown but not spoken.
    EXPECT_EQ(host.shown.size(), 4u);
    // The body voice at pitch 2, the link voice at 4.
    EXPECT_EQ(log.openedPitch, (std::vector<int>{2, 4}));
    EXPECT_EQ(host.states, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.ends, 1);
    EXPECT_EQ(reading.BodyVoice(), nullptr);
    EXPECT_EQ(log.closes, 2);
}

// Two pause units give "、。" twice. Position 1 puts them in front, position 2 behind, "中。" with
// neither gets none, and the last chunk gets them through its paragraph end alone.
TEST_F(ReadingAloudTest, ParagraphPauseIsSaidBeforeOrAfterTheChunk) {
    options.m_pauseAtParagraph = "する";
    options.m_pauseUnits = 2;
    host.chunks = {Chunk("見出し", false, 1), Chunk("本文。", false, 2), Chunk("中。"),
                   Chunk("終わり。", false, 0, true)};
    reading.Start();
    Run();
    EXPECT_EQ(log.spoken,
              (std::vector<std::string>{"body:、。、。見出し", "body:本文。、。、。", "body:中。",
                                        "body:終わり。、。、。"}));
    // What is shown is the chunk as the page has it.
    EXPECT_EQ(host.shown[0], "見出し");
}

TEST_F(ReadingAloudTest, StopEndsReadingOnceTheDeviceHasReturnedItsBuffer) {
    host.chunks = {Chunk("一。"), Chunk("二。"), Chunk("三。")};
    log.holdPlaying = true;
    reading.Start();
    Run();
    ASSERT_EQ(log.spoken, (std::vector<std::string>{"body:一。"}));
    ASSERT_TRUE(host.reading);
    reading.Stop();
    // Checked before the queue runs: the reading state goes off within Stop, while closing the
    // voices waits for the buffer.
    EXPECT_FALSE(host.reading);
    Run();
    // The stopped chunk's done notice looks like that of a chunk played out, yet it must not bring
    // on "二。".
    EXPECT_EQ(log.spoken.size(), 1u);
    EXPECT_EQ(reading.BodyVoice(), nullptr);  // closed by the played-out voice
    // OnReadingEnd belongs to the end of the page, not to a stop.
    EXPECT_EQ(host.ends, 0);
}

TEST_F(ReadingAloudTest, AVoiceThatCannotOpenDoesNotStartReading) {
    host.chunks = {Chunk("一。")};
    log.failOpen = true;
    reading.Start();
    Run();
    EXPECT_TRUE(log.spoken.empty());
    EXPECT_FALSE(host.reading);
}

TEST_F(ReadingAloudTest, NoDocumentReadsNothing) {
    host.hasDocument = false;
    reading.Start();
    Run();
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(log.openedPitch.size(), 0u);
}

// The reading keys count as handled even when nothing is being read, but they change no setting.
// Only a command that is not one of them is refused.
TEST_F(ReadingAloudTest, KeysDoNothingOutsideReading) {
    for (UINT key : {ID_READ_REPEAT, ID_READ_FROM_CARET, ID_READ_SPEED_UP, ID_READ_VOLUME_DOWN}) {
        EXPECT_TRUE(reading.OnReadCommand(key));
        Run();
    }
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(options.m_speed, 5u);
    EXPECT_FALSE(reading.OnReadCommand(ID_MENU_READ));
}

TEST_F(ReadingAloudTest, RepeatReadsTheChunkAgainKeepingTheReadingState) {
    // The stopped device's buffer comes back later, or at once.
    for (bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce);
        host.chunks = {Chunk("一。"), Chunk("二。")};
        // Host and controller serve both passes. The first leaves position at 3, past both chunks,
        // so it is set back along with the lists and counts.
        host.position = 0;
        host.states.clear();
        host.ends = 0;
        log.spoken.clear();
        log.returnAtOnce = atOnce;
        log.holdPlaying = true;
        reading.Start();
        Run();
        reading.OnReadCommand(ID_READ_REPEAT);
        Run();
        EXPECT_EQ(log.spoken, (std::vector<std::string>{"body:一。", "body:一。"}));
        // Reading again, and the hold has done its work: a stop now would
        // leave the reading state.
        EXPECT_TRUE(host.reading);
        EXPECT_FALSE(host.hold);
        // From here on chunks play out by themselves, but the repeated "一。" was spoken while the
        // device held its buffer and has to be released by hand. The voice is asked for only now
        // because the repeat reopened the voices.
        log.holdPlaying = false;
        static_cast<FakeVoice*>(reading.BodyVoice())->Release();
        Run();
        EXPECT_EQ(log.spoken, (std::vector<std::string>{"body:一。", "body:一。", "body:二。"}));
        // The hold flag kept the bar and the read button through the reopening.
        EXPECT_EQ(host.states, (std::vector<bool>{true, false}));
        EXPECT_FALSE(host.hold);
        EXPECT_EQ(host.ends, 1);
    }
}

// Start leaves the opening of the voices to the queue, so a Stop before the first Run has to
// cancel work that is still waiting there.
TEST_F(ReadingAloudTest, StopBeforeTheVoicesOpenedStartsNothing) {
    host.chunks = {Chunk("一。")};
    reading.Start();
    reading.Stop();
    Run();
    EXPECT_TRUE(log.spoken.empty());
    EXPECT_FALSE(host.reading);
}

// The range is 0 to 9. A value already above it is brought back, 12 to 9, and the fields are
// unsigned, so going down from 0 must stop there instead of wrapping round to a huge number.
TEST_F(ReadingAloudTest, SpeedAndVolumeKeysStayWithinTheirRangeAndReadTheChunkAgain) {
    struct Case {
        UINT key;
        uint32_t before, after;
        uint32_t foundation::CCvOptionSpeechData::*field;
    } cases[] = {
        {ID_READ_SPEED_UP, 5, 6, &foundation::CCvOptionSpeechData::m_speed},
        {ID_READ_SPEED_UP, 9, 9, &foundation::CCvOptionSpeechData::m_speed},
        {ID_READ_SPEED_UP, 12, 9, &foundation::CCvOptionSpeechData::m_speed},
        {ID_READ_SPEED_DOWN, 0, 0, &foundation::CCvOptionSpeechData::m_speed},
        {ID_READ_SPEED_DOWN, 3, 2, &foundation::CCvOptionSpeechData::m_speed},
        {ID_READ_VOLUME_UP, 8, 9, &foundation::CCvOptionSpeechData::m_volume},
        {ID_READ_VOLUME_DOWN, 1, 0, &foundation::CCvOptionSpeechData::m_volume},
        {ID_READ_VOLUME_DOWN, 0, 0, &foundation::CCvOptionSpeechData::m_volume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        host.chunks = {Chunk("一。")};
        host.position = 0;
        log.spoken.clear();
        log.holdPlaying = true;
        reading.Start();
        Run();
        // Set while the first chunk is still held, so that the key is pressed in the middle of a
        // reading.
        options.*c.field = c.before;
        reading.OnReadCommand(c.key);
        // Let go before the queue runs, so the chunk read again plays to its end and the next case
        // starts with no reading under way.
        log.holdPlaying = false;
        Run();
        EXPECT_EQ(options.*c.field, c.after);
        // The chunk is read again even when the value was already at its limit and did not change.
        EXPECT_EQ(log.spoken, (std::vector<std::string>{"body:一。", "body:一。"}));
    }
}

// Chunk 1 is broken off, chunk 2 is skipped and chunk 3 is read to the end of the page. The end is
// reported once, for the reading that ran out and not for the one broken off.
TEST_F(ReadingAloudTest, FromCaretGoesOnFromTheCaretsChunk) {
    host.chunks = {Chunk("一。"), Chunk("二。"), Chunk("三。")};
    log.holdPlaying = true;
    reading.Start();
    Run();
    host.caret = 3;
    reading.OnReadCommand(ID_READ_FROM_CARET);
    log.holdPlaying = false;
    Run();
    EXPECT_EQ(log.spoken, (std::vector<std::string>{"body:一。", "body:三。"}));
    EXPECT_EQ(host.ends, 1);
}

// An HTML page counts as a PDF only when its sole element is an EMBED of PDF type with both sizes
// at 100%; a width of 50% or an IFRAME leaves it HTML. Tag and type are compared without regard to
// case, and an empty or other type is unknown.
TEST(ClassifyContent, HtmlPdfAndAPdfEmbeddedAtFullSize) {
    struct Case {
        const char* mime;
        OnlyElement only;
        int type;
    } cases[] = {
        {"text/html", {}, kContentHtml},
        {"application/xhtml+xml", {}, kContentHtml},
        {"application/pdf", {}, kContentPdf},
        {"APPLICATION/PDF", {}, kContentPdf},
        {"text/html", {"EMBED", "100%", "100%", "application/pdf"}, kContentPdf},
        {"text/html", {"embed", "100%", "100%", "Application/PDF"}, kContentPdf},
        {"text/html", {"EMBED", "50%", "100%", "application/pdf"}, kContentHtml},
        {"text/html", {"IFRAME", "100%", "100%", "application/pdf"}, kContentHtml},
        {"image/png", {}, kContentUnknown},
        {"", {}, kContentUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyContent(c.mime, c.only), c.type) << c.mime;
}

}  // namespace
}  // namespace kelva::shell
