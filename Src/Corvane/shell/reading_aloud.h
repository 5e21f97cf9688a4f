// CReadingAloud: reads the page aloud, one chunk at a time. A chunk is
// fetched, shown in the reading-content bar and spoken; only when it has
// been played completely is the next one fetched. Everything happens in
// answer to messages on the controller's own window: the four reading
// messages it sends or posts to itself, the speech library's notices and
// the wave-out device's done notices. Links are read with the link voice
// (a higher pitch), the rest with the body voice. The reading state and
// the hold flag are the menu bar's; the host reaches them, the page and
// the bars. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "foundation/option_groups.h"
#include "platform/message_core.h"
#include "shell/speech_voice.h"

namespace kelva::shell {

// The reading messages, sent or posted by the controller to itself.
inline constexpr UINT UWM_READ_OPEN = 0x443C;
inline constexpr UINT UWM_READ_CLOSE = 0x443D;
inline constexpr UINT UWM_READ_SPEAK = 0x443E;
// wParam 1: open new voices and read the current chunk again; 0: next chunk.
inline constexpr UINT UWM_READ_NEXT = 0x443F;

// What is said between paragraphs when the pause option is on, per unit.
inline constexpr const char* kParagraphPauseText = "、。";

// One chunk of an HTML page as the reading cursor hands it over.
struct ReadingChunk {
    std::string text;  // CP932
    bool link = false;
    int paragraphPosition = 0;  // 1: starts a paragraph, 2: ends one
    bool paragraphEnd = false;
    bool end = false;  // no more chunks: the page has been read
};

// The sentences of a PDF page, read in order.
class IPdfSentences {
  public:
    virtual ~IPdfSentences() = default;
    virtual bool IsAtEnd() = 0;
    virtual std::string GetNextSentence() = 0;  // CP932
    // Moves the reading position back by n sentences.
    virtual void StepBack(int n) = 0;
};

// What the controller needs of the view, its page and its frame's bars.
class IReadingHost {
  public:
    virtual ~IReadingHost() = default;
    // The next chunk of the page; false when the page has no document.
    virtual bool GetNextChunk(bool restart, ReadingChunk& chunk) = 0;
    // Reading is to go on from the caret; false without a document.
    virtual bool StartAtCaret() = 0;
    // The page's PDF text when it is a PDF page, else null.
    virtual IPdfSentences* PdfPage() = 0;
    virtual void ShowChunk(const std::string& cp932) = 0;
    // The menu bar's reading state, and the reading-content bar with it
    // when the options want it shown.
    virtual void ShowReadingState(bool reading) = 0;
    virtual bool IsReadingState() const = 0;
    virtual bool GetHold() const = 0;
    virtual void SetHold(bool hold) = 0;
    virtual void FocusReadButton() = 0;
    // The page has been read: the focus to the menu bar, auto-scan again.
    virtual void OnReadingEnd() = 0;
    // 1 when message boxes are to show hiragana.
    virtual int HiraganaFlag() const = 0;
    virtual std::unique_ptr<CSpeechVoice> MakeVoice() { return std::make_unique<CSpeechVoice>(); }
};

class CReadingAloud {
  public:
    static constexpr int kBodyPitch = 2;
    static constexpr int kLinkPitch = 4;
    static constexpr uint32_t kMaxLevel = 9;  // of the speed and the volume

    CReadingAloud(IReadingHost& host, std::string programFolder,
                  foundation::CCvOptionSpeechData& options,
                  const CSpeechVoice::SpeechDictionaries* dictionaries);
    ~CReadingAloud();
    CReadingAloud(const CReadingAloud&) = delete;
    CReadingAloud& operator=(const CReadingAloud&) = delete;

    HWND Window() const { return m_window; }

    // The read command: the chunk at the selection is read first.
    void Start();
    // Every other command, deactivation and navigation.
    void Stop();
    // The keys while reading (ID_READ_*); true when the command is one of
    // them. Outside the reading state they do nothing.
    bool OnReadCommand(UINT command);

    // For the tests and the view's state.
    CSpeechVoice* BodyVoice() const { return m_body.get(); }
    CSpeechVoice* LinkVoice() const { return m_link.get(); }
    const std::string& CurrentChunk() const { return m_chunk; }
    bool IsStopped() const { return m_stopped; }
    int ChunkVoice() const { return m_chunkVoice; }

  private:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnReadNext(bool restart);
    void OnReadOpen();
    LRESULT OnReadClose();
    void OnReadSpeak();
    void OnWaveOutDone(HWAVEOUT device, WAVEHDR* header);
    void End();
    CSpeechVoice* ChunkVoiceObject() const;
    // Stops both voices; on a PDF page also steps the position back.
    void HaltVoices(IPdfSentences* pdf, int stepBack);
    void Restart();
    void ChangeLevel(uint32_t& value, int delta);
    void Post(UINT msg, WPARAM wParam = 0);
    LRESULT Send(UINT msg, WPARAM wParam = 0);

    IReadingHost& m_host;
    std::string m_programFolder;
    foundation::CCvOptionSpeechData& m_options;
    const CSpeechVoice::SpeechDictionaries* m_dictionaries;
    HWND m_window = nullptr;
    std::unique_ptr<CSpeechVoice> m_body, m_link;
    std::string m_chunk;  // CP932; empty once handed to a voice
    int m_chunkVoice = 1;  // 1 body, 2 link
    bool m_stopped = false;
    bool m_openPending = false;  // new voices are to open before speaking
    bool m_fetching = false;     // the page is being asked for a chunk
    bool m_pdfChunk = false;  // the current chunk is a PDF sentence
    ReadingChunk m_place;     // paragraph place of the current HTML chunk
};

}  // namespace kelva::shell
