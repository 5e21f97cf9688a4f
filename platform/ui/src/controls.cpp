/*
 * Wraps GTK buttons, labels, text boxes and combo boxes as layer windows. Each Create builds the
 * widget, hands it to Attach and sets any text after that, since ApplyText needs a widget. GTK
 * signals arrive in static callbacks that carry the C++ object, and leave as WM_COMMAND to the
 * parent. Changes made by the program emit the same signals, so m_settingCheck, m_programText and
 * m_filling are raised around them to keep the parent from taking them for the user's. Text is
 * CP932 in the layer and UTF-8 in GTK.
 */
#include "ui/controls.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "ui_internal.h"

namespace kelva::ui {

namespace {

// A box line ends in a line feed; "\r\n" and a lone "\r" become one.
std::string ToBoxLines(std::string_view text) {
    // Going byte by byte cannot mistake half a CP932 character for a line end, since second bytes
    // start at 0x40. "a\r\nb\rc" becomes "a\nb\nc".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void NotifyClicked(CWnd* button) {
    if (CWnd* parent = button->GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(button->GetDlgCtrlID(), BN_CLICKED),
                            reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
}

}  // namespace

struct ButtonEvents {
    static void Clicked(GtkButton* widget, gpointer self) {
        auto* button = static_cast<CButton*>(self);
        // gtk_toggle_button_set_active emits "clicked" as well, so SetCheck raises this flag on
        // its button. A radio button cleared by that call has no flag of its own raised and is
        // silenced by the next test.
        if (button->m_settingCheck) return;
        // A radio button that another one's click cleared says nothing.
        if (button->IsRadio() && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))) return;
        NotifyClicked(button);
    }
};

bool CButton::Create(std::string_view textCp932, DWORD style, const RECT& rect, CWnd* parent,
                     UINT id) {
    GtkWidget* widget;
    // The type is a number, not a set of flags: BS_OWNERDRAW (0x0B) contains all the bits of
    // BS_AUTOCHECKBOX (0x03) and BS_AUTORADIOBUTTON (0x09), so it is masked out and compared
    // whole.
    if ((style & BS_TYPEMASK) == BS_OWNERDRAW) {
        // A drawing area has no "clicked" signal; the key and mouse handlers below do the pressing
        // and call NotifyClicked themselves.
        widget = gtk_drawing_area_new();
        m_paintsItself = true;
    } else {
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_AUTORADIOBUTTON) {
            // Joins the group of the radio button created last in the parent.
            GtkRadioButton* previous = nullptr;
            if (parent && !(style & WS_GROUP)) {
                const auto& siblings = parent->GetChildren();
                // Searching backwards finds the nearest group: after A (WS_GROUP), B, C
                // (WS_GROUP), a new D joins C. Other controls in between are skipped, and with no
                // radio button found the new one starts a group.
                for (auto it = siblings.rbegin(); it != siblings.rend() && !previous; ++it) {
                    auto* b = dynamic_cast<CButton*>(*it);
                    if (b && b->IsRadio()) previous = GTK_RADIO_BUTTON(b->GetWidget());
                }
            }
            widget = gtk_radio_button_new_with_mnemonic_from_widget(previous, "");
        } else if (type == BS_AUTOCHECKBOX) {
            widget = gtk_check_button_new_with_mnemonic("");
        } else {
            widget = gtk_button_new_with_mnemonic("");
        }
        gtk_widget_set_can_focus(widget, (style & WS_TABSTOP) != 0);
        g_signal_connect(widget, "clicked", G_CALLBACK(ButtonEvents::Clicked), this);
    }
    if (!Attach(widget, parent, id, style, rect)) return false;
    SetWindowText(textCp932);
    return true;
}

// A null image takes the current one away. Owner-drawn buttons are not GtkButtons and ignore the
// call.
void CButton::SetImage(cairo_surface_t* image) {
    GtkWidget* w = GetWidget();
    if (!w || !GTK_IS_BUTTON(w)) return;
    gtk_button_set_image(GTK_BUTTON(w), image ? gtk_image_new_from_surface(image) : nullptr);
    // Without this, GTK may hide the image of a button that also has a label, depending on the
    // desktop's settings.
    gtk_button_set_always_show_image(GTK_BUTTON(w), image != nullptr);
}

void CButton::ApplyText() {
    GtkWidget* w = GetWidget();
    if (!w) return;
    if (GTK_IS_BUTTON(w)) {
        gtk_button_set_label(GTK_BUTTON(w), detail::ToGtkMnemonic(GetWindowText()).c_str());
    } else {
        // There is no label to change, so the new text can only show through another DrawItem.
        Invalidate();
    }
}

// For a GTK button this emits "clicked", so a check box or radio button also changes state and the
// parent hears through ButtonEvents::Clicked. A disabled button ignores it.
void CButton::Click() {
    if (!IsWindowEnabled()) return;
    if (GetWidget() && GTK_IS_BUTTON(GetWidget()))
        gtk_button_clicked(GTK_BUTTON(GetWidget()));
    else
        NotifyClicked(this);
}

int CButton::GetCheck() const {
    GtkWidget* w = GetWidget();
    return w && GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))
               ? BST_CHECKED
               : BST_UNCHECKED;
}

// Any state other than BST_CHECKED clears the button. Buttons without a check state are left
// alone.
void CButton::SetCheck(int state) {
    GtkWidget* w = GetWidget();
    if (!w || !GTK_IS_TOGGLE_BUTTON(w)) return;
    // A radio button is cleared by checking another of its group.
    m_settingCheck = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), state == BST_CHECKED);
    m_settingCheck = false;
}

void CButton::DrawItem(const DRAWITEMSTRUCT&) {}

void CButton::OnPaint(CDC& dc) {
    // The bits add up: a pressed button with the focus draws with 0x0001 | 0x0010 = 0x0011.
    UINT state = 0;
    if (m_pressed) state |= ODS_SELECTED;
    if (GetWidget() && gtk_widget_has_focus(GetWidget())) state |= ODS_FOCUS;
    if (!IsWindowEnabled()) state |= ODS_DISABLED;
    DrawItem(DRAWITEMSTRUCT{GetDlgCtrlID(), state, &dc, GetClientRect(), this});
}

// An owner-drawn button presses with Space or the left button, as a
// plain one does.
void CButton::OnKeyDown(UINT vk, UINT, UINT) {
    // A held key repeats its key-down message; testing m_pressed lets only the first one count.
    if (vk == VK_SPACE && !m_pressed) {
        m_pressed = true;
        Invalidate();
    }
}

void CButton::OnKeyUp(UINT vk, UINT, UINT) {
    // OnKillFocus clears m_pressed, so a Space released after the focus was lost does not click.
    if (vk == VK_SPACE && m_pressed) {
        m_pressed = false;
        Invalidate();
        // Notifying comes last, so the button is already released and due for repainting when the
        // parent's handler runs.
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
    // Releasing outside the button cancels the click. The right and bottom edges are outside: with
    // a client width of 100, x = 99 clicks and x = 100 does not.
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) NotifyClicked(this);
}

void CButton::OnSetFocus(CWnd*) {
    Invalidate();
}

void CButton::OnKillFocus(CWnd*) {
    m_pressed = false;
    Invalidate();
}

namespace {

// A provider added to a style context affects that widget alone, not its children, so the function
// passes itself to gtk_container_forall to reach the widgets inside, internal ones included.
void ApplyFontCss(GtkWidget* widget, gpointer css) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), ApplyFontCss, css);
}

}  // namespace

void CWnd::SetFont(const CFont& font) {
    const PangoFontDescription* d = font.Description();
    if (!GetWidget() || !d) return;
    const char* family = pango_font_description_get_family(d);
    char css[256];
    // Pango sizes count in units of PANGO_SCALE (1024), so a size of 12288 is written as 12px.
    std::snprintf(css, sizeof css, "* { font-family: \"%s\"; font-size: %dpx; font-weight: %d; }",
                  family ? family : "sans", pango_font_description_get_size(d) / PANGO_SCALE,
                  static_cast<int>(pango_font_description_get_weight(d)));
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    ApplyFontCss(GetWidget(), provider);
    // The style contexts hold their own references, so the provider lives on as long as they need
    // it.
    g_object_unref(provider);
}

bool CStatic::Create(std::string_view textCp932, DWORD style, const RECT& rect, CWnd* parent,
                     UINT id) {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    // Breaks between words, but inside a word too long for the line, which also keeps long text
    // without spaces within the width.
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    // WS_TABSTOP is removed whatever the caller asked for, as a label has nothing to do with the
    // keyboard.
    if (!Attach(label, parent, id, style & ~WS_TABSTOP, rect)) return false;
    SetWindowText(textCp932);
    return true;
}

void CStatic::ApplyText() {
    // Sets plain text: markup characters and underscores show as they are, unlike in a button's
    // caption.
    if (GetWidget())
        gtk_label_set_text(GTK_LABEL(GetWidget()), detail::ToGtkText(GetWindowText()).c_str());
}

bool CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (style & ES_MULTILINE) {
        // A text view in a window that scrolls it down as lines are added.
        GtkWidget* view = gtk_text_view_new();
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
        // Tab then moves the focus on instead of being typed into the box.
        gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), FALSE);
        // The window's widget is the scroller, not the text view, and Entry and Lines tell the
        // kinds of edit apart by that. WatchEntry is not called here, so Changed, with its undo
        // step and EN_CHANGE, serves single-line edits only.
        return Attach(detail::NewScroller(view, false), parent, id, style, rect);
    }
    GtkWidget* entry = gtk_entry_new();
    gtk_widget_set_can_focus(entry, (style & WS_TABSTOP) != 0);
    if (style & ES_PASSWORD) gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    if (!Attach(entry, parent, id, style, rect)) return false;
    WatchEntry();
    return true;
}

// The single-line entry: the one inside a combo box, or the widget itself. At most one of Entry
// and Lines is non-null, so the methods below try both and act on the one that exists.
GtkWidget* CEdit::Entry() const {
    GtkWidget* w = GetWidget();
    if (w && GTK_IS_COMBO_BOX(w)) return gtk_bin_get_child(GTK_BIN(w));
    if (w && GTK_IS_SCROLLED_WINDOW(w)) return nullptr;
    return w;
}

GtkTextBuffer* CEdit::Lines() const {
    GtkWidget* w = GetWidget();
    if (!w || !GTK_IS_SCROLLED_WINDOW(w)) return nullptr;
    return gtk_text_view_get_buffer(GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(w))));
}

// Must run after Attach, because Entry finds nothing until the widget is set.
void CEdit::WatchEntry() {
    GtkWidget* entry = Entry();
    if (!entry) return;
    g_signal_connect(entry, "changed", G_CALLBACK(Changed), this);
    // A combo box's edit takes the focus in its place: the box hears of it.
    if (entry != GetWidget()) {
        g_signal_connect(entry, "focus-in-event", G_CALLBACK(EntryFocus), this);
        g_signal_connect(entry, "focus-out-event", G_CALLBACK(EntryFocus), this);
    }
}

int CEdit::EntryFocus(GtkWidget*, GdkEventFocus* e, CEdit* self) {
    self->SendMessage(e->in ? WM_SETFOCUS : WM_KILLFOCUS);
    // FALSE lets the entry's own focus handling go on.
    return FALSE;
}

CEdit::~CEdit() {
    // The pending idle callback holds a bare pointer to this object and would write to it after
    // its end.
    if (m_groupEnd) g_source_remove(m_groupEnd);
}

// The entry already holds the new text when "changed" arrives, so the text to go back to comes
// from m_current, kept from the previous call.
void CEdit::Changed(GtkWidget* entry, CEdit* self) {
    std::string now = gtk_entry_get_text(GTK_ENTRY(entry));
    if (self->m_programText) {
        self->m_canUndo = false;
    } else if (!self->m_groupEnd) {
        self->m_before = self->m_current;
        self->m_canUndo = true;
        // Changes that come before the loop is next idle form one undo step. When ReplaceSel puts
        // "x" over a selected "abc", deleting and inserting each signal: the first saves "abc" in
        // m_before, the second finds the group open and leaves it, so Undo restores "abc" rather
        // than the empty text between.
        self->m_groupEnd = g_idle_add(
            [](gpointer data) {
                // Clearing the id opens the next group and keeps the destructor from removing a
                // source that is already gone.
                static_cast<CEdit*>(data)->m_groupEnd = 0;
                return G_SOURCE_REMOVE;
            },
            self);
    }
    self->m_current = std::move(now);
    self->OnTextChanged();
}

void CEdit::OnTextChanged() {
    // Text set by the program is not reported, so a parent may set the text from its EN_CHANGE
    // handler without being called again for it.
    if (m_notifyChanges && !m_programText)
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE),
                                reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CEdit::ApplyText() {
    if (GtkTextBuffer* lines = Lines()) {
        gtk_text_buffer_set_text(lines, detail::ToGtkText(ToBoxLines(GetWindowText())).c_str(), -1);
        return;
    }
    if (!Entry()) return;
    m_programText = true;
    gtk_entry_set_text(GTK_ENTRY(Entry()), detail::ToGtkText(GetWindowText()).c_str());
    m_programText = false;
    // Setting the text an entry already has emits no "changed", so the undo state is brought up to
    // date here as well. Text set by the program cannot be undone.
    m_current = gtk_entry_get_text(GTK_ENTRY(Entry()));
    m_canUndo = false;
}

void CEdit::Copy() {
    if (GtkTextBuffer* lines = Lines())
        gtk_text_buffer_copy_clipboard(lines, gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (Entry()) gtk_editable_copy_clipboard(GTK_EDITABLE(Entry()));
}

void CEdit::Cut() {
    if (GtkTextBuffer* lines = Lines())
        gtk_text_buffer_cut_clipboard(lines, gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), TRUE);
    if (Entry()) gtk_editable_cut_clipboard(GTK_EDITABLE(Entry()));
}

// Replaces the selection, or inserts at the cursor. GTK fetches the clipboard asynchronously, so
// GetText right after this may still give the old text.
void CEdit::Paste() {
    if (GtkTextBuffer* lines = Lines())
        gtk_text_buffer_paste_clipboard(lines, gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), nullptr,
                                        TRUE);
    if (Entry()) gtk_editable_paste_clipboard(GTK_EDITABLE(Entry()));
}

void CEdit::SelectAll() {
    if (GtkTextBuffer* lines = Lines()) {
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(lines, &start, &end);
        gtk_text_buffer_select_range(lines, &start, &end);
    }
    // An end of -1 means the end of the text.
    if (Entry()) gtk_editable_select_region(GTK_EDITABLE(Entry()), 0, -1);
}

void CEdit::Undo() {
    if (!Entry() || !m_canUndo) return;
    // Undo swaps the two texts, so a second call brings the undone change back. The copy is needed
    // because m_before is overwritten before the entry is set.
    std::string back = m_before;
    m_before = m_current;
    m_programText = true;
    gtk_entry_set_text(GTK_ENTRY(Entry()), back.c_str());
    m_programText = false;
    m_current = back;
    // Changed ran inside gtk_entry_set_text with m_programText up and cleared this flag, so it has
    // to be set again afterwards.
    m_canUndo = true;
    gtk_editable_set_position(GTK_EDITABLE(Entry()), -1);
}

// Reads the widget, so what the user typed is included. The stored window text serves only while
// there is no widget.
std::string CEdit::GetText() const {
    if (GtkTextBuffer* lines = Lines()) {
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(lines, &start, &end);
        char* utf8 = gtk_text_buffer_get_text(lines, &start, &end, FALSE);
        std::string text = detail::FromGtkText(utf8);
        g_free(utf8);
        // The box's lines end as a multi-line edit's do.
        std::string crlf;
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        return crlf;
    }
    if (!Entry()) return GetWindowText();
    return detail::FromGtkText(gtk_entry_get_text(GTK_ENTRY(Entry())));
}

// Positions count characters, not CP932 bytes. Without a selection both are the cursor position; a
// multi-line edit gives 0 and 0.
void CEdit::GetSel(int& start, int& end) const {
    start = end = 0;
    GtkWidget* entry = Entry();
    if (entry && !gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end))
        start = end = gtk_editable_get_position(GTK_EDITABLE(entry));
}

// A negative end selects to the end of the text. Multi-line edits ignore the call.
void CEdit::SetSel(int start, int end) {
    if (GtkWidget* entry = Entry()) gtk_editable_select_region(GTK_EDITABLE(entry), start, end);
}

void CEdit::ReplaceSel(std::string_view cp932, bool canUndo) {
    std::string text(cp932);
    if (GtkTextBuffer* lines = Lines()) {
        std::string utf8 = detail::ToGtkText(ToBoxLines(text));
        // In a multi-line edit canUndo plays no part. The insertion goes to the cursor, which is
        // where the deleted selection was.
        gtk_text_buffer_delete_selection(lines, TRUE, TRUE);
        gtk_text_buffer_insert_at_cursor(lines, utf8.c_str(), -1);
        GtkWidget* view = gtk_bin_get_child(GTK_BIN(GetWidget()));
        // Keeps the end of the inserted text in view as the box fills up.
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view), gtk_text_buffer_get_insert(lines));
        return;
    }
    GtkWidget* entry = Entry();
    if (!entry) return;
    // A single-line entry takes no line ends: "a\r\nb" goes in as "ab".
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    std::string utf8 = detail::ToGtkText(text);
    GtkEditable* editable = GTK_EDITABLE(entry);
    // Without canUndo both steps count as the program's: they drop the undo text and send no
    // EN_CHANGE. With it, replacing a selection can send two, the first while the selected text is
    // gone and the new text not yet in.
    m_programText = !canUndo;
    gtk_editable_delete_selection(editable);
    gint pos = gtk_editable_get_position(editable);
    // The call moves pos past the inserted text, which is where the cursor is then put.
    gtk_editable_insert_text(editable, utf8.c_str(), -1, &pos);
    m_programText = false;
    gtk_editable_set_position(editable, pos);
}

bool CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    GtkWidget* combo = gtk_combo_box_text_new_with_entry();
    // The list drops down under the box and scrolls, rather than a menu
    // over it as tall as the screen.
    GtkCssProvider* list = gtk_css_provider_new();
    gtk_css_provider_load_from_data(list, "* { -GtkComboBox-appears-as-list: true; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(combo), GTK_STYLE_PROVIDER(list),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(list);
    gtk_widget_set_can_focus(gtk_bin_get_child(GTK_BIN(combo)), (style & WS_TABSTOP) != 0);
    // The arrow opens the list; only the edit takes the focus.
    gtk_widget_set_focus_on_click(combo, FALSE);
    // This signal is about the list's chosen item; the typed text is watched separately by
    // WatchEntry on the inner entry.
    g_signal_connect(combo, "changed", G_CALLBACK(SelectionChanged), this);
    g_signal_connect(combo, "notify::popup-shown", G_CALLBACK(PopupShown), this);
    if (!Attach(combo, parent, id, style, rect)) return false;
    WatchEntry();
    return true;
}

void CComboBox::SelectionChanged(GtkWidget* combo, CComboBox* self) {
    // Typing text of one's own leaves no active item (-1) and is not a choice. m_filling mutes the
    // signals that come from changing the list itself.
    if (self->m_filling || gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) < 0) return;
    if (CWnd* parent = self->GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(self->GetDlgCtrlID(), CBN_SELENDOK),
                            reinterpret_cast<LPARAM>(self->GetSafeHwnd()));
}

void CComboBox::PopupShown(GtkWidget* combo, GParamSpec*, CComboBox* self) {
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    // The property notifies on closing too; only opening is reported.
    if (!shown) return;
    if (CWnd* parent = self->GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(self->GetDlgCtrlID(), CBN_DROPDOWN),
                            reinterpret_cast<LPARAM>(self->GetSafeHwnd()));
}

int CComboBox::InsertString(int index, std::string_view cp932) {
    if (!GetWidget()) return -1;
    // With 3 items, an index of -1 or 7 becomes 3 and appends. The result is the place actually
    // used.
    if (index < 0 || index > m_count) index = m_count;
    m_filling = true;
    gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(GetWidget()), index,
                                   detail::ToGtkText(cp932).c_str());
    m_filling = false;
    // m_count mirrors the rows of the GTK list, so code that adds or removes rows must keep it in
    // step; the range checks here and in GetLBText rely on it.
    ++m_count;
    return index;
}

void CComboBox::ResetContent() {
    if (!GetWidget()) return;
    m_filling = true;
    // Removing the items leaves the edit's text as it is.
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(GetWidget()));
    m_filling = false;
    m_count = 0;
}

int CComboBox::GetCount() const {
    return m_count;
}

std::string CComboBox::GetLBText(int index) const {
    if (!GetWidget() || index < 0 || index >= m_count) return {};
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(GetWidget()));
    GtkTreeIter it;
    if (!gtk_tree_model_iter_nth_child(model, &it, nullptr, index)) return {};
    gchar* text = nullptr;
    // The model hands out a newly allocated copy, which has to be freed. It can be null, which
    // std::string must not be given.
    gtk_tree_model_get(model, &it, gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(GetWidget())),
                       &text, -1);
    std::string result = text ? detail::FromGtkText(text) : std::string();
    g_free(text);
    return result;
}

// Gives -1 when the text was typed rather than chosen, as well as without a widget.
int CComboBox::GetCurSel() const {
    return GetWidget() ? gtk_combo_box_get_active(GTK_COMBO_BOX(GetWidget())) : -1;
}

// Opening the list from here also changes "popup-shown", so the parent gets CBN_DROPDOWN just as
// when the user opens it.
void CComboBox::ShowDropDown(bool show) {
    if (!GetWidget()) return;
    if (show)
        gtk_combo_box_popup(GTK_COMBO_BOX(GetWidget()));
    else
        gtk_combo_box_popdown(GTK_COMBO_BOX(GetWidget()));
}

bool CComboBox::GetDroppedState() const {
    if (!GetWidget()) return false;
    gboolean shown = FALSE;
    g_object_get(GetWidget(), "popup-shown", &shown, nullptr);
    return shown != FALSE;
}

}  // namespace kelva::ui

namespace kelva::ui::detail {

GtkWidget* NewScroller(GtkWidget* child, bool scrollAcross) {
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    // Without sideways scrolling the child is held to the scroller's width, which makes a wrapping
    // text view break its lines there.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller),
                                   scrollAcross ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    // A text view scrolls by itself, so GTK adds it directly with no viewport between; Lines and
    // ReplaceSel count on it being the scroller's immediate child.
    gtk_container_add(GTK_CONTAINER(scroller), child);
    // Showing the scroller later would not show its child.
    gtk_widget_show(child);
    return scroller;
}

}  // namespace kelva::ui::detail
