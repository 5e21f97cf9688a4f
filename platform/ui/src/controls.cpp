#include "ui/controls.h"

#include <gtk/gtk.h>

#include "ui_internal.h"

namespace kelva::ui {

namespace {

void NotifyClicked(CWnd* button) {
    if (CWnd* parent = button->GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(button->GetDlgCtrlID(), BN_CLICKED),
                            reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
}

void Clicked(GtkButton*, gpointer self) {
    NotifyClicked(static_cast<CWnd*>(self));
}

}  // namespace

bool CButton::Create(std::string_view textCp932, DWORD style, const RECT& rect, CWnd* parent,
                     UINT id) {
    GtkWidget* widget;
    if ((style & BS_TYPEMASK) == BS_OWNERDRAW) {
        widget = gtk_drawing_area_new();
        m_paintsItself = true;
    } else {
        widget = gtk_button_new_with_mnemonic("");
        gtk_widget_set_can_focus(widget, (style & WS_TABSTOP) != 0);
        g_signal_connect(widget, "clicked", G_CALLBACK(Clicked), this);
    }
    if (!Attach(widget, parent, id, style, rect)) return false;
    SetWindowText(textCp932);
    return true;
}

void CButton::ApplyText() {
    GtkWidget* w = GetWidget();
    if (!w) return;
    if (GTK_IS_BUTTON(w)) {
        gtk_button_set_label(GTK_BUTTON(w), detail::ToGtkMnemonic(GetWindowText()).c_str());
    } else {
        Invalidate();
    }
}

void CButton::Click() {
    if (!IsWindowEnabled()) return;
    if (GetWidget() && GTK_IS_BUTTON(GetWidget()))
        gtk_button_clicked(GTK_BUTTON(GetWidget()));
    else
        NotifyClicked(this);
}

void CButton::DrawItem(const DRAWITEMSTRUCT&) {}

void CButton::OnPaint(CDC& dc) {
    UINT state = 0;
    if (m_pressed) state |= ODS_SELECTED;
    if (GetWidget() && gtk_widget_has_focus(GetWidget())) state |= ODS_FOCUS;
    if (!IsWindowEnabled()) state |= ODS_DISABLED;
    DrawItem(DRAWITEMSTRUCT{GetDlgCtrlID(), state, &dc, GetClientRect(), this});
}

// An owner-drawn button presses with Space or the left button, as a
// plain one does.
void CButton::OnKeyDown(UINT vk, UINT, UINT) {
    if (vk == VK_SPACE && !m_pressed) {
        m_pressed = true;
        Invalidate();
    }
}

void CButton::OnKeyUp(UINT vk, UINT, UINT) {
    if (vk == VK_SPACE && m_pressed) {
        m_pressed = false;
        Invalidate();
        NotifyClicked(this);
    }
}

void CButton::OnLButtonDown(UINT, POINT) {
    m_pressed = true;
    Invalidate();
}

void CButton::OnLButtonUp(UINT, POINT pt) {
    if (!m_pressed) return;
    m_pressed = false;
    Invalidate();
    RECT r = GetClientRect();
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) NotifyClicked(this);
}

void CButton::OnSetFocus(CWnd*) {
    Invalidate();
}

void CButton::OnKillFocus(CWnd*) {
    m_pressed = false;
    Invalidate();
}

bool CStatic::Create(std::string_view textCp932, DWORD style, const RECT& rect, CWnd* parent,
                     UINT id) {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    if (!Attach(label, parent, id, style & ~WS_TABSTOP, rect)) return false;
    SetWindowText(textCp932);
    return true;
}

void CStatic::ApplyText() {
    if (GetWidget())
        gtk_label_set_text(GTK_LABEL(GetWidget()), detail::ToGtkText(GetWindowText()).c_str());
}

bool CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    GtkWidget* entry = gtk_entry_new();
    gtk_widget_set_can_focus(entry, (style & WS_TABSTOP) != 0);
    g_signal_connect(entry, "changed", G_CALLBACK(Changed), this);
    return Attach(entry, parent, id, style, rect);
}

CEdit::~CEdit() {
    if (m_groupEnd) g_source_remove(m_groupEnd);
}

void CEdit::Changed(GtkWidget* entry, CEdit* self) {
    std::string now = gtk_entry_get_text(GTK_ENTRY(entry));
    if (self->m_programText) {
        self->m_canUndo = false;
    } else if (!self->m_groupEnd) {
        self->m_before = self->m_current;
        self->m_canUndo = true;
        self->m_groupEnd = g_idle_add(
            [](gpointer data) {
                static_cast<CEdit*>(data)->m_groupEnd = 0;
                return G_SOURCE_REMOVE;
            },
            self);
    }
    self->m_current = std::move(now);
}

void CEdit::ApplyText() {
    if (!GetWidget()) return;
    m_programText = true;
    gtk_entry_set_text(GTK_ENTRY(GetWidget()), detail::ToGtkText(GetWindowText()).c_str());
    m_programText = false;
    m_current = gtk_entry_get_text(GTK_ENTRY(GetWidget()));
    m_canUndo = false;
}

void CEdit::Copy() {
    if (GetWidget()) gtk_editable_copy_clipboard(GTK_EDITABLE(GetWidget()));
}

void CEdit::Cut() {
    if (GetWidget()) gtk_editable_cut_clipboard(GTK_EDITABLE(GetWidget()));
}

void CEdit::Paste() {
    if (GetWidget()) gtk_editable_paste_clipboard(GTK_EDITABLE(GetWidget()));
}

void CEdit::SelectAll() {
    if (GetWidget()) gtk_editable_select_region(GTK_EDITABLE(GetWidget()), 0, -1);
}

void CEdit::Undo() {
    if (!GetWidget() || !m_canUndo) return;
    std::string back = m_before;
    m_before = m_current;
    m_programText = true;
    gtk_entry_set_text(GTK_ENTRY(GetWidget()), back.c_str());
    m_programText = false;
    m_current = back;
    m_canUndo = true;
    gtk_editable_set_position(GTK_EDITABLE(GetWidget()), -1);
}

std::string CEdit::GetText() const {
    if (!GetWidget()) return GetWindowText();
    return detail::FromGtkText(gtk_entry_get_text(GTK_ENTRY(GetWidget())));
}

}  // namespace kelva::ui
