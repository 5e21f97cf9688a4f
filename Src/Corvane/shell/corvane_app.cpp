/*
 * Takes the browser process from start to end. InitInstance goes from the support-tool probe
 * through settings, fonts and hooks to the first frame, and ExitInstance takes these down after
 * the message loop. In between, OpenNewFrame puts frames on the single document, option changes
 * are broadcast to them, and messages and keys pass through the hooks installed here. Those hooks
 * capture this object, so RemoveHooks must run before it dies.
 */
#include "shell/corvane_app.h"

#include <cstdlib>
#include <ctime>
#include <new>

#include "foundation/app_folders.h"
#include "foundation/logs.h"
#include "foundation/signed_message.h"
#include "foundation/trust_anchor.h"
#include "foundation/update_server.h"
#include "foundation/standard_message_box.h"
#include "foundation/ui/app_option_data.h"
#include "foundation/ui/frame_hooks.h"
#include "foundation/ui/message_box.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "shell/corvane_doc.h"
#include "shell/corvane_frame.h"
#include "shell/shell_ids.h"
#include "ui/keyboard.h"

namespace kelva::shell {

const char* const kFileMutexNames[6] = {
    "mutex_Kelva_ApplicationFile", "mutex_Kelva_WinInfoFile",           "mutex_Kelva_OptionFile",
    "mutex_Kelva_InputUrlFile",    "mutex_Kelva_PreviewStyleSheetFile", "mutex_Kelva_FavoriteFile",
};

AppServices& GetAppServices() {
    static AppServices services;
    return services;
}

bool SoftKeyboardMissing() {
    foundation::TraceLog("software keyboard: none installed\n");
    return false;
}

namespace {

constexpr size_t kProgramPathLimit = 1023;

// Adapts OnOutOfMemory to the new handler's signature, which has no arguments. If it returns,
// operator new tries again and calls it after each further failure.
void OutOfMemory() {
    foundation::OnOutOfMemory(0);
}

}  // namespace

CCorvaneApp::CCorvaneApp() = default;

CCorvaneApp::~CCorvaneApp() {
    CloseInstanceChannel();
    RemoveHooks();
    // Frames borrow the application's settings: they go first.
    m_doc.reset();
}

// The callbacks look up the frame at each call instead of keeping one, because frames come and go
// and OnClose can hand the main role to another.
void CCorvaneApp::InstallFrameHooks() {
    // The buttons of the bars and dialogs ask the frame they work for: the
    // active one, else the main one.
    auto current = [this]() -> CCorvaneFrame* {
        CCorvaneFrame* f = FindForegroundFrame();
        return f ? f : m_mainFrame;
    };
    foundation::FrameHooks& hooks = foundation::GetFrameHooks();
    hooks.setAutoScan = [current](bool restart) {
        if (CCorvaneFrame* f = current()) f->SetAutoScan(restart);
    };
    hooks.showCommandHelp = [current](UINT id) {
        if (CCorvaneFrame* f = current()) f->ShowCommandHelp(id);
    };
    hooks.colorSetIndex = [current]() -> int32_t {
        CCorvaneFrame* f = current();
        return f ? f->Options().m_colorSize.GetColorNumber() : -1;
    };
    hooks.presetColors = [this](int32_t index, COLORREF& text, COLORREF& back) {
        // With 5 patterns, indexes 0 to 4 pass. On a refusal text and back are left untouched. The
        // three link colours are fetched and dropped, since the caller takes just these two.
        if (index < 0 || index >= m_config.m_colorPatternCount) return false;
        COLORREF link, active, visited;
        m_config.GetColorPattern(index, text, link, active, visited, back);
        return true;
    };
    m_frameHooksInstalled = true;
}

void CCorvaneApp::InstallHooks() {
    ui::SetAppMessageFilter([this](MSG* msg) { return PreTranslateMessage(msg); });
    ui::SetKeyHook([this](UINT vk, bool down) {
        // Acting on the release means that holding PrintScreen down prints once, not at each
        // repeat.
        if (!down) OnHookKey(vk);
        return false;
    });
    m_hooksInstalled = true;
}

// The two groups of hooks have separate flags because InitInstance installs them at different
// points and can fail in between. The flags also let ExitInstance and the destructor both call
// this.
void CCorvaneApp::RemoveHooks() {
    if (m_frameHooksInstalled) foundation::GetFrameHooks() = foundation::FrameHooks{};
    m_frameHooksInstalled = false;
    if (!m_hooksInstalled) return;
    ui::SetKeyHook(nullptr);
    ui::SetAppMessageFilter(nullptr);
    m_hooksInstalled = false;
}

std::string CCorvaneApp::GetProgramFolder() const {
    return foundation::ProgramFolder();
}

std::string CCorvaneApp::GetUserDataFolder() {
    return foundation::UserDataFolder();
}

const std::string& CCorvaneApp::GetUserName() const {
    return foundation::UserName();
}

foundation::COptionData& CCorvaneApp::GetOptions() {
    return foundation::GetAppOptionData();
}

// True means the program must not start. The lock is only a probe, taken and given back at once. A
// lock held elsewhere gives true without a word, a failed attempt is logged, and a failed release
// is reported and blocks the start as well.
bool CCorvaneApp::CheckSupportToolMutex() {
    platform::NamedMutex mutex(kSupportToolMutex);
    platform::LockResult r = mutex.TryLock();
    if (platform::Holds(r)) {
        if (mutex.Unlock()) return false;
        foundation::ReportError(
            "COMN_30000101",
            "ダウンロードツール二重起動防止用ミューテックスの解放に失敗しました。");
        return true;
    }
    if (r == platform::LockResult::Failed) {
        std::string text =
            "ダウンロードツール二重起動防止用ミューテックスの確保に失敗しました。\n\t理由:";
        text += "ロックファイルを開けません。";
        foundation::LogError("COMN_30000102", text.c_str());
    }
    return true;
}

void CCorvaneApp::SetProgramFolder() {
    m_programFolder = GetProgramFolder();
    if (m_programFolder.size() > kProgramPathLimit)
        foundation::FatalDataError(__FILE__, __LINE__, m_programFolder.c_str(),
                                   m_programFolder.size());
}

void CCorvaneApp::CreateFileMutexes() {
    m_fileMutexes.clear();
    for (const char* name : kFileMutexNames)
        m_fileMutexes.push_back(std::make_unique<platform::NamedMutex>(name));
}

void CCorvaneApp::DeleteFileMutexes() {
    m_fileMutexes.clear();
}

bool CCorvaneApp::IsUserAdministrator() {
    return platform::IsUserAdministrator();
}

// Sizes are in tenths of a point, so 100 is 10 points. The table order must match the getters,
// which read m_fonts[0] to m_fonts[3] as 10, 12, 16 and 24 points. Calling this again invalidates
// font pointers handed out before.
void CCorvaneApp::CreateFonts() {
    DeleteFonts();
    struct FontSize {
        int tenths;
        int weight;
    };
    constexpr FontSize sizes[4] = {{100, 800}, {120, 800}, {160, 800}, {240, 400}};
    for (int i = 0; i < 4; ++i) {
        m_fonts[i] = std::make_unique<ui::CFont>();
        m_fonts[i]->CreatePointFont(sizes[i].tenths, ui::kFacePGothic, sizes[i].weight);
    }
}

void CCorvaneApp::DeleteFonts() {
    for (auto& f : m_fonts) f.reset();
}

// The steps depend on their order: the program folder feeds the hiragana converter, the options
// give the start address, and fonts and hooks are in place before the first frame opens. After a
// failure, whatever was already set up is left to the destructor.
bool CCorvaneApp::InitInstance(const std::vector<std::string>& args, int* exitCode) {
    // Every way of not starting ends the program with 1.
    *exitCode = 1;
    if (CheckSupportToolMutex()) return false;
    std::set_new_handler(OutOfMemory);
    SetProgramFolder();
    CreateFileMutexes();
    if (m_openDisplay && !m_openDisplay()) return false;
    if (!LoadSettings()) return false;
    foundation::ReportInfo("COMN_00000001", "起動しました。");
    // Administrator-signed data is checked against the identity the trust
    // certificate names.
    foundation::CSignedMessage::SetAdministratorIdentity(
        foundation::CSignedMessage::AdministratorIdentityOf(foundation::BuiltInTrustCertificate()));
    if (!PrepareUserFiles()) return false;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    CreateFonts();
    AppServices& services = GetAppServices();
    if (!services.initHiraganaConverter(m_programFolder, GetUserDataFolder())) {
        const char* text = "ひらがな変換ライブラリの初期化でエラーが発生しました。";
        foundation::ReportError("COMN_30000005", text);
        foundation::ShowStandardMessageBox(text);
        return false;
    }
    m_startUrl = GetOptions().m_etc.m_firstPage;
    InstallHooks();
    ProcessCommandLine(args);
    platform::DeleteFile(GetUserDataFolder() + "Temp/Kelvaupdate.exe");
    CCorvaneFrame* frame = OpenNewFrame();
    if (!frame) return false;
    InstallFrameHooks();
    m_started = true;
    frame->Window().BringToTop();
    // OnClose records a maximised window as an empty rectangle, so an empty one opens the first
    // frame maximised.
    if (IsRectEmpty(m_windowInfo.m_frameRect)) frame->Window().Show(SW_SHOWMAXIMIZED);
    DetectPdfReader();
    OpenInstanceChannel();
    foundation::TraceLog("[PDF] m_isPdfReadable=%d m_isAcrobat6=%d\n", m_isPdfReadable,
                         m_isAcrobat6);
    // Posted, not sent: the handler may ask the user about an update, which has to wait until the
    // message loop runs.
    platform::PostMessage(frame->Handle(), UWM_START_INPUT_SUPPORT, 0, 0);
    *exitCode = 0;
    return true;
}

// The hooks go first, so that no callback reaches a frame during shut-down. Settings are saved
// while the file mutexes still exist. A failed save shows a message but leaves the exit code as
// loopResult.
int CCorvaneApp::ExitInstance(int loopResult) {
    AppServices& services = GetAppServices();
    CloseInstanceChannel();
    RemoveHooks();
    services.destroyDwellClick();
    SaveSettings();
    services.termHiraganaConverter();
    DeleteFileMutexes();
    foundation::ReportInfo("COMN_00000002", "終了しました。");
    DeleteFonts();
    m_doc.reset();
    m_mainFrame = nullptr;
    return loopResult;
}

// The result depends on the address history alone; the outcome of saving the window data is not
// looked at.
bool CCorvaneApp::SaveSettings() {
    m_windowInfo.Save();
    if (SaveInputUrl()) return true;
    foundation::ShowStandardMessageBox("データは保存されませんでした。");
    return false;
}

// Until AddFrame the new frame belongs to the local pointer, so an early return destroys it
// together with its window, while a document already made is kept for the next try. The frame is
// activated after the document lists it, so that FindForegroundFrame and broadcasts can reach it
// by then.
CCorvaneFrame* CCorvaneApp::OpenNewFrame(IFrameView* related) {
    if (!m_windowFactory) return nullptr;
    if (!m_doc) {
        m_doc = std::make_unique<CCorvaneDoc>();
        if (!m_doc->OnNewDocument()) {
            m_doc.reset();
            return nullptr;
        }
    }
    bool first = m_mainFrame == nullptr;
    auto frame = std::make_unique<CCorvaneFrame>(*this, *m_doc, m_windowFactory());
    if (!frame->LoadFrame(first)) return nullptr;
    if (m_viewFactory) {
        std::unique_ptr<IFrameView> view = m_viewFactory(*frame, related);
        if (!view) return nullptr;
        frame->AdoptView(std::move(view));
    }
    CCorvaneFrame* raw = frame.get();
    m_doc->AddFrame(std::move(frame));
    if (first) m_mainFrame = raw;
    raw->ActivateFrame(-1);
    if (raw->GetView()) raw->GetView()->OnInitialUpdate();
    return raw;
}

void CCorvaneApp::EndApplication() {
    if (m_doc) {
        // A copy, because CloseFrame removes entries from the list being walked. The closed
        // objects live on in the document, which lets a frame call this from its own OnClose.
        std::vector<CCorvaneFrame*> frames = m_doc->Frames();
        for (CCorvaneFrame* f : frames) m_doc->CloseFrame(f);
    }
    m_mainFrame = nullptr;
    platform::PostQuitMessage(0);
}

CCorvaneFrame* CCorvaneApp::FindForegroundFrame() const {
    if (!m_doc) return nullptr;
    for (CCorvaneFrame* f : m_doc->Frames())
        if (f->Window().IsActive()) return f;
    return nullptr;
}

bool CCorvaneApp::BroadcastOptionChange(WPARAM flags, bool notify) {
    if (m_doc) {
        // Copied because SendMessage runs each handler to its end before returning, and a handler
        // may change the document's list.
        std::vector<CCorvaneFrame*> frames = m_doc->Frames();
        for (CCorvaneFrame* f : frames)
            platform::SendMessage(f->Handle(), UWM_OPTION_CHANGED, flags, 0);
    }
    if (notify) NotifyOtherInstances(static_cast<uint32_t>(flags));
    return true;
}

// The modifiers are recorded before the filter can wait, since the user may let go of Ctrl while
// WaitKeyReleased waits for the letter. After Ctrl+N, ModifiersOfKey still answers that Ctrl was
// down when the frame looks up the accelerator.
bool CCorvaneApp::PreTranslateMessage(MSG* msg) {
    KeyModifiers mods{ui::IsKeyDown(VK_MENU), ui::IsKeyDown(VK_CONTROL), ui::IsKeyDown(VK_SHIFT)};
    UINT vk = static_cast<UINT>(msg->wParam);
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        m_lastKey = vk;
        m_lastKeyMods = mods;
    }
    KeyFilterResult r = FilterAppMessage(msg->message, vk, mods, GetOptions().m_etc.m_rightClick);
    if (r.swallow) return true;
    if (r.drain) ui::WaitKeyReleased(vk);
    return false;
}

KeyModifiers CCorvaneApp::ModifiersOfKey(UINT vk) const {
    if (vk == m_lastKey && m_lastKey != 0) return m_lastKeyMods;
    return {ui::IsKeyDown(VK_MENU), ui::IsKeyDown(VK_CONTROL), ui::IsKeyDown(VK_SHIFT)};
}

void CCorvaneApp::OnHookKey(UINT vk) {
    if (vk != VK_SNAPSHOT) return;
    CCorvaneFrame* frame = FindForegroundFrame();
    if (frame && frame->GetView()) frame->GetView()->Print();
}

CCorvaneApp& GetCorvaneApp() {
    static CCorvaneApp app;
    return app;
}

// The callbacks capture this object, which is sound because the server lives only until the end of
// this call. Any answer to the question other than Yes counts as a refusal.
bool CCorvaneApp::CheckForUpdate(int32_t hiraganaFlag) {
    foundation::CUpdateServer::Services services;
    services.isUserAdministrator = [] { return IsUserAdministrator(); };
    services.userDataFolder = [this] { return GetUserDataFolder(); };
    services.writeNavigateFile = [this](const std::string& url) { return WriteNavigateFile(url); };
    services.startSupportTool = [this] { return StartSupportTool(); };
    services.askUser = [](int32_t flag) {
        return foundation::ShowMessageBox(ui::CWnd::GetActiveWindow(),
                                          "新しいバージョンの Kelva が、このウェブサイトにあります。\n"
                                          "更新しますか？ (Kelva は終了します)",
                                          "", foundation::MB_YESNO, false, flag) == IDYES;
    };
    services.get = foundation::CUpdateServer::HttpGet;
    services.now = [] { return std::time(nullptr); };
    services.makeVerifier = [] { return std::make_unique<foundation::CSignedMessage>(); };
    foundation::CUpdateServer server(std::move(services));
    server.SetBaseURL(m_config.m_updateServer);
    return server.CheckForUpdate(hiraganaFlag);
}

}  // namespace kelva::shell
