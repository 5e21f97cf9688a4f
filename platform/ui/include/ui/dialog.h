// CDialog: a dialog built from a template of controls in dialog units,
// run modally (DoModal: the owner is disabled meanwhile, and the dialog's
// result comes back) or created modeless or as a child panel inside
// another dialog. Keyboard navigation: Tab and Shift+Tab walk the
// controls with a tab stop in template order, Enter presses the focused
// push button or else the default button, Esc cancels.
// GUI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/dc.h"
#include "ui/wnd.h"

namespace kelva::ui {

struct DialogItem {
    enum Kind { Button, Static, Edit, Custom, Slider };
    Kind kind;
    UINT id;
    std::string text;  // CP932
    RECT rect;         // dialog units: left, top, right, bottom
    DWORD style;       // WS_TABSTOP, WS_DISABLED, BS_DEFPUSHBUTTON, BS_OWNERDRAW
    // A Slider item is a CSliderCtrl (ui/range_controls.h).
};

// A dialog template: what a dialog resource holds.
struct DialogTemplate {
    std::string caption;  // CP932
    int width = 0;        // dialog units
    int height = 0;
    int fontTenths = 90;  // point size x 10
    std::string face = kFacePGothic;
    bool child = false;  // a panel shown inside another dialog
    std::vector<DialogItem> items;
};

// The program's dialog templates by resource id.
void RegisterDialogTemplate(UINT id, DialogTemplate tmpl);
const DialogTemplate* FindDialogTemplate(UINT id);

class CDialog : public CWnd {
  public:
    CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Shows the dialog and runs its own loop until EndDialog; returns the
    // result, or -1 when the template is missing or WM_QUIT arrived.
    virtual int DoModal();
    // Modeless (or, for a child template, a panel placed at the parent's
    // client origin plus offset in pixels).
    bool Create(CWnd* parent, POINT offset = {0, 0});
    void EndDialog(int result);
    bool IsModalRunning() const { return m_modalRunning; }
    UINT GetTemplateId() const { return m_templateId; }

    // Uses ctrl (a CButton, CStatic, CEdit or plain CWnd of the item's
    // kind) for the template item id, so a derived dialog's own control
    // classes receive its messages. Call before DoModal/Create.
    void BindControl(UINT id, CWnd* ctrl);

    CWnd* GetNextDlgTabItem(CWnd* from, bool previous) const;
    bool IsDialogMessage(MSG* msg);
    const DialogBaseUnits& GetUnits() const { return m_units; }
    const CFont& GetFont() const { return m_font; }

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  protected:
    virtual bool OnInitDialog();
    virtual void DoDataExchange() {}
    virtual void OnOK();
    virtual void OnCancel();
    // Creates the control bound to a Custom item, in template order (so in
    // tab order); a dialog whose Custom item is a list or a combo box
    // creates it here as one.
    virtual bool CreateCustomControl(CWnd& control, DWORD style, const RECT& rect, UINT id);
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;

  private:
    bool Build(CWnd* parent, POINT offset);
    CWnd* DefaultButton() const;

    UINT m_templateId;
    CWnd* m_parentArg;
    CFont m_font;
    DialogBaseUnits m_units{0, 0};
    std::map<UINT, CWnd*> m_bound;
    std::vector<std::unique_ptr<CWnd>> m_ownControls;
    bool m_modalRunning = false;
    bool m_endRequested = false;
    int m_result = -1;
};

}  // namespace kelva::ui
