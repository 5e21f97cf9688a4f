/*
 * Shows a GTK save dialog, waits for it and returns the chosen path, or an empty string when the
 * user cancels or no local path results. kind receives the index of the filter in use, and is left
 * alone unless the user accepts.
 */
#include "ui/file_dialog.h"

#include <gtk/gtk.h>

#include "ui_internal.h"

namespace kelva::ui {

std::string ChooseSaveFile(CWnd* owner, const std::string& title, const std::string& folder,
                           const std::string& name, const std::vector<FileKind>& kinds,
                           int* kind) {
    // Any control may be passed as owner, since its top-level window is looked up; without one the
    // dialog has no parent.
    GtkWidget* top = owner && owner->GetWidget() ? gtk_widget_get_toplevel(owner->GetWidget())
                                                 : nullptr;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        detail::ToGtkText(title).c_str(), GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
        GTK_FILE_CHOOSER_ACTION_SAVE, reinterpret_cast<const char*>(u8"キャンセル(_C)"),
        GTK_RESPONSE_CANCEL, reinterpret_cast<const char*>(u8"保存(_S)"), GTK_RESPONSE_ACCEPT,
        nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, detail::ToGtkText(name).c_str());
    // Kept in the order of kinds, so an index here is an index there.
    std::vector<GtkFileFilter*> filters;
    for (const FileKind& k : kinds) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, detail::ToGtkText(k.name).c_str());
        for (const std::string& p : k.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        filters.push_back(filter);
    }
    std::string path;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (char* chosen = gtk_file_chooser_get_filename(chooser)) {
            path = chosen;
            g_free(chosen);
        }
        GtkFileFilter* used = gtk_file_chooser_get_filter(chooser);
        if (kind) {
            *kind = 0;
            for (size_t i = 0; i < filters.size(); ++i)
                if (filters[i] == used) *kind = static_cast<int>(i);
        }
    }
    // Destroying the dialog releases the filters too, so the comparison has to come before it.
    gtk_widget_destroy(dialog);
    return path;
}

}  // namespace kelva::ui
