/*
 * Shows download progress in one of two ways behind IProgressUi: as a dialog with a painted bar,
 * or as lines on standard error. Neither box ends the download itself. A press of the cancel
 * button or a signal only sets a flag, which HasUserCancelled reports when the download asks. The
 * window handles its events only when one of its calls pumps them, so a long job must keep calling
 * PumpOne to keep it responsive.
 */
#include "progress_window.h"

#include <csignal>
#include <cstdio>

#include "platform/cp932.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_loop.h"

namespace kelva::support {

namespace {

constexpr UINT kProgressTemplate = 3101;
constexpr UINT kLineId = 3102;
constexpr UINT kBarId = 3103;

// The bar: a frame, filled from the left as far as the download has come.
class CProgressBar : public ui::CWnd {
  public:
    void SetPos(int64_t completed, int64_t total) {
        m_completed = completed;
        m_total = total;
        Invalidate();
    }

  protected:
    void OnPaint(ui::CDC& dc) override {
        const RECT all = GetClientRect();
        dc.FillSolidRect(all, RGB(255, 255, 255));
        // Before a total is known it is 0; the bar then stays empty and the division is skipped.
        if (m_total > 0) {
            RECT done = all;
            // Multiplied first and in 64 bits: 2,500 of 10,000 on a width of 200 gives 50.
            // Dividing first would give 0 until the very end, and 32 bits would overflow on large
            // files.
            done.right = all.left + LONG((all.right - all.left) * m_completed / m_total);
            dc.FillSolidRect(done, RGB(0, 90, 170));
        }
        dc.FrameRect(all, RGB(0, 0, 0));
    }

  private:
    int64_t m_completed = 0;
    int64_t m_total = 0;
};

class CProgressWnd : public ui::CDialog, public IProgressUi {
  public:
    CProgressWnd() : CDialog(kProgressTemplate) {
        RegisterTemplateOnce();
        BindControl(kLineId, &m_line);
        BindControl(kBarId, &m_bar);
    }
    // Destroyed here, while m_line and m_bar, which are bound to the window's controls, still
    // exist.
    ~CProgressWnd() override { DestroyWindow(); }

    int SetAnimation(unsigned) override { return 0; }
    int SetTitle(const std::string& cp932) override {
        m_title = cp932;
        // Before Start there is no window yet; the text is only kept, and Start puts it in.
        if (GetSafeHwnd()) SetWindowText(cp932);
        return 0;
    }
    int SetLine(int line, const std::string& cp932) override {
        // The template has a single text line, so another number is an error, which
        // CProgressDialog logs.
        if (line != 1) return -1;
        m_text = cp932;
        if (GetSafeHwnd()) m_line.SetWindowText(cp932);
        ui::PumpPending();
        return 0;
    }
    int Start() override {
        if (!Create(nullptr)) return -1;
        SetWindowText(m_title);
        m_line.SetWindowText(m_text);
        if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->SetFocus();
        ui::PumpPending();
        return 0;
    }
    int Stop() override {
        // Hidden, not destroyed, so that a later SetLine still finds its control; VersionUp
        // changes the line after stopping the box.
        if (GetSafeHwnd()) ShowWindow(false);
        ui::PumpPending();
        return 0;
    }
    int SetProgress(int64_t completed, int64_t total) override {
        m_bar.SetPos(completed, total);
        return 0;
    }
    bool HasUserCancelled() override { return m_cancelled; }
    void PumpOne() override { ui::PumpPending(); }

  protected:
    // The window stays open after a cancel, until the action notices the flag and ends.
    void OnCancel() override { m_cancelled = true; }
    void OnOK() override {}

  private:
    static void RegisterTemplateOnce() {
        // Templates are found by number, so a second box in the same process uses the one already
        // registered.
        if (ui::FindDialogTemplate(kProgressTemplate)) return;
        ui::DialogTemplate t;
        t.caption = "Kelva";
        t.width = 300;
        t.height = 96;
        t.fontTenths = 120;
        t.items = {
            {ui::DialogItem::Static, kLineId, "", {10, 8, 290, 36}, 0},
            {ui::DialogItem::Custom, kBarId, "", {10, 42, 290, 56}, 0},
            {ui::DialogItem::Button,
             UINT(IDCANCEL),
             "キャンセル",
             {200, 66, 290, 88},
             WS_TABSTOP | BS_DEFPUSHBUTTON},
        };
        ui::RegisterDialogTemplate(kProgressTemplate, t);
    }

    ui::CStatic m_line;
    CProgressBar m_bar;
    std::string m_title, m_text;
    bool m_cancelled = false;
};

// Global because a signal handler gets no object, and of this type because a handler may safely
// write little else. The constructor clears it, so that a cancel of an earlier box does not count
// for the next.
volatile std::sig_atomic_t gTextCancel = 0;

class CProgressText : public IProgressUi {
  public:
    CProgressText() {
        gTextCancel = 0;
        // While this object lives, the two signals no longer end the process; the handlers found
        // here are put back by the destructor.
        m_oldInt = std::signal(SIGINT, OnSignal);
        m_oldTerm = std::signal(SIGTERM, OnSignal);
    }
    ~CProgressText() override {
        std::signal(SIGINT, m_oldInt);
        std::signal(SIGTERM, m_oldTerm);
    }
    int SetAnimation(unsigned) override { return 0; }
    int SetTitle(const std::string& cp932) override { return Print(cp932); }
    int SetLine(int, const std::string& cp932) override { return Print(cp932); }
    int Start() override { return 0; }
    int Stop() override { return 0; }
    int SetProgress(int64_t completed, int64_t total) override {
        // A line for every tenth of the way.
        const int tenth = total > 0 ? int(completed * 10 / total) : 0;
        // 3,500 of 10,000 gives 3 and prints "30%"; 3,900 gives 3 again and prints nothing. As
        // m_tenth starts at 0, no "0%" line appears at the start.
        if (tenth != m_tenth) {
            m_tenth = tenth;
            std::fprintf(stderr, "%d%%\n", tenth * 10);
        }
        return 0;
    }
    bool HasUserCancelled() override { return gTextCancel != 0; }

  private:
    static void OnSignal(int) { gTextCancel = 1; }
    static int Print(const std::string& cp932) {
        // Text that cannot be converted is printed with its bytes unchanged.
        std::fprintf(stderr, "%s\n", platform::TryToUtf8(cp932).value_or(cp932).c_str());
        return 0;
    }
    using Handler = void (*)(int);
    Handler m_oldInt = SIG_DFL;
    Handler m_oldTerm = SIG_DFL;
    int m_tenth = 0;
};

}  // namespace

std::unique_ptr<IProgressUi> MakeProgressWindow() {
    return std::make_unique<CProgressWnd>();
}

std::unique_ptr<IProgressUi> MakeProgressText() {
    return std::make_unique<CProgressText>();
}

}  // namespace kelva::support
