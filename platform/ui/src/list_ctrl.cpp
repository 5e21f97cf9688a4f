/*
 * Wraps a GtkTreeView in a scroller as a single-selection text table whose rows live in a
 * GtkListStore. The order of calls matters: Create makes the view, InsertColumn adds columns, and
 * the first InsertItem builds the store, after which the column count is fixed. Later row calls
 * work on that store by row number. Selection changes go to the parent window as WM_COMMAND,
 * except while m_filling is set during an insertion.
 */
#include "ui/list_ctrl.h"

#include <gtk/gtk.h>

#include <vector>

#include "ui/win_defs.h"
#include "ui_internal.h"

namespace kelva::ui {

CListCtrl::~CListCtrl() {
    // The view holds its own reference to the model, so this drops just the one taken when the
    // store was made. It is null if no row was ever inserted.
    if (m_store) g_object_unref(m_store);
}

bool CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_view = gtk_tree_view_new();
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(m_view), FALSE);
    gtk_widget_set_can_focus(m_view, (style & WS_TABSTOP) != 0);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_view));
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
    g_signal_connect(selection, "changed", G_CALLBACK(SelectionChanged), this);
    return Attach(detail::NewScroller(m_view, true), parent, id, style, rect);
}

int CListCtrl::InsertColumn(int column, std::string_view heading, int width) {
    if (!m_view || m_store) return -1;  // columns come before the rows
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    GtkTreeViewColumn* c = gtk_tree_view_column_new_with_attributes(
        detail::ToGtkText(heading).c_str(), cell, "text", m_columns, nullptr);
    gtk_tree_view_column_set_sizing(c, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(c, width > 1 ? width : 1);
    gtk_tree_view_column_set_resizable(c, TRUE);
    // A position outside the present columns means "at the right end".
    if (column < 0 || column > m_columns) column = m_columns;
    gtk_tree_view_insert_column(GTK_TREE_VIEW(m_view), c, column);
    // The result is the store column, numbered in order of creation, not the place on screen. With
    // two columns present, InsertColumn(0, ...) shows the new one leftmost but returns 2, and
    // SetItemText must use 2 for it.
    return m_columns++;
}

bool CListCtrl::Store() {
    if (m_store) return true;
    if (!m_view || m_columns == 0) return false;
    // A GtkListStore gets its column types once, at creation, which is why InsertColumn refuses to
    // run after this.
    std::vector<GType> types(size_t(m_columns), G_TYPE_STRING);
    m_store = gtk_list_store_newv(m_columns, types.data());
    gtk_tree_view_set_model(GTK_TREE_VIEW(m_view), GTK_TREE_MODEL(m_store));
    return true;
}

int CListCtrl::InsertItem(int index, std::string_view text) {
    if (!Store()) return -1;
    const int count = GetItemCount();
    if (index < 0 || index > count) index = count;
    GtkTreeIter it;
    // Inserting can make the selection emit "changed"; the flag keeps SelectionChanged from
    // reporting that to the parent.
    m_filling = true;
    // Just column 0 is filled. The others stay null until SetItemText, and GetItemText returns
    // them as empty strings.
    gtk_list_store_insert_with_values(m_store, &it, index, 0, detail::ToGtkText(text).c_str(), -1);
    m_filling = false;
    return index;
}

bool CListCtrl::SetItemText(int row, int column, std::string_view text) {
    GtkTreeIter it;
    if (!m_store || column < 0 || column >= m_columns ||
        !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(m_store), &it, nullptr, row))
        return false;
    gtk_list_store_set(m_store, &it, column, detail::ToGtkText(text).c_str(), -1);
    return true;
}

std::string CListCtrl::GetItemText(int row, int column) const {
    GtkTreeIter it;
    if (!m_store || column < 0 || column >= m_columns ||
        !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(m_store), &it, nullptr, row))
        return {};
    gchar* text = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(m_store), &it, column, &text, -1);
    std::string out = text ? detail::FromGtkText(text) : std::string();
    // gtk_tree_model_get handed out a copy that belongs to the caller; g_free accepts null.
    g_free(text);
    return out;
}

int CListCtrl::GetItemCount() const {
    return m_store ? gtk_tree_model_iter_n_children(GTK_TREE_MODEL(m_store), nullptr) : 0;
}

void CListCtrl::DeleteAllItems() {
    if (!m_store) return;
    // The emptied store is kept, so the columns stay fixed even with no rows.
    gtk_list_store_clear(m_store);
}

int CListCtrl::GetSelectedRow() const {
    if (!m_view) return -1;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_view));
    GtkTreeModel* model = nullptr;
    GtkTreeIter it;
    if (!gtk_tree_selection_get_selected(selection, &model, &it)) return -1;
    GtkTreePath* path = gtk_tree_model_get_path(model, &it);
    // The list is flat, so the path has one index, the row. The array belongs to the path and must
    // be read before the path is freed.
    const int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
}

void CListCtrl::SetSelectedRow(int row) {
    if (!m_view) return;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_view));
    // A row outside the list, such as -1, clears the selection.
    if (row < 0 || row >= GetItemCount()) {
        gtk_tree_selection_unselect_all(selection);
        return;
    }
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(m_view), path, nullptr, FALSE);
    gtk_tree_path_free(path);
}

void CListCtrl::SelectionChanged(GtkTreeSelection*, CListCtrl* self) {
    if (self->m_filling) return;
    // The message carries the control's id and handle but no row; the parent gets that from
    // GetSelectedRow.
    if (CWnd* parent = self->GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(self->GetDlgCtrlID(), LVN_SELECTIONCHANGED),
                            reinterpret_cast<LPARAM>(self->GetSafeHwnd()));
}

}  // namespace kelva::ui
