#include "shell/reading_aloud.h"

#include "foundation/logs.h"
#include "shell/shell_ids.h"

namespace kelva::shell {

CReadingAloud::CReadingAloud(IReadingHost& host, std::string programFolder,
                             foundation::CCvOptionSpeechData& options,
                             const CSpeechVoice::SpeechDictionaries* dictionaries)
    : m_host(host),
      m_programFolder(std::move(programFolder)),
      m_options(options),
      m_dictionaries(dictionaries) {
    m_window = platform::CreateWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        return OnMessage(msg, w, l);
    });
}

CReadingAloud::~CReadingAloud() {
    // The voices go first: a device that still plays hands its buffers
    // back to the window, which must then still be there to drop them.
    int hiragana = m_host.HiraganaFlag();
    if (m_body) m_body->Close(hiragana);
    if (m_link) m_link->Close(hiragana);
    m_body.reset();
    m_link.reset();
    platform::DestroyWindow(m_window);
}

void CReadingAloud::Post(UINT msg, WPARAM wParam) {
    platform::PostMessage(m_window, msg, wParam, 0);
}

LRESULT CReadingAloud::Send(UINT msg, WPARAM wParam) {
    return platform::SendMessage(m_window, msg, wParam, 0);
}

LRESULT CReadingAloud::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case UWM_READ_OPEN:
            OnReadOpen();
            return 0;
        case UWM_READ_CLOSE:
            return OnReadClose();
        case UWM_READ_SPEAK:
            OnReadSpeak();
            return 0;
        case UWM_READ_NEXT:
            OnReadNext(wParam == 1);
            return 0;
        case QUVO_MESSAGE_BASE + QUVO_NOTIFY_WAVEBUFFER:
            // A voice that ends its chunk here (a device failure) gets no
            // done notice: the next chunk is asked for at once.
            if (CSpeechVoice* voice = ChunkVoiceObject()) {
                if (voice->OnWaveBuffer(reinterpret_cast<QUVO_HANDLE>(wParam),
                                        reinterpret_cast<QUVO_WAVEBUFFER*>(lParam),
                                        m_host.HiraganaFlag()))
                    Post(UWM_READ_SPEAK);
            }
            return 0;
        case QUVO_MESSAGE_BASE + QUVO_NOTIFY_TEXTDONE:
            // Likewise a chunk that left nothing at the device.
            if (CSpeechVoice* voice = ChunkVoiceObject()) {
                if (voice->OnTextDone(lParam)) Post(UWM_READ_SPEAK);
            }
            return 0;
        case MM_WOM_DONE:
            OnWaveOutDone(reinterpret_cast<HWAVEOUT>(wParam), reinterpret_cast<WAVEHDR*>(lParam));
            return 0;
        default:
            return 0;
    }
}

CSpeechVoice* CReadingAloud::ChunkVoiceObject() const {
    if (m_chunkVoice == 1) return m_body.get();
    if (m_chunkVoice == 2) return m_link.get();
    return nullptr;
}

void CReadingAloud::Start() {
    Send(UWM_READ_NEXT, 1);
}

void CReadingAloud::OnReadNext(bool restart) {
    if (IPdfSentences* pdf = m_host.PdfPage()) {
        if (pdf->IsAtEnd()) {
            End();
            return;
        }
        m_chunk = pdf->GetNextSentence();
        m_chunkVoice = 1;
        m_pdfChunk = true;
        m_host.FocusReadButton();
        m_host.ShowChunk(m_chunk);
    } else {
        // The page answers while the queue runs on: a done notice of the
        // stopped voices must not fetch another chunk meanwhile.
        ReadingChunk chunk;
        m_fetching = true;
        const bool got = m_host.GetNextChunk(restart, chunk);
        m_fetching = false;
        if (!got) return;
        if (chunk.end) {
            End();
            return;
        }
        m_host.ShowChunk(chunk.text);
        m_chunkVoice = chunk.link ? 2 : 1;
        m_chunk = chunk.text;
        m_pdfChunk = false;
        m_place = std::move(chunk);
        m_place.text.clear();
    }
    if (restart) m_openPending = true;
    Post(restart ? UWM_READ_OPEN : UWM_READ_SPEAK);
}

void CReadingAloud::OnReadOpen() {
    // Reading was stopped before the voices opened.
    if (!m_openPending) return;
    if (Send(UWM_READ_CLOSE) == 1) {
        // The old voices were closed; their last notices may still be
        // queued, so the new ones open after them.
        Post(UWM_READ_OPEN);
        return;
    }
    m_openPending = false;
    m_stopped = false;
    const int hiragana = m_host.HiraganaFlag();
    m_options.m_pitch = kBodyPitch;
    m_body = m_host.MakeVoice();
    bool bodyOpen =
        m_body->Open(m_programFolder, &m_options, m_dictionaries, m_window, 1, hiragana) == 1;
    m_options.m_pitch = kLinkPitch;
    m_link = m_host.MakeVoice();
    bool linkOpen =
        m_link->Open(m_programFolder, &m_options, m_dictionaries, m_window, 2, hiragana) == 1;
    if (!bodyOpen || !linkOpen) {
        // The voice that failed has told the user; reading does not start.
        foundation::TraceLog("reading: a voice did not open\n");
        return;
    }
    if (!m_host.GetHold()) m_host.ShowReadingState(true);
    // The hold has kept the reading state through the reopening; left set,
    // a later stop between chunks would leave the menu bar reading.
    m_host.SetHold(false);
    Post(UWM_READ_SPEAK);
}

LRESULT CReadingAloud::OnReadClose() {
    const int hiragana = m_host.HiraganaFlag();
    const bool both = m_body && m_link;
    if (m_body) m_body->Close(hiragana);
    m_body.reset();
    if (m_link) m_link->Close(hiragana);
    m_link.reset();
    if (both && !m_host.GetHold()) m_host.ShowReadingState(false);
    return both ? 1 : 0;
}

void CReadingAloud::OnReadSpeak() {
    const int hiragana = m_host.HiraganaFlag();
    if (m_stopped) {
        m_host.SetHold(false);
        Send(UWM_READ_CLOSE);
        return;
    }
    if (m_fetching) return;
    if (m_chunk.empty()) {
        Post(UWM_READ_NEXT, 0);
        return;
    }
    if (m_openPending) return;
    if (m_pdfChunk) {
        if (m_body && !m_body->Speak(m_chunk, hiragana)) {
            m_host.SetHold(false);
            Send(UWM_READ_CLOSE);
        }
        m_chunk.clear();
        return;
    }
    // Reading restarts with new voices: the chunk waits for them. A done
    // notice of the old voices' last buffer must not have it spoken by
    // the voices about to close.
    if (m_openPending) return;
    CSpeechVoice* voice = ChunkVoiceObject();
    if (!voice) {
        m_chunk.clear();
        return;
    }
    if (voice->IsSilent(m_chunk, hiragana)) {
        Post(UWM_READ_NEXT, 0);
        m_chunk.clear();
        return;
    }
    std::string text = m_chunk;
    if (m_options.m_pauseAtParagraph == "する" && m_options.m_pauseUnits > 0) {
        std::string pause;
        for (int i = 0; i < m_options.m_pauseUnits; ++i) pause += kParagraphPauseText;
        if (m_place.paragraphPosition == 1)
            text = pause + text;
        else if (m_place.paragraphPosition == 2 || m_place.paragraphEnd)
            text += pause;
    }
    if (!voice->Speak(text, hiragana)) {
        m_host.SetHold(false);
        Send(UWM_READ_CLOSE);
    }
    m_chunk.clear();
}

void CReadingAloud::OnWaveOutDone(HWAVEOUT device, WAVEHDR* header) {
    for (CSpeechVoice* voice : {m_body.get(), m_link.get()}) {
        if (voice && voice->GetPendingCount() > 0 && voice->OnWaveDone(device, header))
            Post(UWM_READ_SPEAK);
    }
}

void CReadingAloud::Stop() {
    const int hiragana = m_host.HiraganaFlag();
    if (m_body) m_body->Stop(hiragana);
    if (m_link) m_link->Stop(hiragana);
    m_stopped = true;
    m_openPending = false;
    if (!m_host.GetHold()) m_host.ShowReadingState(false);
    m_host.SetHold(false);
}

void CReadingAloud::End() {
    m_host.SetHold(false);
    Send(UWM_READ_CLOSE);
    m_host.OnReadingEnd();
}

void CReadingAloud::HaltVoices(IPdfSentences* pdf, int stepBack) {
    const int hiragana = m_host.HiraganaFlag();
    if (m_body) m_body->Stop(hiragana);
    if (m_link) m_link->Stop(hiragana);
    if (pdf) {
        m_stopped = true;
        if (stepBack != 0) pdf->StepBack(stepBack);
    }
}

void CReadingAloud::ChangeLevel(uint32_t& value, int delta) {
    if (delta > 0)
        value = value >= kMaxLevel ? kMaxLevel : value + 1;
    else
        value = value == 0 ? 0 : (value > kMaxLevel ? kMaxLevel : value - 1);
}

bool CReadingAloud::OnReadCommand(UINT command) {
    switch (command) {
        case ID_READ_REPEAT:
        case ID_READ_FROM_CARET:
        case ID_READ_SPEED_UP:
        case ID_READ_SPEED_DOWN:
        case ID_READ_VOLUME_UP:
        case ID_READ_VOLUME_DOWN:
            break;
        default:
            return false;
    }
    if (!m_host.IsReadingState()) return true;
    IPdfSentences* pdf = m_host.PdfPage();
    switch (command) {
        case ID_READ_REPEAT:
            // On a PDF page the position is already past the sentence being
            // read: reading goes on with the next one. On a page the chunk
            // being read is read again.
            HaltVoices(pdf, 0);
            m_host.SetHold(true);
            Send(UWM_READ_NEXT, 1);
            return true;
        case ID_READ_FROM_CARET:
            m_host.SetHold(true);
            if (pdf) {
                HaltVoices(pdf, 2);
            } else {
                Stop();
                m_host.SetHold(true);
                if (!m_host.StartAtCaret()) return true;
            }
            Send(UWM_READ_NEXT, 1);
            return true;
        default:
            break;
    }
    // Speed and volume: the sentence or chunk being read is read again
    // with new voices at the new setting.
    HaltVoices(pdf, 1);
    if (command == ID_READ_SPEED_UP) ChangeLevel(m_options.m_speed, +1);
    if (command == ID_READ_SPEED_DOWN) ChangeLevel(m_options.m_speed, -1);
    if (command == ID_READ_VOLUME_UP) ChangeLevel(m_options.m_volume, +1);
    if (command == ID_READ_VOLUME_DOWN) ChangeLevel(m_options.m_volume, -1);
    Send(UWM_READ_NEXT, 1);
    return true;
}

}  // namespace kelva::shell
