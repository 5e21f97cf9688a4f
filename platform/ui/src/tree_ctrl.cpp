/*
 * Keeps a tree of text rows in a GtkTreeStore and gives callers integer handles in place of GTK
 * iterators. InsertItem hands out the handles; other methods turn one into an iterator with IterOf
 * and turn a found row back with ItemOfIter, both through m_items. GTK signals for selection,
 * label edits and right clicks come in at the static handlers, which tell the parent through
 * Notify. Create must run first, since it makes the store and the view.
 */
#include "ui/tree_ctrl.h"

#include <gtk/gtk.h>

#include "ui/win_defs.h"
#include "ui_internal.h"

namespace kelva::ui {

CTreeCtrl::~CTreeCtrl() {
    for (GtkTreeRowReference* ref : m_items)
        if (ref) gtk_tree_row_reference_free(ref);
    if (m_store) g_object_unref(m_store);
}

bool CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_store = gtk_tree_store_new(1, G_TYPE_STRING);
    m_view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_store));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(m_view), FALSE);
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(m_view), FALSE);
    gtk_tree_view_set_enable_tree_lines(GTK_TREE_VIEW(m_view), TRUE);
    gtk_widget_set_can_focus(m_view, (style & WS_TABSTOP) != 0);
    m_cell = gtk_cell_renderer_text_new();
    m_column = gtk_tree_view_column_new_with_attributes("", m_cell, "text", 0, nullptr);
    gtk_tree_view_append_column(GTK_TREE_VIEW(m_view), m_column);
    g_signal_connect(m_cell, "editing-started", G_CALLBACK(EditingStarted), this);
    g_signal_connect(m_cell, "edited", G_CALLBACK(Edited), this);
    g_signal_connect(m_cell, "editing-canceled", G_CALLBACK(EditingCanceled), this);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_view));
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
    g_signal_connect(selection, "changed", G_CALLBACK(SelectionChanged), this);
    gtk_widget_add_events(m_view, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(RightClick), this);
    // The scroller becomes the widget of this window and m_view sits inside it, which is why
    // GetItemRect has a last translation step.
    return Attach(detail::NewScroller(m_view, true), parent, id, style, rect);
}

// A handle is an index into m_items plus one, so handle 3 reads m_items[2] and 0 can mean no item.
// The row reference follows its row as others come and go, and gives no path once the row is gone.
bool CTreeCtrl::IterOf(HTREEITEM item, GtkTreeIter* it) const {
    if (item <= 0 || size_t(item) > m_items.size() || !m_items[size_t(item) - 1]) return false;
    GtkTreePath* path = gtk_tree_row_reference_get_path(m_items[size_t(item) - 1]);
    if (!path) return false;
    const bool ok = gtk_tree_model_get_iter(GTK_TREE_MODEL(m_store), it, path);
    gtk_tree_path_free(path);
    return ok;
}

// Compares the path with the stored references in turn, so a lookup takes time in proportion to
// the number of items. Gives 0 when none matches.
HTREEITEM CTreeCtrl::ItemOfIter(GtkTreeIter* it) const {
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(m_store), it);
    HTREEITEM found = 0;
    for (size_t i = 0; i < m_items.size() && !found; ++i) {
        GtkTreePath* p = m_items[i] ? gtk_tree_row_reference_get_path(m_items[i]) : nullptr;
        if (p && gtk_tree_path_compare(p, path) == 0) found = HTREEITEM(i + 1);
        if (p) gtk_tree_path_free(p);
    }
    gtk_tree_path_free(path);
    return found;
}

HTREEITEM CTreeCtrl::InsertItem(std::string_view text, HTREEITEM parent) {
    if (!m_store) return 0;
    GtkTreeIter parentIt, it;
    const bool under = parent != 0;
    if (under && !IterOf(parent, &parentIt)) return 0;
    // Keeps SelectionChanged quiet while the store changes under the view.
    m_filling = true;
    gtk_tree_store_insert_with_values(m_store, &it, under ? &parentIt : nullptr, -1, 0,
                                      detail::ToGtkText(text).c_str(), -1);
    m_filling = false;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(m_store), &it);
    m_items.push_back(gtk_tree_row_reference_new(GTK_TREE_MODEL(m_store), path));
    gtk_tree_path_free(path);
    return HTREEITEM(m_items.size());
}

// Handles start again at 1 afterwards: one kept from before the call fails in IterOf or names a
// newly inserted item.
void CTreeCtrl::DeleteAllItems() {
    if (!m_store) return;
    m_filling = true;
    gtk_tree_store_clear(m_store);
    m_filling = false;
    for (GtkTreeRowReference* ref : m_items)
        if (ref) gtk_tree_row_reference_free(ref);
    m_items.clear();
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
    GtkTreeIter it;
    if (!IterOf(item, &it)) return {};
    gchar* text = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(m_store), &it, 0, &text, -1);
    std::string out = text ? detail::FromGtkText(text) : std::string();
    g_free(text);
    return out;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    GtkTreeIter it;
    return m_store && gtk_tree_model_get_iter_first(GTK_TREE_MODEL(m_store), &it)
               ? ItemOfIter(&it)
               : 0;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    GtkTreeIter parent, it;
    if (!IterOf(item, &parent) || !gtk_tree_model_iter_children(GTK_TREE_MODEL(m_store), &it, &parent))
        return 0;
    return ItemOfIter(&it);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    GtkTreeIter it;
    if (!IterOf(item, &it) || !gtk_tree_model_iter_next(GTK_TREE_MODEL(m_store), &it)) return 0;
    return ItemOfIter(&it);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    GtkTreeIter it;
    if (!IterOf(item, &it) || !gtk_tree_model_iter_previous(GTK_TREE_MODEL(m_store), &it)) return 0;
    return ItemOfIter(&it);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    GtkTreeIter child, it;
    if (!IterOf(item, &child) || !gtk_tree_model_iter_parent(GTK_TREE_MODEL(m_store), &it, &child))
        return 0;
    return ItemOfIter(&it);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    if (!m_view) return 0;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_view));
    GtkTreeIter it;
    return gtk_tree_selection_get_selected(selection, nullptr, &it) ? ItemOfIter(&it) : 0;
}

bool CTreeCtrl::SelectItem(HTREEITEM item) {
    if (!m_view) return false;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_view));
    GtkTreeIter it;
    // Item 0 clears the selection and succeeds; a handle with no row clears it too but returns
    // false.
    if (!IterOf(item, &it)) {
        gtk_tree_selection_unselect_all(selection);
        return item == 0;
    }
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(m_store), &it);
    // A row under a collapsed parent is not displayed, so the path is opened before the cursor
    // goes there.
    gtk_tree_view_expand_to_path(GTK_TREE_VIEW(m_view), path);
    // Selecting the item already selected still tells the parent.
    const bool same = GetSelectedItem() == item;
    // The test above has to precede this call, which selects the item. When the selection does
    // move, SelectionChanged sends the notice and the extra Notify below is skipped.
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(m_view), path, nullptr, FALSE);
    gtk_tree_path_free(path);
    if (same) Notify(TVN_SELCHANGED);
    return true;
}

// Without toggle an open row stays open. The FALSE opens one level and leaves rows deeper down as
// they are.
void CTreeCtrl::Expand(HTREEITEM item, bool toggle) {
    GtkTreeIter it;
    if (!IterOf(item, &it)) return;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(m_store), &it);
    if (toggle && gtk_tree_view_row_expanded(GTK_TREE_VIEW(m_view), path))
        gtk_tree_view_collapse_row(GTK_TREE_VIEW(m_view), path);
    else
        gtk_tree_view_expand_row(GTK_TREE_VIEW(m_view), path, FALSE);
    gtk_tree_path_free(path);
}

bool CTreeCtrl::IsExpanded(HTREEITEM item) const {
    GtkTreeIter it;
    if (!IterOf(item, &it)) return false;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(m_store), &it);
    const bool open = gtk_tree_view_row_expanded(GTK_TREE_VIEW(m_view), path);
    gtk_tree_path_free(path);
    return open;
}

// Cells are editable only from here until Edited or EditingCanceled switches that off, so a plain
// click on a row does not start an edit. Setting the cursor with TRUE starts the edit,
// EditingStarted sets m_editing during that call, and the return value tells whether it did.
bool CTreeCtrl::EditLabel(HTREEITEM item) {
    GtkTreeIter it;
    if (!(GetStyle() & TVS_EDITLABELS) || !IterOf(item, &it)) return false;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(m_store), &it);
    g_object_set(m_cell, "editable", TRUE, nullptr);
    gtk_widget_grab_focus(m_view);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(m_view), path, m_column, TRUE);
    gtk_tree_path_free(path);
    return m_editing;
}

void CTreeCtrl::EndEditLabelNow(bool cancel) {
    if (!m_editing || !m_editor) return;
    // With this property set the renderer reports the end as editing-canceled, not as edited.
    if (cancel) g_object_set(m_editor, "editing-canceled", TRUE, nullptr);
    gtk_cell_editable_editing_done(GTK_CELL_EDITABLE(m_editor));
    gtk_cell_editable_remove_widget(GTK_CELL_EDITABLE(m_editor));
}

RECT CTreeCtrl::GetItemRect(HTREEITEM item) const {
    GtkTreeIter it;
    if (!IterOf(item, &it)) return RECT{0, 0, 0, 0};
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(m_store), &it);
    GdkRectangle cell;
    // The cell area is in coordinates of the scrolled inner window, so it goes first to the tree
    // view and then to the frame. A cell 80 by 20 that lands at 12, 40 gives {12, 40, 92, 60}.
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(m_view), path, m_column, &cell);
    gtk_tree_path_free(path);
    int x = 0, y = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(m_view), cell.x, cell.y, &x, &y);
    // From the tree view to the frame around it.
    int fx = 0, fy = 0;
    gtk_widget_translate_coordinates(m_view, GetWidget(), x, y, &fx, &fy);
    return RECT{fx, fy, fx + cell.width, fy + cell.height};
}

// The control id goes in the low word and the code in the high word; with no parent nothing is
// sent.
void CTreeCtrl::Notify(UINT code) {
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code),
                            reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CTreeCtrl::SelectionChanged(GtkTreeSelection*, CTreeCtrl* self) {
    if (!self->m_filling) self->Notify(TVN_SELCHANGED);
}

void CTreeCtrl::EditingStarted(GtkCellRenderer*, GtkWidget* editable, const char*, CTreeCtrl* self) {
    self->m_editing = true;
    self->m_editor = editable;
}

// The edit state is reset and m_edited filled before Notify, so the parent's handler finds the
// edit over and the new text ready. The store is not written here.
void CTreeCtrl::Edited(GtkCellRenderer*, const char*, const char* text, CTreeCtrl* self) {
    self->m_editing = false;
    self->m_editor = nullptr;
    g_object_set(self->m_cell, "editable", FALSE, nullptr);
    self->m_edited = text ? detail::FromGtkText(text) : std::string();
    self->Notify(TVN_ENDLABELEDIT);
}

// Sends the same code as a finished edit, with m_edited empty.
void CTreeCtrl::EditingCanceled(GtkCellRenderer*, CTreeCtrl* self) {
    self->m_editing = false;
    self->m_editor = nullptr;
    g_object_set(self->m_cell, "editable", FALSE, nullptr);
    self->m_edited.clear();
    self->Notify(TVN_ENDLABELEDIT);
}

int CTreeCtrl::RightClick(GtkWidget*, GdkEventButton* e, CTreeCtrl* self) {
    if (e->type != GDK_BUTTON_PRESS || e->button != 3) return FALSE;
    GtkTreePath* path = nullptr;
    if (gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(self->m_view), int(e->x), int(e->y), &path,
                                      nullptr, nullptr, nullptr)) {
        // Selects the row before NM_RCLICK goes out, so the parent finds the clicked item through
        // GetSelectedItem. This may send TVN_SELCHANGED first.
        gtk_tree_view_set_cursor(GTK_TREE_VIEW(self->m_view), path, nullptr, FALSE);
        gtk_tree_path_free(path);
        self->Notify(NM_RCLICK);
    }
    return TRUE;
}

}  // namespace kelva::ui
