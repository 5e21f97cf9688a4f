/*
 * Turns text into sound by passing audio buffers between the QUVO speech engine and the wave
 * output device. Open creates the engine and the memory; Speak lends the engine the buffers and
 * queues one text. OnWaveBuffer then plays each filled buffer it accepts, and OnWaveDone lends it
 * back while the text goes on. m_pending counts the buffers at the device and m_textFinished tells
 * that no more audio is wanted; once it is set and the count is zero, OnWaveDone or OnTextDone
 * answers 1 for the end of speech. Stop ends a text early, and Close also deletes the engine.
 */
#include "shell/speech_voice.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include "foundation/logs.h"
#include "foundation/ui/message_box.h"
#include "platform/file_io.h"
#include "ui/wnd.h"

namespace kelva::shell {

namespace {

constexpr unsigned kTextUnit = 4;
constexpr unsigned kPlainTextInMemory = QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PLAIN;
constexpr const char* kStandardVoice = "voxa01.dic";
constexpr auto kClosePoll = std::chrono::milliseconds(10);
constexpr DWORD kHighestTextId = 0xFFFF;

// The handler is allocated once and never deleted, so it still exists while other static objects
// are destroyed at exit.
CSpeechVoice::MessageBoxHandler& BoxHandler() {
    static CSpeechVoice::MessageBoxHandler* handler = new CSpeechVoice::MessageBoxHandler;
    return *handler;
}

// Tells whether a blank starts at byte at, which must be inside s and on the first byte of a
// character. width is set only when the answer is true.
bool IsBlankAt(const std::string& s, size_t at, size_t& width) {
    const unsigned char c = static_cast<unsigned char>(s[at]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
        width = 1;
        return true;
    }
    // The ideographic space, 0x81 0x40 in code page 932.
    if (c == 0x81 && at + 1 < s.size() && static_cast<unsigned char>(s[at + 1]) == 0x40) {
        width = 2;
        return true;
    }
    return false;
}

// The step back from end over a trailing ideographic space, only when its
// first byte starts a character (a lead byte 0x81 followed by 0x40 can also
// be the tail of another character's pair).
bool EndsWithIdeographicSpace(const std::string& s, size_t begin, size_t end) {
    // A pair needs two bytes, and this test also keeps end - 2 from falling before begin.
    if (end - begin < 2 || static_cast<unsigned char>(s[end - 2]) != 0x81 ||
        static_cast<unsigned char>(s[end - 1]) != 0x40)
        return false;
    size_t at = begin;
    // Walks whole characters from begin, which must be a character start. For the bytes 83 81 40
    // the walk goes from 0 to 2 and misses end - 2 = 1, so the 81 is a second byte and nothing is
    // cut.
    while (at < end - 2) {
        const unsigned char c = static_cast<unsigned char>(s[at]);
        at += ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
    }
    return at == end - 2;
}

}  // namespace

// Registers what happens when sound output falls back: the reason goes to the log, and the user
// gets a box without the reason, shown later from a posted message.
void InstallSoundFallbackNotice() {
    platform::SetWaveOutFallbackHandler([](const std::string& why) {
        static const std::string text =
            "音を出す装置が使えないため、声は聞こえません。読み上げはそのまま続きます。";
        const std::string logged = text + "(" + why + ")";
        foundation::LogWarning("SOUND_00000001", logged.c_str());
        foundation::TraceLog("■■■WRN:%s\n", logged.c_str());
        // The device is being opened in the middle of playing a buffer: the
        // box waits for its own turn in the queue.
        constexpr UINT kShowBox = WM_USER + 1;
        HWND once = platform::CreateWindow([](HWND self, UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg != kShowBox) return 0;
            // The window serves for one message and is gone before the box opens. The handler can
            // still use text afterwards because text is static.
            platform::DestroyWindow(self);
            foundation::ShowMessageBox(ui::CWnd::GetActiveWindow(), text, foundation::kAppTitle,
                                       foundation::MB_OK | foundation::MB_ICONEXCLAMATION, true, 0);
            return 0;
        });
        platform::PostMessage(once, kShowBox, 0, 0);
    });
}

std::string TrimSpeechText(const std::string& text) {
    size_t begin = 0, end = text.size(), width = 0;
    while (begin < end && IsBlankAt(text, begin, width)) begin += width;
    for (bool changed = true; changed && begin < end;) {
        changed = false;
        const unsigned char last = static_cast<unsigned char>(text[end - 1]);
        // These bytes can be tested without a walk, since the second byte of a code page 932 pair
        // is 0x40 or higher.
        if (last == ' ' || (last >= '\t' && last <= '\r')) {
            --end;
            changed = true;
        } else if (EndsWithIdeographicSpace(text, begin, end)) {
            end -= 2;
            changed = true;
        }
    }
    return text.substr(begin, end - begin);
}

CSpeechVoice::~CSpeechVoice() {
    // The device goes first: CloseWaveOut still takes the lent buffers back from the engine, so
    // the engine must exist until then.
    if (m_waveOut) {
        platform::WaveOutReset(m_waveOut);
        CloseWaveOut();
    }
    if (m_handle) QUVO_delete(m_handle);
}

// The handler is shared by all voices. An empty one brings back the standard box in Report.
void CSpeechVoice::SetMessageBoxHandler(MessageBoxHandler handler) {
    BoxHandler() = std::move(handler);
}

int CSpeechVoice::Open(const std::string& programFolder, foundation::CCvOptionSpeechData* options,
                       const SpeechDictionaries* dictionaries, HWND window, int voiceType,
                       int hiragana) {
    // Starts from a clean state without releasing anything, so a voice that is already open has to
    // be closed before.
    m_messageShown = 0;
    m_handle = nullptr;
    m_waveOut = nullptr;
    m_records = {};
    m_pending = 0;
    m_textFinished = 1;
    m_programFolder = programFolder;
    m_options = options;
    m_dictionaries = dictionaries;
    m_window = window;

    const std::string folder = m_programFolder + "VOFILE/";
    m_languageDictionary = folder + "qd7mlg6.dic";
    std::string name = kStandardVoice;
    // Only voice type 0 takes the dictionary from the options. The other types, and a configured
    // file that does not exist, get the standard one.
    if (voiceType == 0 && m_options && !m_options->m_voiceDictionary.empty())
        name = m_options->m_voiceDictionary;
    m_voiceDictionary = folder + name;
    if (!platform::PathExists(m_voiceDictionary)) m_voiceDictionary = folder + kStandardVoice;

    // m_create holds bare pointers into m_languageDictionary, m_voiceDictionary and the caller's
    // dictionary list. The two paths are members for that reason and must not change while the
    // parameters are in use.
    m_create = QUVO_CREATEPARAM{};
    m_create.initFlags = 3;
    m_create.languageDictionary = m_languageDictionary.c_str();
    size_t used = 0;
    if (m_dictionaries) {
        // An unused slot of the configuration is the bare dictionary
        // folder: only files are dictionaries.
        for (const std::string& path : *m_dictionaries) {
            auto status = platform::StatPath(path);
            if (!path.empty() && status && status->isRegular)
                m_create.userDictionaries[used++] = path.c_str();
        }
    }
    m_create.voiceDictionary = m_voiceDictionary.c_str();
    m_create.format = nullptr;
    m_create.target.window = m_window;
    m_create.userValue = 0;  // one program instance: nothing to tell apart
    m_create.notifyMode = QUVO_NOTIFY_WINDOW;

    if (QUVO_ERROR code = QUVO_create(&m_handle, &m_create)) {
        // A null handle makes the Close below skip its engine calls.
        m_handle = nullptr;
        Report("QUVO_20000001", "QUVO_createに失敗しました。(コード:%x)", code, hiragana);
        Close(hiragana);
        return 0;
    }
    if (!ReadWaveFormat(hiragana)) {
        Close(hiragana);
        return 0;
    }
    // One block for two buffers: Speak gives record k the part at k * kBufferBytes, so this 2 and
    // the number of records belong together. With nothrow a failed allocation gives null and is
    // reported instead of throwing.
    m_memory.reset(new (std::nothrow) char[2 * kBufferBytes]());
    if (!m_memory) {
        Report("QUVO_20000003", "Waveバッファの確保に失敗しました。", 0, hiragana);
        Close(hiragana);
        return 0;
    }
    ApplyParameters(voiceType);
    return 1;
}

bool CSpeechVoice::ReadWaveFormat(int hiragana) {
    WAVEFORMATEX* format = nullptr;
    QUVO_ERROR code = QUVO_getWaveFormat(m_handle, &format);
    if (code || !format) {
        Report("QUVO_20000002", "QUVO_getWaveFormatに失敗しました。(コード:%x)", code, hiragana);
        return false;
    }
    // The format is copied because the engine's own is freed at once, while the device is opened
    // much later, with the first audio.
    m_format = *format;
    QUVO_freeWaveFormat(format);
    return true;
}

void CSpeechVoice::ApplyParameters(int voiceType) {
    // Without options the engine keeps its own settings, the voice type included.
    if (!m_options) return;
    const foundation::CCvOptionSpeechData& o = *m_options;
    QUVO_setSpeed(m_handle, static_cast<int>(o.m_speed));
    QUVO_setSpeedRate(m_handle, o.m_speedRate);
    QUVO_setPitch(m_handle, o.m_pitch);
    QUVO_setIntonation(m_handle, o.m_intonation);
    QUVO_setVolume(m_handle, static_cast<int>(o.m_volume));
    QUVO_setTone(m_handle, o.m_tone);
    QUVO_setVoiceType(m_handle, voiceType);
    QUVO_setSeparateMode(m_handle, o.m_separateMode);
    QUVO_setNumericMode(m_handle, o.m_numericMode);
    QUVO_setSignMode(m_handle, o.m_signMode);
    QUVO_setTextCommandMode(m_handle, o.m_textCommandMode);
}

// Answers 1 only when the conversion gave at least one byte; no engine, an error and an empty
// result all answer 0.
int CSpeechVoice::ToPhonetic(const std::string& text, std::string& phonetic, int hiragana) {
    phonetic.clear();
    if (!m_handle) return 0;
    QUVO_TEXTBUFFER buffer{text.c_str(), static_cast<int>(text.size()), kTextUnit,
                           kPlainTextInMemory};
    QUVO_CONVERTRESULT result{};
    int consumed = 0;
    if (QUVO_ERROR code = QUVO_convertToPhoneticString(m_handle, &buffer, &result, &consumed)) {
        // result starts zeroed, so this is a free of null if the engine allocated nothing before
        // it failed.
        std::free(result.result);
        Report("QUVO_20000008", "QUVO_convertToPhoneticStringに失敗しました。(コード:%x)", code,
               hiragana);
        return 0;
    }
    if (result.result && result.length > 0)
        phonetic.assign(result.result, static_cast<size_t>(result.length));
    std::free(result.result);
    return phonetic.empty() ? 0 : 1;
}

// Blank text is silent, and so is text such as signs alone if the engine makes no phonetic string
// of it. A failed conversion counts as silent too.
int CSpeechVoice::IsSilent(const std::string& text, int hiragana) {
    const std::string trimmed = TrimSpeechText(text);
    if (trimmed.empty()) return 1;
    std::string phonetic;
    return ToPhonetic(trimmed, phonetic, hiragana) ? 0 : 1;
}

// Answers 0 when the text could not be queued. An answer of 1 does not promise sound: text that is
// blank or has no phonetic form also gives 1, with nothing queued and no notice to wait for. The
// phonetic string serves only for that test; the engine gets the trimmed text.
int CSpeechVoice::Speak(const std::string& text, int hiragana) {
    const std::string trimmed = TrimSpeechText(text);
    if (trimmed.empty()) return 1;
    std::string phonetic;
    if (!ToPhonetic(trimmed, phonetic, hiragana)) return 1;
    if (!m_memory) return 0;

    // Every header and buffer is rewritten, so the device must have given back all buffers of the
    // last text by now.
    for (size_t k = 0; k < m_records.size(); ++k) {
        char* data = m_memory.get() + k * kBufferBytes;
        m_records[k].header = WAVEHDR{};
        m_records[k].header.lpData = data;
        m_records[k].header.dwBufferLength = kBufferBytes;
        m_records[k].buffer = QUVO_WAVEBUFFER{};
        m_records[k].buffer.data = data;
        m_records[k].buffer.size = kBufferBytes;
    }
    for (SpeechVoiceRecord& record : m_records) {
        if (QUVO_ERROR code = QUVO_addWaveBuffer(m_handle, &record.buffer)) {
            Report("QUVO_20000009", "QUVO_addWaveBufferに失敗しました。(コード:%x)", code,
                   hiragana);
            // An earlier record may already be lent when a later one fails, so all are taken back.
            QUVO_removeWaveBufferAll(m_handle);
            return 0;
        }
    }
    QUVO_TEXTBUFFER queued{trimmed.c_str(), static_cast<int>(trimmed.size()), kTextUnit,
                           kPlainTextInMemory};
    // Ids run from 1 to 65535 and start over, never using 0: 65534 gives 65535, and 65535 % 65535
    // + 1 gives 1. A new id lets notices of the previous text be told apart.
    m_textId = m_textId % kHighestTextId + 1;
    if (QUVO_ERROR code = QUVO_addTextBuffer(m_handle, m_textId, &queued)) {
        Report("QUVO_20000010", "QUVO_addTextBufferに失敗しました。(コード:%x)", code, hiragana);
        QUVO_removeWaveBufferAll(m_handle);
        return 0;
    }
    // Cleared only after the text is queued, so after a failure OnWaveBuffer still turns notices
    // away.
    m_textFinished = 0;
    return 1;
}

int CSpeechVoice::OnWaveBuffer(QUVO_HANDLE instance, QUVO_WAVEBUFFER* buffer, int hiragana) {
    // A notice of another instance, or of a record this voice no longer
    // lends, is not this voice's to play.
    SpeechVoiceRecord* record = RecordOf(buffer);
    if (!record || instance != m_handle || m_textFinished) return 0;
    return PlayBuffer(*record, hiragana);
}

// Answers 1 only when a failure ended the speech and no buffer is at the device. If some still
// are, the Stop makes the device return them, and the last OnWaveDone answers 1 instead.
int CSpeechVoice::PlayBuffer(SpeechVoiceRecord& record, int hiragana) {
    if (record.buffer.error != 0 || record.buffer.filled == 0) return 0;
    // Audio of a text stopped before, or a second notice of a buffer that
    // is already playing, is not played again.
    if (record.buffer.textId != m_textId || (record.header.dwFlags & WHDR_INQUEUE)) return 0;
    // The first playable buffer opens the device; the later ones reuse it.
    if (!m_waveOut) {
        HWAVEOUT device = nullptr;
        if (MMRESULT code = platform::WaveOutOpen(&device, &m_format, m_window)) {
            m_waveOut = nullptr;
            Report("QUVO_20000004", "waveOutOpenに失敗しました。(コード:%x)", code, hiragana);
            Stop(hiragana);
            return m_pending == 0 ? 1 : 0;
        }
        m_waveOut = device;
    }
    // A buffer may be only partly filled, typically the last one. With the full length the device
    // would also play what lies behind the new audio.
    record.header.dwBufferLength = record.buffer.filled;
    if (MMRESULT code = platform::WaveOutPrepareHeader(m_waveOut, &record.header)) {
        Report("QUVO_20000005", "waveOutPrepareHeaderに失敗しました。(コード:%x)", code, hiragana);
        Stop(hiragana);
        return m_pending == 0 ? 1 : 0;
    }
    if (MMRESULT code = platform::WaveOutWrite(m_waveOut, &record.header)) {
        // The header was never queued, so no done notice will come to unprepare it.
        platform::WaveOutUnprepareHeader(m_waveOut, &record.header);
        Report("QUVO_20000006", "waveOutWriteに失敗しました。(コード:%x)", code, hiragana);
        Stop(hiragana);
        return m_pending == 0 ? 1 : 0;
    }
    // Counted only after a successful write, so each count is matched by one OnWaveDone.
    ++m_pending;
    return 0;
}

int CSpeechVoice::OnWaveDone(HWAVEOUT device, WAVEHDR* header) {
    SpeechVoiceRecord* record = RecordOf(header);
    if (!record || device != m_waveOut || m_pending <= 0) return 0;
    --m_pending;
    platform::WaveOutUnprepareHeader(m_waveOut, header);
    // More audio is expected, so the emptied buffer goes back to the engine to be filled again.
    if (!m_textFinished) {
        record->buffer.filled = 0;
        QUVO_addWaveBuffer(m_handle, &record->buffer);
        return 0;
    }
    // With two buffers out when the text was reported done, the first notice leaves 1 and answers
    // 0; the second leaves 0, closes the device and answers 1.
    if (m_pending == 0) {
        CloseWaveOut();
        return 1;
    }
    return 0;
}

int CSpeechVoice::OnTextDone(LPARAM textId) {
    // A report for an earlier text, or for one already stopped, changes nothing.
    if (m_textFinished || textId != static_cast<LPARAM>(m_textId)) return 0;
    m_textFinished = 1;
    // The last buffers may have played before the text was reported done,
    // or nothing was playable: then no done notice is coming.
    if (m_pending == 0) {
        if (m_waveOut)
            CloseWaveOut();
        else if (m_handle)
            QUVO_removeWaveBufferAll(m_handle);
        return 1;
    }
    return 0;
}

void CSpeechVoice::CloseWaveOut() {
    // Blocks the calling thread, trying again every 10 ms while the device still holds buffers;
    // any other result ends the loop.
    while (platform::WaveOutClose(m_waveOut) == WAVERR_STILLPLAYING)
        std::this_thread::sleep_for(kClosePoll);
    m_waveOut = nullptr;
    if (m_handle) QUVO_removeWaveBufferAll(m_handle);
}

int CSpeechVoice::Stop(int hiragana) {
    // The reset makes the device hand back its buffers. m_pending and the open device are left to
    // OnWaveDone, which lends nothing more once m_textFinished is set.
    if (m_waveOut) platform::WaveOutReset(m_waveOut);
    m_textFinished = 1;
    if (m_handle) {
        QUVO_removeWaveBufferAll(m_handle);
        if (QUVO_ERROR code = QUVO_stop(m_handle)) {
            Report("QUVO_20000011", "QUVO_stopに失敗しました。(コード:%x)", code, hiragana);
            return 0;
        }
    }
    return 1;
}

// m_memory stays allocated, because RecordOf needs it to recognize the buffers that come back
// after the engine is gone.
void CSpeechVoice::Close(int hiragana) {
    Stop(hiragana);
    if (m_handle) {
        if (QUVO_ERROR code = QUVO_delete(m_handle))
            Report("QUVO_20000007", "QUVO_deleteが異常終了しました。(コード:%x)", code, hiragana);
        // The handle is dropped even if the deletion failed, so it is not used or deleted again.
        m_handle = nullptr;
    }
}

// Compares addresses only and never reads through the pointer, so an outdated one is simply not
// found.
bool CSpeechVoice::OwnsBuffer(const QUVO_WAVEBUFFER* record) const {
    for (const SpeechVoiceRecord& r : m_records)
        if (record == &r.buffer) return m_memory != nullptr;
    return false;
}

bool CSpeechVoice::OwnsHeader(const WAVEHDR* header) const {
    for (const SpeechVoiceRecord& r : m_records)
        if (header == &r.header) return m_memory != nullptr;
    return false;
}

SpeechVoiceRecord* CSpeechVoice::RecordOf(const QUVO_WAVEBUFFER* record) {
    for (SpeechVoiceRecord& r : m_records)
        if (record == &r.buffer && m_memory) return &r;
    return nullptr;
}

SpeechVoiceRecord* CSpeechVoice::RecordOf(const WAVEHDR* header) {
    for (SpeechVoiceRecord& r : m_records)
        if (header == &r.header && m_memory) return &r;
    return nullptr;
}

// Logs every failure but shows at most one box for each Open. A format without %x may be passed
// too; the code is then ignored.
void CSpeechVoice::Report(const char* id, const char* format, uint32_t code, int hiragana) {
    char text[256];
    std::snprintf(text, sizeof text, format, code);
    foundation::LogWarning(id, text);
    foundation::TraceLog("■■■WRN:%s\n", text);
    if (m_messageShown) return;
    // Set before the box opens, so a further failure reported while it is showing does not open a
    // second one.
    m_messageShown = 1;
    const std::string box = "音声合成処理でエラーが発生しました。";
    if (BoxHandler()) {
        BoxHandler()(box, hiragana);
    } else {
        foundation::ShowMessageBox(ui::CWnd::GetActiveWindow(), box, foundation::kAppTitle,
                                   foundation::MB_OK | foundation::MB_ICONEXCLAMATION, true,
                                   hiragana);
    }
}

}  // namespace kelva::shell
