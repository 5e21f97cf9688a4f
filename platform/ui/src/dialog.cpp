/*
 * Builds dialogs from registered templates and runs them modally or modelessly. Build looks the
 * template up, derives dialog units from its font, places the controls by those units and then
 * sends WM_INITDIALOG. DoModal wraps Build with a nested message loop that EndDialog stops through
 * a flag, while Create returns at once and EndDialog then destroys the window. Keys reach
 * IsDialogMessage, which moves the focus or turns Enter and Escape into the commands that
 * OnCommand answers. Controls bound before Build are used in place of ones the dialog would make
 * itself.
 */
#include "ui/dialog.h"

#include <gtk/gtk.h>

#include "ui/controls.h"
#include "ui/keyboard.h"
#include "ui/message_loop.h"
#include "ui/range_controls.h"
#include "ui_internal.h"

namespace kelva::ui {

namespace {

// Kept on the heap and not freed, so templates can be registered from static initialisers and are
// still there at exit.
std::map<UINT, DialogTemplate>& Templates() {
    static auto* templates = new std::map<UINT, DialogTemplate>;
    return *templates;
}

bool IsTabStop(const CWnd* w) {
    return (w->GetStyle() & WS_TABSTOP) && w->IsWindowVisible() && w->IsWindowEnabled();
}

bool IsPushButton(const CWnd* w) {
    return dynamic_cast<const CButton*>(w) != nullptr;
}

}  // namespace

void RegisterDialogTemplate(UINT id, DialogTemplate tmpl) {
    Templates()[id] = std::move(tmpl);
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parentArg(parent) {}

CDialog::~CDialog() {
    // Controls of this dialog go before the objects that own them.
    DestroyWindow();
}

// Must come before Create or DoModal. The dialog doesn't own the control, and its class has to
// suit the item's kind, or Build fails.
void CDialog::BindControl(UINT id, CWnd* ctrl) {
    m_bound[id] = ctrl;
}

bool CDialog::Build(CWnd* parent, POINT offset) {
    const DialogTemplate* t = FindDialogTemplate(m_templateId);
    if (!t || GetSafeHwnd()) return false;
    // The order matters: the units are measured from the font, and the size is computed from the
    // units.
    m_font.CreatePointFont(t->fontTenths, t->face);
    m_units = GetDialogBaseUnits(m_font);
    RECT size = MapDialogRect(m_units, RECT{0, 0, t->width, t->height});
    GtkWidget* fixed = gtk_fixed_new();
    if (t->child) {
        if (!parent) return false;
        RECT r{offset.x, offset.y, offset.x + size.right, offset.y + size.bottom};
        SetClientContainer(fixed);
        if (!Attach(fixed, parent, 0, WS_CHILD | WS_VISIBLE, r)) return false;
    } else {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
        gtk_widget_set_size_request(fixed, size.right, size.bottom);
        gtk_container_add(GTK_CONTAINER(window), fixed);
        gtk_widget_show(fixed);
        SetClientContainer(fixed);
        if (!Attach(window, nullptr, 0, 0, size)) {
            gtk_widget_destroy(window);
            return false;
        }
        if (parent) SetOwner(parent->GetTopLevel());
        gtk_window_set_position(GTK_WINDOW(window),
                                parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    }
    SetWindowText(t->caption);
    for (const DialogItem& item : t->items) {
        RECT px = MapDialogRect(m_units, item.rect);
        DWORD style = item.style | WS_CHILD | WS_VISIBLE;
        CWnd* ctrl = m_bound.count(item.id) ? m_bound[item.id] : nullptr;
        bool ok = false;
        switch (item.kind) {
            case DialogItem::Button: {
                // A bound control of another class casts to null, which leaves ok false; an
                // unbound item gets a control that m_ownControls keeps alive.
                auto* b = ctrl ? dynamic_cast<CButton*>(ctrl) : nullptr;
                if (!ctrl) m_ownControls.push_back(std::unique_ptr<CWnd>(b = new CButton));
                ok = b && b->Create(item.text, style, px, this, item.id);
                break;
            }
            case DialogItem::Static: {
                auto* s = ctrl ? dynamic_cast<CStatic*>(ctrl) : nullptr;
                if (!ctrl) m_ownControls.push_back(std::unique_ptr<CWnd>(s = new CStatic));
                ok = s && s->Create(item.text, style, px, this, item.id);
                break;
            }
            case DialogItem::Edit: {
                auto* e = ctrl ? dynamic_cast<CEdit*>(ctrl) : nullptr;
                if (!ctrl) m_ownControls.push_back(std::unique_ptr<CWnd>(e = new CEdit));
                ok = e && e->Create(style, px, this, item.id);
                if (ok) e->SetWindowText(item.text);
                break;
            }
            case DialogItem::Slider: {
                auto* t = ctrl ? dynamic_cast<CSliderCtrl*>(ctrl) : nullptr;
                if (!ctrl) m_ownControls.push_back(std::unique_ptr<CWnd>(t = new CSliderCtrl));
                ok = t && t->Create(style, px, this, item.id);
                break;
            }
            case DialogItem::Custom: {
                if (!ctrl) m_ownControls.push_back(std::unique_ptr<CWnd>(ctrl = new CWnd));
                ok = CreateCustomControl(*ctrl, style, px, item.id);
                break;
            }
        }
        if (!ok) {
            DestroyWindow();
            return false;
        }
    }
    // The controls exist by now, so an OnInitDialog override can use them. It may also call
    // EndDialog, which is why DoModal sets its flags before Build.
    DoDataExchange();
    SendMessage(WM_INITDIALOG, 0, 0);
    return true;
}

bool CDialog::CreateCustomControl(CWnd& control, DWORD style, const RECT& rect, UINT id) {
    return control.Create(style, rect, this, id);
}

bool CDialog::Create(CWnd* parent, POINT offset) {
    if (!Build(parent, offset)) return false;
    // A child template is attached with WS_VISIBLE, so just a top-level window needs showing here.
    if (!FindDialogTemplate(m_templateId)->child) ShowWindow(true);
    return true;
}

int CDialog::DoModal() {
    m_result = -1;
    m_modalRunning = true;
    m_endRequested = false;
    if (!Build(m_parentArg, POINT{0, 0})) {
        m_modalRunning = false;
        return -1;
    }
    CWnd* owner = GetOwner();
    // Remembered so that an owner already disabled, for example by an outer dialog, isn't enabled
    // when this one ends.
    bool ownerWasEnabled = owner && owner->IsWindowEnabled();
    if (owner) {
        owner->EnableWindow(false);
        gtk_window_set_modal(GTK_WINDOW(GetWidget()), TRUE);
    }
    // Ended while initialising: never shown. Destroyed from outside: over.
    auto over = [this] { return m_endRequested || !GetSafeHwnd(); };
    if (!over()) {
        ShowWindow(true);
        // A loop that returns false overrides any result EndDialog stored.
        if (!RunNestedLoop(over)) m_result = -1;
    }
    m_modalRunning = false;
    // The owner is enabled again before the dialog goes, so it takes the
    // activation back.
    if (owner && ownerWasEnabled) owner->EnableWindow(true);
    ShowWindow(false);
    if (owner && owner->GetSafeHwnd()) owner->SetActiveWindow();
    DestroyWindow();
    // Freed after their windows, so that a second DoModal makes new ones; bound controls are used
    // again.
    m_ownControls.clear();
    return m_result;
}

// While the modal loop runs this sets a flag and DoModal tears the window down later, so a handler
// can go on using the window after the call. Otherwise the window is destroyed before this
// returns.
void CDialog::EndDialog(int result) {
    m_result = result;
    if (m_modalRunning)
        m_endRequested = true;
    else
        DestroyWindow();
}

bool CDialog::OnInitDialog() {
    // The first control with a tab stop takes the focus.
    if (CWnd* first = GetNextDlgTabItem(nullptr, false)) first->SetFocus();
    return true;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnClose() {
    OnCancel();
}

bool CDialog::OnCommand(WPARAM wParam, LPARAM) {
    switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return true;
        case IDCANCEL:
            OnCancel();
            return true;
        default:
            return false;
    }
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) return OnInitDialog() ? 1 : 0;
    return CWnd::WindowProc(msg, wParam, lParam);
}

// Searches from the neighbour of from, wraps round and tests from itself last. A null or unknown
// from starts at the first control going forward and at the last going back.
CWnd* CDialog::GetNextDlgTabItem(CWnd* from, bool previous) const {
    const auto& items = GetChildren();
    if (items.empty()) return nullptr;
    int n = static_cast<int>(items.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (items[i] == from) start = i;
    if (start < 0) start = previous ? 0 : n - 1;
    for (int step = 1; step <= n; ++step) {
        // Adding n keeps the index from being negative: with 3 controls, going back from 0 gives
        // -1 % 3 = -1, then 2.
        int i = ((previous ? start - step : start + step) % n + n) % n;
        if (IsTabStop(items[i])) return items[i];
    }
    return nullptr;
}

// The control with IDOK may be missing or no CButton; IsDialogMessage then sends the command
// itself.
CWnd* CDialog::DefaultButton() const {
    for (CWnd* c : GetChildren())
        if (auto* b = dynamic_cast<CButton*>(c); b && b->IsDefault()) return b;
    return GetDlgItem(IDOK);
}

bool CDialog::IsDialogMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN) return false;
    CWnd* target = CWnd::FromHandle(msg->hwnd);
    // Keys of a child panel are the panel's own, and its container's.
    CWnd* focus = target;
    while (focus && focus->GetParent() && focus->GetParent() != this) focus = focus->GetParent();
    // The climb stops at the dialog's direct child, so a key in a nested panel counts as that
    // panel's. Keys from other windows are turned down.
    if (!focus || (focus != this && focus->GetParent() != this)) return false;
    switch (msg->wParam) {
        case VK_TAB: {
            bool back = IsKeyDown(VK_SHIFT);
            if (CWnd* next = GetNextDlgTabItem(focus == this ? nullptr : focus, back))
                next->SetFocus();
            return true;
        }
        case VK_RETURN: {
            // A focused button wins over the default one.
            CWnd* button = focus != this && IsPushButton(focus) ? focus : DefaultButton();
            if (auto* b = dynamic_cast<CButton*>(button)) {
                b->Click();
            } else {
                SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
            return true;
        }
        // Goes by the command, so Escape works in a dialog without a cancel button.
        case VK_ESCAPE:
            SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return true;
        default:
            return false;
    }
}

bool CDialog::PreTranslateMessage(MSG* msg) {
    return IsDialogMessage(msg);
}

}  // namespace kelva::ui
