// One reading voice: a speech instance of the speech interface library,
// two wave buffers lent to it, and the wave-out device that plays what it
// fills. The buffers go round without copying: filled by the library,
// played by the device, handed back to the library. Everything runs on
// the view's user-interface thread, driven by the speech notices and the
// device's done notices that arrive at the view's window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/option_groups.h"
#include "platform/wave_out.h"
#include "qd7mts6.h"

namespace kelva::shell {

// Removes ASCII white space and ideographic spaces from both ends.
std::string TrimSpeechText(const std::string& text);

// A lent buffer: the device's header, then the library's record of the
// same bytes, so that a record coming back leads to its header.
struct SpeechVoiceRecord {
    WAVEHDR header;
    QUVO_WAVEBUFFER buffer;
};

// Makes the program tell the user, once, when no sound device can be
// opened and reading goes on without sound: a warning in the error log
// with the reason, and a message box shown once the current step is over.
void InstallSoundFallbackNotice();

class CSpeechVoice {
  public:
    static constexpr DWORD kBufferBytes = 44100;
    using SpeechDictionaries = std::array<std::string, 15>;
    // Shows the voice's one message box: the CP932 text, hiragana flag.
    using MessageBoxHandler = std::function<void(const std::string& text, int hiragana)>;

    // The reading controller drives a voice through these; its tests put
    // a voice of their own in its place.
    CSpeechVoice() = default;
    virtual ~CSpeechVoice();
    CSpeechVoice(const CSpeechVoice&) = delete;
    CSpeechVoice& operator=(const CSpeechVoice&) = delete;

    // voiceType 0 takes the options' voice dictionary, 1 and 2 the
    // standard one. 1 on success; on failure the error is reported and 0.
    virtual int Open(const std::string& programFolder, foundation::CCvOptionSpeechData* options,
             const SpeechDictionaries* dictionaries, HWND window, int voiceType, int hiragana);
    // 1 when the text was queued or there is nothing to say, 0 on failure.
    virtual int Speak(const std::string& text, int hiragana);
    virtual int IsSilent(const std::string& text, int hiragana);
    // 1 when a non-empty phonetic string came back.
    int ToPhonetic(const std::string& text, std::string& phonetic, int hiragana);
    virtual int Stop(int hiragana);
    virtual void Close(int hiragana);

    // QUVO_NOTIFY_WAVEBUFFER. 1 when a device failure ended the chunk with
    // nothing left playing (no done notice will follow), else 0.
    virtual int OnWaveBuffer(QUVO_HANDLE instance, QUVO_WAVEBUFFER* record, int hiragana);
    // QUVO_NOTIFY_TEXTDONE with its text id. 1 when the chunk is over with
    // nothing left at the device (no done notice will follow), else 0.
    // The notice of a text spoken before (stopped, its notice still
    // queued) is not this chunk's end.
    virtual int OnTextDone(LPARAM textId);
    // MM_WOM_DONE: 1 when the chunk is completely played.
    virtual int OnWaveDone(HWAVEOUT device, WAVEHDR* header);

    virtual int GetPendingCount() const { return m_pending; }
    QUVO_HANDLE GetHandle() const { return m_handle; }
    bool IsDeviceOpen() const { return m_waveOut != nullptr; }
    // Whether a notice's record or header is one of this voice's.
    bool OwnsBuffer(const QUVO_WAVEBUFFER* record) const;
    bool OwnsHeader(const WAVEHDR* header) const;

    // How the message box is shown (tests count them); empty: the
    // program's standard box over the active window.
    static void SetMessageBoxHandler(MessageBoxHandler handler);

  private:
    void ApplyParameters(int voiceType);
    bool ReadWaveFormat(int hiragana);
    // 1 when it failed and stopped the voice, else 0.
    int PlayBuffer(SpeechVoiceRecord& record, int hiragana);
    void CloseWaveOut();
    void Report(const char* id, const char* format, uint32_t code, int hiragana);
    SpeechVoiceRecord* RecordOf(const QUVO_WAVEBUFFER* record);
    SpeechVoiceRecord* RecordOf(const WAVEHDR* header);

    std::string m_programFolder;
    const SpeechDictionaries* m_dictionaries = nullptr;
    foundation::CCvOptionSpeechData* m_options = nullptr;
    HWND m_window = nullptr;
    std::string m_languageDictionary, m_voiceDictionary;
    QUVO_CREATEPARAM m_create{};
    QUVO_HANDLE m_handle = nullptr;
    HWAVEOUT m_waveOut = nullptr;
    WAVEFORMATEX m_format{};
    std::unique_ptr<char[]> m_memory;
    std::array<SpeechVoiceRecord, 2> m_records{};
    int m_pending = 0;
    DWORD m_textId = 0;  // of the text queued last; each Speak takes a new one
    int m_textFinished = 1;
    int m_messageShown = 0;
};

}  // namespace kelva::shell
