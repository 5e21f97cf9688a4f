// The application object of the browser program: one instance for the
// life of the process, reached through GetCorvaneApp() (tests make their
// own). It starts the program in a fixed order (InitInstance), opens the
// one document and its first frame, ends the program in a fixed order
// (ExitInstance), owns the settings objects, the fonts, the file mutexes,
// the address input history "InputURL.dat" and the return-page file
// "Temp/navigate.dat", and answers the questions the rest of the program
// asks it: where the program and the user's data live, who the user is,
// which fonts to use. Paths are CP932 and end in "/". User-interface
// thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/input_history.h"
#include "foundation/instance_notice.h"
#include "foundation/option_data.h"
#include "foundation/system_config.h"
#include "foundation/window_info.h"
#include "platform/instance_channel.h"
#include "platform/named_mutex.h"
#include "shell/app_services.h"
#include "shell/frame_window.h"
#include "shell/key_filter.h"
#include "ui/dc.h"

namespace kelva::shell {

class CCorvaneDoc;
class CCorvaneFrame;

class CCorvaneApp {
  public:
    // Makes the window of each new frame; the program gives GTK windows.
    using WindowFactory = std::function<std::unique_ptr<IFrameWindow>()>;
    // Opens the display; false when there is none.
    using DisplayOpener = std::function<bool()>;
    // Makes the view of a new frame (related: the view whose page asked for
    // the frame); null when it cannot be made.
    using ViewFactory =
        std::function<std::unique_ptr<IFrameView>(CCorvaneFrame& frame, IFrameView* related)>;

    static constexpr size_t kInputHistoryLimit = 100;  // entries written

    CCorvaneApp();
    virtual ~CCorvaneApp();
    CCorvaneApp(const CCorvaneApp&) = delete;
    CCorvaneApp& operator=(const CCorvaneApp&) = delete;

    void SetWindowFactory(WindowFactory factory) { m_windowFactory = std::move(factory); }
    void SetDisplayOpener(DisplayOpener opener) { m_openDisplay = std::move(opener); }
    void SetViewFactory(ViewFactory factory) { m_viewFactory = std::move(factory); }

    // Start-up. args are the command-line arguments after the program
    // path. True: the program runs (the first frame is shown). False: it
    // ends at once with *exitCode (1 while the support tool runs, else 0),
    // after any message the failure shows.
    bool InitInstance(const std::vector<std::string>& args, int* exitCode);
    // Shut-down after the message loop ended with loopResult; returns the
    // program's exit code.
    int ExitInstance(int loopResult);

    // A copy of the folder of the program's own executable.
    std::string GetProgramFolder() const;
    // The user may install software (the update check runs only then).
    static bool IsUserAdministrator();
    // The per-user data folder "<application data>/Norvik/Kelva/"; it is
    // not created here. Each call also records the log-on name as the
    // program's user name (see GetUserName).
    std::string GetUserDataFolder();
    // The user name recorded by the last GetUserDataFolder call: the log-on
    // name, or "[Kelva+DefaultUser]" when it is empty or cannot be read.
    const std::string& GetUserName() const;

    foundation::CSystemConfig& GetConfig() { return m_config; }
    foundation::COptionData& GetOptions();
    foundation::CWindowInfo& GetWindowInfo() { return m_windowInfo; }
    const std::string& GetStartUrl() const { return m_startUrl; }
    // The start address, emptied: only the first view opens it.
    std::string TakeStartUrl() { return std::exchange(m_startUrl, std::string()); }
    int& DialogOpenFlag() { return m_dialogOpen; }
    int IsPdfReadable() const { return m_isPdfReadable; }
    int IsAcrobat6() const { return m_isAcrobat6; }

    // Fonts owned by the application; callers never delete them.
    // The interface fonts, or null before the start made them.
    const ui::CFont* GetFont10Bold() const { return m_fonts[0].get(); }
    const ui::CFont* GetFont12Bold() const { return m_fonts[1].get(); }
    const ui::CFont* GetFont16Bold() const { return m_fonts[2].get(); }
    const ui::CFont* GetFont24() const { return m_fonts[3].get(); }

    // The address history, newest first.
    const std::vector<std::string>& GetInputHistory() const { return m_inputHistory; }
    // Inserts the address at the front unless an entry equals it ignoring
    // case; true when inserted.
    bool AddInputUrl(const std::string& url);
    bool LoadInputUrl();
    bool SaveInputUrl();
    // Writes "Temp/navigate.dat" with the page to open at the next start.
    bool WriteNavigateFile(const std::string& url);

    // The document and its frames.
    CCorvaneDoc* GetDocument() const { return m_doc.get(); }
    CCorvaneFrame* GetMainFrame() const { return m_mainFrame; }
    void SetMainFrame(CCorvaneFrame* frame) { m_mainFrame = frame; }
    // The new-document command: the document (made once) and a new frame
    // on it, shown. Null when the frame cannot be created.
    CCorvaneFrame* OpenNewFrame(IFrameView* related = nullptr);
    // Closes every frame and ends the message loop.
    void EndApplication();
    // The frame whose window is the active one, or null.
    CCorvaneFrame* FindForegroundFrame() const;

    // Sends UWM_OPTION_CHANGED with the flags to every frame, then, with
    // notify, tells the other copies. Returns true.
    bool BroadcastOptionChange(WPARAM flags, bool notify);
    // Saves "Option.dat" and tells the other copies of this user; true
    // when one was found.
    bool NotifyOtherInstances(uint32_t flags);
    // Listens for the other copies' notices, which reach the main frame
    // as WM_COPYDATA; false when the channel cannot be opened (the program
    // runs on without it).
    bool OpenInstanceChannel();
    void CloseInstanceChannel();

    // Starts the support tool "Kelvasupport" in the program folder; true
    // when it runs.
    bool StartSupportTool();
    // The dictionary update a signed page manifest asks for: writes the
    // page to open again and the support tool's parameter file, then starts
    // the tool. 1 when it was started; otherwise 0, after telling the user.
    int StartDictionaryUpdate(const std::string& navigateUrl, const std::string& baseUrl);
    // Asks the configured update server for a newer version and, when the
    // user agrees, starts the version-up; true when the support tool was
    // started (it then closes the program).
    bool CheckForUpdate(int32_t hiraganaFlag);

    // The key filter: true swallows the message. Waits out drained keys.
    bool PreTranslateMessage(MSG* msg);
    // Alt, Ctrl and Shift as they were when this key went down (the key's
    // wait may have seen them go up since); the current state for a key
    // the filter has not seen.
    KeyModifiers ModifiersOfKey(UINT vk) const;
    // The keyboard hook's action on a key going up (PrintScreen prints the
    // active frame's page).
    void OnHookKey(UINT vk);

  private:
    UINT m_lastKey = 0;
    KeyModifiers m_lastKeyMods;
    bool CheckSupportToolMutex();
    void SetProgramFolder();
    void CreateFileMutexes();
    void DeleteFileMutexes();
    bool LoadSettings();
    bool PrepareUserFiles();
    void CreateFonts();
    void DeleteFonts();
    void ProcessCommandLine(const std::vector<std::string>& args);
    bool SaveSettings();
    // The key filter and the keyboard hook of the window layer.
    void InstallHooks();
    void RemoveHooks();
    // What the owner-drawn buttons ask of the frame.
    void InstallFrameHooks();
    void DeliverNotices();
    // PDF pages can be read aloud when the PDF text library works.
    void DetectPdfReader();

    WindowFactory m_windowFactory;
    DisplayOpener m_openDisplay;
    ViewFactory m_viewFactory;
    foundation::CSystemConfig m_config;
    foundation::CWindowInfo m_windowInfo;
    std::vector<std::string> m_inputHistory;
    std::string m_startUrl;
    std::vector<std::unique_ptr<platform::NamedMutex>> m_fileMutexes;
    int m_dialogOpen = 0;
    std::string m_programFolder;
    std::unique_ptr<ui::CFont> m_fonts[4];
    int m_isAcrobat6 = 0;
    int m_isPdfReadable = 0;
    std::unique_ptr<CCorvaneDoc> m_doc;
    CCorvaneFrame* m_mainFrame = nullptr;
    bool m_started = false;
    bool m_hooksInstalled = false;
    bool m_frameHooksInstalled = false;
    // Notices of other copies, taken on the channel's thread and handed to
    // the user-interface thread through the notice window.
    platform::InstanceChannel m_instanceChannel;
    HWND m_noticeWindow = nullptr;
    std::mutex m_noticeMutex;
    std::deque<std::string> m_notices;
};

// The one application object.
CCorvaneApp& GetCorvaneApp();

// The lines of "InputURL.dat" (CR LF or LF), one address each, in order.
using foundation::ParseInputHistory;

// The names of the six file mutexes, in the order they are made.
extern const char* const kFileMutexNames[6];
inline constexpr const char* kSupportToolMutex = "mutex_Kelva_support_tool";
// The support tool beside the program, and its parameter file in the user
// data folder.
inline constexpr const char* kSupportToolName = "Kelvasupport";
inline constexpr const char* kSupportParameterFile = "Temp/Kelvasupport.dat";
// The notice between copies (foundation/instance_notice.h).
using foundation::kInstanceNoticeNameSize;
using foundation::kInstanceNoticeSize;
using foundation::MakeInstanceNotice;

}  // namespace kelva::shell
