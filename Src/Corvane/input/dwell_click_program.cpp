/*
 * Connects the dwell countdown to the live program through small adapters that forward to the
 * window toolkit, the hook library and the application options. The countdown picture is a popup
 * whose outline is cut from the pixels of the bitmap it shows. A single accessor builds the
 * adapters and the counting window on first use and wires them together by pointer. From then on
 * the counting window drives everything and the adapters only answer its calls.
 */
#include "dwell_click_program.h"

#include <chrono>
#include <thread>

#include "bitmap_region.h"
#include "dwell_sound.h"
#include "cvhook.h"
#include "foundation/app_folders.h"
#include "foundation/ui/app_option_data.h"
#include "ui/dc.h"
#include "ui/pointer.h"
#include "ui/resources.h"
#include "ui/tool_popup.h"

namespace kelva::input {

namespace {

constexpr int kSize = 32;

class X11Desktop final : public IDwellDesktop {
  public:
    bool GetCursorPos(POINT* pt) override { return ui::GetCursorPos(pt); }

    Target WindowUnderPointer() override {
        Target target;
        const ui::PointerTarget under = ui::WindowUnderPointer();
        target.window = target.ownProcess = under.ownWindow;
        // The mark is looked for on the window itself and on each parent above it, so marking a
        // dialog also covers its controls. With no toolkit window under the pointer the loop does
        // not run.
        for (ui::CWnd* w = under.wnd; w; w = w->GetParent())
            if (ui::GetProp(*w, kNoMouseHookProp)) target.noMouseHook = true;
        return target;
    }

    void SendLeftButton(bool down) override { ui::SendLeftButton(down); }

    void Sleep(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// The countdown picture: a 32 x 32 popup shaped to its bitmap's digit.
class PopupSurface final : public IDwellSurface {
  public:
    bool Create(POINT pt) override {
        return m_wnd.CreatePopup(RECT{pt.x, pt.y, pt.x + kSize, pt.y + kSize});
    }
    void Destroy() override { m_wnd.DestroyWindow(); }
    void Show() override { m_wnd.ShowNoActivate(); }
    void Hide() override { m_wnd.ShowWindow(false); }
    void MoveTo(POINT pt) override { m_wnd.MoveTopmost(pt); }

    void ShowBitmap(UINT id) override {
        // Emptied first, so that after a failed load OnPaint finds no bitmap and leaves the grey
        // square.
        m_wnd.bitmap.Reset();
        if (ui::LoadBitmapResource(id, m_wnd.bitmap)) {
            const SIZE size = m_wnd.bitmap.GetSize();
            ui::CDC image(size.cx, size.cy);
            image.DrawBitmap(m_wnd.bitmap, 0, 0);
            std::vector<COLORREF> pixels;
            pixels.reserve(static_cast<size_t>(size.cx) * size.cy);
            for (int y = 0; y < size.cy; ++y)
                for (int x = 0; x < size.cx; ++x) pixels.push_back(image.GetPixel(x, y));
            // No transparent colour is passed, so the bitmap's bottom-left pixel decides what is
            // cut away and must belong to the background.
            m_wnd.SetShape(BitmapToRects(pixels, size.cx, size.cy));
        } else {
            // Without its picture the window is a plain square.
            m_wnd.ClearShape();
        }
        // Above whatever opened since the pointer stopped, such as the
        // tooltip of the button under it.
        m_wnd.Raise();
        // Painted now and not at the next turn of the message loop, because the click that may
        // follow blocks this thread while the button is held.
        m_wnd.Invalidate();
        m_wnd.UpdateWindow();
    }

  private:
    struct Window : ui::CToolPopupWnd {
        ui::CBitmap bitmap;
        void OnPaint(ui::CDC& dc) override {
            const RECT all = GetClientRect();
            dc.FillSolidRect(all, RGB(192, 192, 192));
            if (!bitmap.IsNull()) dc.DrawBitmap(bitmap, 0, 0);
        }
    };
    Window m_wnd;
};

class CvHookLibrary final : public IDwellHook {
  public:
    int SetMainWindow(HWND hwnd) override { return CVH_SetMainHWND(hwnd); }
    int SetMouseHook() override { return CVH_SetMouseHook(); }
    int EndMouseHook() override { return CVH_EndMouseHook(); }
};

DwellOptions AppDwellOptions() {
    const auto& support = foundation::GetAppOptionData().m_support;
    DwellOptions o;
    // Any text other than "する" counts as off.
    o.enabled = support.m_dwellClick == "する";
    o.seconds = support.m_dwellTime;
    o.countdown = support.m_dwellCountdown == "する";
    o.sound = support.m_dwellSound == "する";
    return o;
}

}  // namespace

void SetNoMouseHook(ui::CWnd& wnd, bool on) {
    // Only the presence of the property matters, so one static variable lends its address to each
    // marked window and stays valid after the call returns.
    static int marked = 1;
    if (on)
        ui::SetProp(wnd, kNoMouseHookProp, &marked);
    else
        ui::RemoveProp(wnd, kNoMouseHookProp);
}

CDwellClickWnd& GetDwellClickWnd() {
    static X11Desktop desktop;
    static PopupSurface surface;
    static WaveFileSound sound;
    static CvHookLibrary hook;
    // Declared after its ports, so that at exit it is destroyed before them and its destructor can
    // still call them.
    static CDwellClickWnd dwell(
        DwellPorts{AppDwellOptions, foundation::ProgramFolder, &desktop, &surface, &sound, &hook});
    return dwell;
}

}  // namespace kelva::input
