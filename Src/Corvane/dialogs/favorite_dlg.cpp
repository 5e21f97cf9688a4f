/*
 * Shows favourite pages by group in a modal dialog, with smaller dialogs for adding a page,
 * choosing its group and naming a new group. The main dialog owns the list and a
 * CFavoritePresenter, which it hands by reference to the smaller ones, so a group made in any of
 * them is seen by the others. Tree rows and presenter items share one numbering with the root at
 * 0, and m_items maps between handle and index. Adding runs from add to save, and IDOK passes back
 * up that chain. RunFavoriteDialog starts it; MakeThumbnailJpeg separately shrinks a page shot.
 */
#include "dialogs/favorite_dlg.h"

#include <cairo.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "dialogs/thumbnail_jpeg.h"
#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/ui/ellipsize_text.h"
#include "foundation/ui/message_box.h"
#include "platform/file_io.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "ui/pointer.h"

namespace kelva::dialogs {

using kelva::ui::CWnd;
using kelva::ui::DialogItem;
using kelva::ui::DialogTemplate;
using kelva::ui::HTREEITEM;

namespace {

constexpr COLORREF kSelectedBack = RGB(0, 0, 128);
constexpr COLORREF kButtonFace = RGB(240, 240, 240);

// A template item from left, top, width and height in dialog units.
DialogItem Item(DialogItem::Kind kind, UINT id, const char* text, int x, int y, int w, int h,
                DWORD style = WS_TABSTOP) {
    // RECT takes edges, not sizes: 147, 7, 120, 135 becomes left 147, top 7, right 267, bottom
    // 142.
    return DialogItem{kind, id, text, RECT{x, y, x + w, y + h}, style};
}

DialogTemplate Template(const char* caption, int w, int h) {
    DialogTemplate t;
    t.caption = caption;
    t.width = w;
    t.height = h;
    t.face = kelva::ui::kFacePGothic;
    t.fontTenths = 90;
    return t;
}

bool RegisterFavoriteTemplates() {
    using K = DialogItem;
    // The page buttons have consecutive ids from kFavPageButtonId on, and the constructor and
    // OnCommand rely on that to get from an id to a button index. Buttons that depend on the list
    // or the selection start disabled until ShowScreen and UpdateButtons have run.
    DialogTemplate fav = Template("お気に入り", 409, 361);
    fav.items = {
        Item(K::Custom, kFavTreeId, "", 7, 7, 129, 347),
        Item(K::Button, kFavPageButtonId, "", 147, 7, 120, 135, WS_TABSTOP | BS_OWNERDRAW | WS_DISABLED),
        Item(K::Button, kFavPageButtonId + 1, "", 278, 7, 120, 135,
             WS_TABSTOP | BS_OWNERDRAW | WS_DISABLED),
        Item(K::Button, kFavPageButtonId + 2, "", 147, 145, 120, 135,
             WS_TABSTOP | BS_OWNERDRAW | WS_DISABLED),
        Item(K::Button, kFavPageButtonId + 3, "", 278, 145, 120, 135,
             WS_TABSTOP | BS_OWNERDRAW | WS_DISABLED),
        Item(K::Button, kFavPrevId, "←", 147, 288, 45, 26, WS_TABSTOP | WS_DISABLED),
        Item(K::Static, kFavIndicatorId, "", 244, 288, 57, 22, 0),
        Item(K::Button, kFavNextId, "→", 351, 288, 45, 26, WS_TABSTOP | WS_DISABLED),
        Item(K::Button, kFavAddId, "追加(&A)", 147, 328, 55, 26, WS_TABSTOP | WS_DISABLED),
        Item(K::Button, kFavDeleteId, "削除(&D)", 209, 328, 55, 26, WS_TABSTOP | WS_DISABLED),
        Item(K::Button, kFavViewId, "見る(&L)", 280, 328, 55, 26, WS_TABSTOP | WS_DISABLED),
        Item(K::Button, kFavCloseId, "閉じる(&C)", 341, 328, 55, 26),
    };
    kelva::ui::RegisterDialogTemplate(CFavoriteDlg::kTemplate, std::move(fav));

    DialogTemplate add = Template("お気に入りに追加する", 194, 267);
    add.items = {
        Item(K::Edit, kFavNameEditId, "", 10, 20, 118, 17, WS_TABSTOP),
        Item(K::Button, kFavKeyboardId, "キーボード", 140, 20, 41, 30),
        Item(K::Button, kFavThumbnailId, "", 10, 35, 120, 157, BS_OWNERDRAW),
        Item(K::Button, IDOK, "OK(&O)", 18, 225, 69, 25, WS_TABSTOP | BS_DEFPUSHBUTTON),
        Item(K::Button, IDCANCEL, "キャンセル(&C)", 97, 225, 69, 25),
    };
    kelva::ui::RegisterDialogTemplate(CFavoriteAddDlg::kTemplate, std::move(add));

    // OK starts disabled and is enabled once a row of the tree is selected or a new group has been
    // made.
    DialogTemplate save = Template("お気に入りにしまう", 282, 269);
    save.items = {
        Item(K::Custom, kFavTreeId, "", 7, 7, 268, 200),
        Item(K::Button, kFavNewGroupId, "新しいグループ(&G)", 5, 225, 103, 25),
        Item(K::Button, IDOK, "OK(&O)", 129, 225, 70, 25, WS_TABSTOP | WS_DISABLED),
        Item(K::Button, IDCANCEL, "キャンセル(&C)", 204, 225, 71, 25),
    };
    kelva::ui::RegisterDialogTemplate(CFavoriteSaveDlg::kTemplate, std::move(save));

    // The caption and the label are empty because the caller supplies them through SetTexts.
    DialogTemplate name = Template("", 387, 93);
    name.items = {
        Item(K::Static, kFavLabelId, "", 10, 19, 75, 16, 0),
        Item(K::Edit, kFavGroupEditId, "", 90, 17, 287, 16, WS_TABSTOP),
        Item(K::Button, IDOK, "OK(&O)", 120, 60, 69, 25, WS_TABSTOP | BS_DEFPUSHBUTTON),
        Item(K::Button, IDCANCEL, "キャンセル(&C)", 195, 60, 69, 25),
        Item(K::Button, kFavKeyboardId, "キーボード", 335, 55, 41, 30),
    };
    kelva::ui::RegisterDialogTemplate(CNameEntryDlg::kTemplate, std::move(name));
    return true;
}

void EnsureTemplates() {
    // The static's initialiser does the registration, so it runs once, at the first dialog
    // constructed. The constructors call this so that the template exists before DoModal needs it.
    static const bool registered = RegisterFavoriteTemplates();
    (void)registered;
}

std::string UiText(const std::string& text, int flag) {
    const auto& hooks = foundation::GetHiraganaHooks();
    // Without a conversion hook the text is returned unchanged.
    return hooks.uiText ? hooks.uiText(text, flag != 0) : text;
}

// The dialog's texts through the interface conversion, its fonts.
void ConvertTexts(foundation::CAutoScanDialog& dlg, const kelva::ui::CFont& font) {
    // This converts whatever text the windows hold at the moment. Texts that must not be
    // converted, such as a page's name, therefore have to be set after this call.
    dlg.SetWindowText(UiText(dlg.GetWindowText(), dlg.GetFlag()));
    for (CWnd* child : dlg.GetChildren()) {
        child->SetFont(font);
        const std::string text = child->GetWindowText();
        if (!text.empty()) child->SetWindowText(UiText(text, dlg.GetFlag()));
    }
}

// The text is passed with conversion switched on, so callers hand over unconverted text.
void ShowNameMessage(CWnd* owner, const std::string& text, int flag) {
    foundation::ShowMessageBox(owner, text, "", foundation::MB_OK | foundation::MB_ICONEXCLAMATION,
                               true, flag);
}

// Fills a tree with the presenter's groups into items (by presenter item,
// the root first), then selects select (none: -1).
void FillGroupTree(kelva::ui::CTreeCtrl& tree, const CFavoritePresenter& p,
                   std::vector<HTREEITEM>& items, int select) {
    // Deleting the rows makes the old handles worthless, so the handle list is emptied with them.
    // It is then rebuilt in the order of the captions: root, A and B become items 0, 1 and 2, with
    // A and B as children of the root.
    tree.DeleteAllItems();
    items.clear();
    const std::vector<std::string> captions = p.TreeCaptions();
    // With no captions both the tree and items stay empty, a state the callers test for before
    // they use items[0].
    if (captions.empty()) return;
    items.push_back(tree.InsertItem(captions[0]));
    for (size_t i = 1; i < captions.size(); ++i) items.push_back(tree.InsertItem(captions[i], items[0]));
    tree.Expand(items[0]);
    // An index outside the list, -1 included, leaves the new tree without a selection from here.
    if (select >= 0 && select < static_cast<int>(items.size())) tree.SelectItem(items[size_t(select)]);
}

int ItemIndex(const std::vector<HTREEITEM>& items, HTREEITEM item) {
    auto it = std::find(items.begin(), items.end(), item);
    // A null handle gives -1 without regard to the search, so "nothing selected" is not taken for
    // a row.
    return item && it != items.end() ? static_cast<int>(it - items.begin()) : -1;
}

// A Tab on a group tree walks its groups; true when it moved.
bool WalkTreeByTab(kelva::ui::CTreeCtrl& tree, const std::vector<HTREEITEM>& items) {
    if (items.empty()) return false;
    const HTREEITEM selected = tree.GetSelectedItem();
    const bool shift = kelva::ui::GetKeyState(VK_SHIFT) < 0;
    const bool root = selected == items[0];
    // The decision is left to TranslateTreeTab, which sees whether Shift is down, whether the root
    // is selected, whether the root is open with groups below it, and whether another row follows
    // the selected one.
    const TreeTabKey key = TranslateTreeTab(shift, root,
                                            tree.IsExpanded(items[0]) && tree.GetChildItem(items[0]),
                                            selected && tree.GetNextSiblingItem(selected));
    // The key is an ordinary Tab here: false lets the caller pass it on, and the focus can leave
    // the tree.
    if (key == TreeTabKey::Tab) return false;
    HTREEITEM to = 0;
    // Down goes from the root to its first group and from a group to the next one. The other
    // direction goes to the previous group, or from the first group to the root: with groups A and
    // B, from B to A and from A to the root.
    if (key == TreeTabKey::Down)
        to = root ? tree.GetChildItem(items[0]) : tree.GetNextSiblingItem(selected);
    else
        to = tree.GetPrevSiblingItem(selected) ? tree.GetPrevSiblingItem(selected) : items[0];
    if (!to) return false;
    tree.SelectItem(to);
    return true;
}

bool IsKeyDown(const MSG* msg, UINT vk) {
    return msg->message == WM_KEYDOWN && msg->wParam == vk;
}

}  // namespace

// ---- CPictureButton

void CPictureButton::SetPicture(const std::string& path) {
    // The old picture is dropped first, so an empty path leaves the button without one instead of
    // showing the previous page's.
    m_picture.Reset();
    if (!path.empty()) m_picture.LoadFromFile(path);
    Invalidate();
}

void CPictureButton::SetCaption(const std::string& cp932) {
    m_caption = cp932;
    Invalidate();
}

void CPictureButton::SetSelectedLook(bool selected) {
    m_selected = selected;
    Invalidate();
}

// Puts the button into the state of an empty place, disabled as well. ShowScreen has to enable it
// again when a page comes to it.
void CPictureButton::Clear() {
    m_picture.Reset();
    m_caption.clear();
    m_selected = false;
    EnableWindow(false);
    Invalidate();
}

void CPictureButton::DrawItem(const kelva::ui::DRAWITEMSTRUCT& item) {
    kelva::ui::CDC& dc = *item.pDC;
    const RECT r = item.rcItem;
    // The face is filled first and covers what was there. Caption, picture and focus frame follow
    // in that order, so the frame ends up on top.
    dc.FillSolidRect(r, m_selected ? kSelectedBack : kButtonFace);
    dc.Draw3dRect(r, RGB(255, 255, 255), RGB(105, 105, 105));
    if (!m_caption.empty()) {
        // DrawText gets a pointer to the rectangle, so it works on a copy and m_band stays as
        // SetCaptionBand left it.
        RECT band = m_band;
        const int width = band.right - band.left;
        const std::string shown = foundation::EllipsizeText(dc, m_caption, width, 4);
        dc.SetBkMode(kelva::ui::TRANSPARENT);
        dc.SetTextColor(m_selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        // DT_NOPREFIX draws an "&" in a page's name as it stands instead of underlining the next
        // letter.
        dc.DrawText(shown, &band, kelva::ui::DT_CENTER | kelva::ui::DT_VCENTER |
                                      kelva::ui::DT_SINGLELINE | kelva::ui::DT_NOPREFIX);
    }
    if (!m_picture.IsNull()) {
        // The picture fills the room below the band, its shape kept.
        const RECT room{r.left + 4, std::max(m_band.bottom, r.top) + 2, r.right - 4, r.bottom - 4};
        const SIZE size = m_picture.GetSize();
        const int rw = room.right - room.left, rh = room.bottom - room.top;
        // The sizes are divisors below, so an empty picture or a button with no room left under
        // the band is skipped.
        if (size.cx > 0 && size.cy > 0 && rw > 0 && rh > 0) {
            // The width is tried first and the height decides if that is too tall. In a room of
            // 100 by 80, a 240 by 240 picture first gets 100 by 100, then 80 by 80. The 64-bit
            // product keeps large pictures from overflowing int.
            int w = rw, h = int(int64_t(size.cy) * rw / size.cx);
            if (h > rh) {
                h = rh;
                w = int(int64_t(size.cx) * rh / size.cy);
            }
            // The spare width is split evenly, 10 on the left in the case of 100 against 80. Spare
            // height stays at the bottom, since the picture starts at room.top.
            const int x = room.left + (rw - w) / 2;
            dc.StretchBitmap(m_picture, RECT{x, room.top, x + w, room.top + h});
        }
    }
    if (item.itemState & ODS_FOCUS)
        dc.DrawFocusRect(RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
}

// ---- CFavoriteDlg

CFavoriteDlg::CFavoriteDlg(CWnd* parent, std::string folder, FavoriteKeyboard keyboard)
    : foundation::CAutoScanDialog(kTemplate, parent),
      m_folder(std::move(folder)),
      m_keyboard(std::move(keyboard)),
      m_presenter(m_list, m_folder, 0) {
    EnsureTemplates();
    // The list has no window of its own, so its messages are shown through this dialog as owner.
    m_list.SetMessageFunction([this](const std::string& text, int32_t flag) {
        ShowNameMessage(this, text, flag);
    });
    // Ties each member button to its template id, so that m_pages[k] is the button with id
    // kFavPageButtonId + k.
    for (int k = 0; k < kFavoritePagesPerScreen; ++k)
        BindControl(UINT(kFavPageButtonId + k), &m_pages[k]);
    BindControl(kFavTreeId, &m_tree);
}

CFavoriteDlg::~CFavoriteDlg() {
    // The window has to go here, while the bound controls still exist. Members are destroyed after
    // this body has run. The add, save and name-entry dialogs do the same.
    DestroyWindow();
}

void CFavoriteDlg::SetCurrentPage(const std::string& name, const std::string& url,
                                  const std::string& thumbnail) {
    m_current = FAVORITE_PAGE{"", "", name, url, thumbnail};
}

HTREEITEM CFavoriteDlg::TreeItem(int item) const {
    return item >= 0 && item < static_cast<int>(m_items.size()) ? m_items[size_t(item)] : 0;
}

bool CFavoriteDlg::CreateCustomControl(CWnd& control, DWORD style, const RECT& rect, UINT id) {
    // Labels can be edited in this tree only. The save dialog creates its tree without
    // TVS_EDITLABELS, so groups are renamed from the main dialog.
    if (&control == &m_tree) return m_tree.Create(style | kelva::ui::TVS_EDITLABELS, rect, this, id);
    return foundation::CAutoScanDialog::CreateCustomControl(control, style, rect, id);
}

bool CFavoriteDlg::OnInitDialog() {
    foundation::CAutoScanDialog::OnInitDialog();
    m_presenter.SetFlag(GetFlag());
    // The folder is made before the list is loaded from it, and the list is loaded before FillTree
    // asks the presenter for captions.
    foundation::CreateFolderPath(m_folder);
    m_list.Load(m_folder, GetFlag());
    m_font.CreatePointFont(120, kelva::ui::kFacePGothic, kelva::ui::FW_BOLD);
    ConvertTexts(*this, m_font);
    // The caption band of each page button: its top 21 dialog units.
    const RECT band = MapDialogRect(GetUnits(), RECT{2, 6, 120, 27});
    for (auto& page : m_pages) page.SetCaptionBand(band);
    FillTree(0);
    if (m_presenter.ShowLastViewed()) {
        // Selecting the row can run ShowGroup, which shows the group anew. The screen number is
        // therefore read first and set again after the selection.
        const int screen = m_presenter.Screen();
        m_tree.SelectItem(TreeItem(m_presenter.CurrentItem()));
        m_presenter.GoToScreen(screen);
        ShowScreen();
    }
    UpdateButtons();
    // An Enter still held or queued from before the dialog opened would otherwise reach the tree,
    // where Enter opens the root or moves the focus.
    kelva::ui::WaitKeyReleased(VK_RETURN);
    kelva::ui::RemoveQueuedKeys();
    m_tree.SetFocus();
    // False says that the focus has been set here, so the default control does not take it.
    return false;
}

void CFavoriteDlg::FillTree(int select) {
    FillGroupTree(m_tree, m_presenter, m_items, select);
    // An empty tree has no row to select and so sends no selection notice. The page area is then
    // brought up to date directly.
    if (m_items.empty()) ShowGroup();
}

int CFavoriteDlg::SelectedItem() const {
    return ItemIndex(m_items, m_tree.GetSelectedItem());
}

// The presenter has to take the new item first, because ShowScreen and UpdateButtons read their
// state from it. With nothing selected the item is -1.
void CFavoriteDlg::ShowGroup() {
    m_presenter.ShowItem(SelectedItem());
    ShowScreen();
    UpdateButtons();
}

void CFavoriteDlg::ShowScreen() {
    GetDlgItem(kFavIndicatorId)->SetWindowText(m_presenter.Indicator());
    GetDlgItem(kFavPrevId)->EnableWindow(m_presenter.PrevEnabled());
    GetDlgItem(kFavNextId)->EnableWindow(m_presenter.NextEnabled());
    // Bit k of the mask belongs to button k: a mask of 5 marks buttons 0 and 2.
    const uint32_t mask = m_presenter.Mask();
    for (int k = 0; k < kFavoritePagesPerScreen; ++k) {
        CPictureButton& button = m_pages[k];
        const FAVORITE_PAGE* page = m_presenter.PageOnButton(k);
        // A place without a page is cleared as well, or it would keep the page of the screen shown
        // before.
        if (!page) {
            button.Clear();
            continue;
        }
        button.EnableWindow(true);
        button.SetCaption(page->name);
        // A thumbnail name is joined to the folder only if it passes IsPlainThumbnailName.
        // Otherwise the button shows its caption alone.
        button.SetPicture(IsPlainThumbnailName(page->thumbnail) ? m_folder + page->thumbnail
                                                                : std::string());
        button.SetSelectedLook((mask & (1u << k)) != 0);
    }
}

int CFavoriteDlg::UpdateButtons() {
    const FavoriteButtons b = m_presenter.Buttons();
    // 追加 needs only the page shown, whatever is selected.
    GetDlgItem(kFavAddId)->EnableWindow(b.add && !m_current.url.empty());
    GetDlgItem(kFavDeleteId)->EnableWindow(b.remove);
    GetDlgItem(kFavViewId)->EnableWindow(b.view);
    return b.focusId;
}

void CFavoriteDlg::FocusControl(int id) {
    // A missing or disabled control is passed over and the focus stays where it is, so callers
    // update the buttons before they call this.
    if (CWnd* w = GetDlgItem(UINT(id)); w && w->IsWindowEnabled()) w->SetFocus();
}

int CFavoriteDlg::Ask(const std::string& text, UINT style, bool convert) {
    return foundation::ShowMessageBox(this, text, "", style, convert, GetFlag());
}

void CFavoriteDlg::OnPageButton(int k) {
    m_presenter.TogglePage(k);
    // Only this button's look changes, so ShowScreen, which loads every picture again, is not
    // needed.
    m_pages[k].SetSelectedLook((m_presenter.Mask() & (1u << k)) != 0);
    UpdateButtons();
}

void CFavoriteDlg::OnView() {
    std::string url;
    // If the presenter gives no address the dialog stays open. The address is stored before
    // EndDialog so that RunFavoriteDialog can fetch it after DoModal.
    if (!m_presenter.View(url)) return;
    m_selectedUrl = url;
    EndDialog(kFavViewId);
}

void CFavoriteDlg::OnDelete() {
    if (m_presenter.Mask() == 0) return;
    if (Ask(kFavDeleteAsk, foundation::MB_YESNO, true) != IDYES) return;
    // The presenter answers with the id of the control to focus. It is used last, because the
    // deletion may have disabled that control or enabled it only in UpdateButtons.
    const int focus = m_presenter.DeleteSelected();
    ShowScreen();
    UpdateButtons();
    FocusControl(focus);
}

void CFavoriteDlg::OnAdd() {
    if (m_current.url.empty()) return;
    const int before = SelectedItem();
    // The group selected here becomes the target that the save dialog will select at its start.
    m_presenter.SetTargetFromItem(before);
    CFavoriteAddDlg add(this, m_presenter, m_current, m_keyboard);
    // The flag must be set before DoModal, since OnInitDialog converts the texts with it.
    add.SetFlag(GetFlag());
    // A stored page closes this dialog too, with kFavAddId as the result. After a cancel it stays
    // open and goes on to the refill below.
    if (add.DoModal() == IDOK) {
        EndDialog(kFavAddId);
        return;
    }
    // Groups may have been made meanwhile; they come after the others.
    FillTree(before < 0 ? 0 : before);
}

void CFavoriteDlg::OnNewGroup() {
    CNameEntryDlg entry(this, m_presenter, m_keyboard);
    entry.SetFlag(GetFlag());
    // These texts are converted here because the entry dialog sets them after its own conversion
    // has run.
    entry.SetTexts(UiText("新しいグループ", GetFlag()), UiText("グループ名：", GetFlag()));
    if (entry.DoModal() == IDOK) FillTree(entry.GetItem());
    m_tree.SetFocus();
}

void CFavoriteDlg::OnDeleteGroup() {
    const int item = SelectedItem();
    // Neither the root, item 0, nor a missing selection can be deleted.
    if (item <= 0) return;
    if (Ask(kFavDeleteAsk, foundation::MB_YESNO, true) != IDYES) return;
    const int next = m_presenter.DeleteGroup(item);
    // A negative answer leaves the tree as it was; otherwise it names the row to select after the
    // refill.
    if (next >= 0) FillTree(next);
    m_tree.SetFocus();
}

void CFavoriteDlg::OnEndLabelEdit() {
    const std::string text = m_tree.GetEditedText();
    const int item = SelectedItem();
    // The tree keeps no edited text: it is filled again on a change.
    if (text.empty() || item < 0) return;
    std::string message;
    // The message and the result are looked at separately: a message is shown whenever there is
    // one, and the tree is filled again only for an item of 0 or more. Item 0 is the root, which
    // can be renamed too.
    const int renamed = m_presenter.Rename(item, text, message);
    if (!message.empty()) ShowNameMessage(this, message, GetFlag());
    if (renamed >= 0) FillTree(renamed);
    m_tree.SetFocus();
}

// The root offers a new group and renaming, a group offers renaming and deletion. The choices come
// back to OnCommand under their menu ids.
void CFavoriteDlg::ShowContextMenu(POINT at) {
    const int item = SelectedItem();
    if (item < 0) return;
    kelva::ui::CMenu menu;
    const int flag = GetFlag();
    if (item == 0) {
        menu.AppendMenu(kFavMenuNewGroup, UiText("新しいグループを作る(&G)", flag));
        menu.AppendSeparator();
        menu.AppendMenu(kFavMenuRenameRoot, UiText("名前を変える(&R)", flag));
    } else {
        menu.AppendMenu(kFavMenuRenameGroup, UiText("名前を変える(&R)", flag));
        menu.AppendSeparator();
        menu.AppendMenu(kFavMenuDeleteGroup, UiText("削除する(&D)", flag));
    }
    menu.TrackPopupMenu(this, at);
}

bool CFavoriteDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == kFavTreeId) {
        if (code == kelva::ui::TVN_SELCHANGED) {
            // While a label is being edited, selection notices do not touch the page area.
            if (!m_tree.IsEditing()) ShowGroup();
        } else if (code == kelva::ui::TVN_ENDLABELEDIT) {
            OnEndLabelEdit();
        } else if (code == kelva::ui::NM_RCLICK) {
            // The cursor's position is made relative to the dialog: a cursor at 500, 400 over a
            // window at 200, 100 gives 300, 300.
            POINT at{0, 0};
            kelva::ui::GetCursorPos(&at);
            const RECT me = GetWindowRect();
            ShowContextMenu(POINT{at.x - me.left, at.y - me.top});
        }
        return true;
    }
    if (id >= kFavPageButtonId && id < kFavPageButtonId + kFavoritePagesPerScreen) {
        OnPageButton(id - kFavPageButtonId);
        return true;
    }
    switch (id) {
        case kFavPrevId:
        case kFavNextId:
            if (id == kFavPrevId)
                m_presenter.PrevScreen();
            else
                m_presenter.NextScreen();
            ShowScreen();
            UpdateButtons();
            // On the first or last screen the arrow just pressed may have become disabled. The
            // focus then goes to the first page button instead of staying on a dead control.
            FocusControl(GetDlgItem(UINT(id))->IsWindowEnabled() ? id : kFavPageButtonId);
            return true;
        case kFavViewId:
            OnView();
            return true;
        case kFavDeleteId:
            OnDelete();
            return true;
        case kFavAddId:
            OnAdd();
            return true;
        case kFavMenuNewGroup:
            OnNewGroup();
            return true;
        case kFavMenuRenameRoot:
        case kFavMenuRenameGroup:
            // This only opens the editing. The new name arrives later as TVN_ENDLABELEDIT and is
            // handled in OnEndLabelEdit.
            m_tree.EditLabel(m_tree.GetSelectedItem());
            return true;
        case kFavMenuDeleteGroup:
            OnDeleteGroup();
            return true;
        default:
            return foundation::CAutoScanDialog::OnCommand(wParam, lParam);
    }
}

bool CFavoriteDlg::PreTranslateMessage(MSG* msg) {
    const bool onTree = msg->hwnd == m_tree.GetSafeHwnd();
    if (m_tree.IsEditing()) {
        // Enter and Esc end the label's editing, nothing else.
        if (IsKeyDown(msg, VK_RETURN) || IsKeyDown(msg, VK_ESCAPE)) {
            // The argument is true for Esc and false for Enter, which tells the tree which of the
            // two ended the editing.
            m_tree.EndEditLabelNow(msg->wParam == VK_ESCAPE);
            return true;
        }
        // The base class is left out while editing, so Tab, Space and its own keys are not taken
        // from the label's edit box.
        return false;
    }
    if (IsKeyDown(msg, VK_TAB)) {
        // A Tab that moved the selection ends here. One that did not goes on to the base class and
        // moves the focus.
        if (onTree && WalkTreeByTab(m_tree, m_items)) return true;
        // From "閉じる" the walk starts again at the root.
        if (msg->hwnd == GetDlgItem(kFavCloseId)->GetSafeHwnd() &&
            kelva::ui::GetKeyState(VK_SHIFT) >= 0 && !m_items.empty())
            m_tree.SelectItem(m_items[0]);
    } else if (IsKeyDown(msg, VK_RETURN) && onTree) {
        // Enter on the root opens it. Without a selected group there is nothing yet to go on from,
        // so the focus stays in the tree.
        if (!m_items.empty() && m_tree.GetSelectedItem() == m_items[0]) {
            m_tree.Expand(m_items[0], true);
        } else if (CWnd* next = GetNextDlgTabItem(&m_tree, false)) {
            next->SetFocus();  // on a group Enter goes on like Tab
        }
        return true;
    } else if (msg->message == WM_KEYUP && msg->wParam == VK_SPACE && onTree) {
        const HTREEITEM selected = m_tree.GetSelectedItem();
        if (selected) {
            const RECT item = m_tree.GetItemRect(selected);
            const RECT tree = m_tree.GetWindowRect();
            // The menu opens at the row's left edge, 4 above its bottom: a tree at top 100 and a
            // row ending at 40 give 136. Space is taken by the tree even when nothing is selected.
            ShowContextMenu(POINT{tree.left + item.left, tree.top + item.bottom - 4});
        }
        return true;
    }
    return foundation::CAutoScanDialog::PreTranslateMessage(msg);
}

void CFavoriteDlg::OnCancel() {
    // A cancel during label editing must not close the whole dialog.
    if (m_tree.IsEditing()) return;
    foundation::CAutoScanDialog::OnCancel();
}

// ---- The add, save and name-entry dialogs

CFavoriteStepDlg::CFavoriteStepDlg(UINT templateId, CWnd* parent, CFavoritePresenter& presenter,
                                   FavoriteKeyboard keyboard, kelva::ui::CEdit* nameBox)
    : foundation::CAutoScanDialog(templateId, parent),
      m_presenter(presenter),
      m_keyboard(std::move(keyboard)),
      m_nameBox(nameBox) {
    // nameBox points to a member of the derived class that is not yet constructed at this point.
    // The pointer may be stored here but not used. It is null for a dialog without a name box.
    EnsureTemplates();
}

// Derived classes call this first and set their own texts afterwards, so that those are not
// converted.
bool CFavoriteStepDlg::OnInitDialog() {
    foundation::CAutoScanDialog::OnInitDialog();
    m_font.CreatePointFont(120, kelva::ui::kFacePGothic, kelva::ui::FW_BOLD);
    ConvertTexts(*this, m_font);
    return false;
}

void CFavoriteStepDlg::OnKeyboard() {
    std::string text;
    // Without a name box or a keyboard, or when the keyboard returns false, the name is left
    // alone.
    if (!m_nameBox || !m_keyboard || !m_keyboard(0, GetFlag(), text)) return;
    // The text replaces the selection or goes in at the caret. The add dialog opens with the whole
    // name selected, so the first keyboard entry there replaces it.
    m_nameBox->ReplaceSel(StripKeyboardLineBreaks(text));
    m_nameBox->SetFocus();
}

bool CFavoriteStepDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kFavKeyboardId) {
        OnKeyboard();
        return true;
    }
    return foundation::CAutoScanDialog::OnCommand(wParam, lParam);
}

bool CFavoriteStepDlg::PreTranslateMessage(MSG* msg) {
    // F4 does the same as the keyboard button. In a dialog without a name box the key goes on to
    // the base class.
    if (m_nameBox && IsKeyDown(msg, VK_F4)) {
        OnKeyboard();
        return true;
    }
    return foundation::CAutoScanDialog::PreTranslateMessage(msg);
}

CFavoriteAddDlg::CFavoriteAddDlg(CWnd* parent, CFavoritePresenter& presenter, FAVORITE_PAGE page,
                                 FavoriteKeyboard keyboard)
    : CFavoriteStepDlg(kTemplate, parent, presenter, std::move(keyboard), &m_name),
      m_page(std::move(page)) {
    BindControl(kFavNameEditId, &m_name);
    BindControl(kFavThumbnailId, &m_thumbnail);
}

CFavoriteAddDlg::~CFavoriteAddDlg() {
    DestroyWindow();
}

bool CFavoriteAddDlg::OnInitDialog() {
    CFavoriteStepDlg::OnInitDialog();
    // This thumbnail is used as a path as it stands, unlike those of stored pages, which are names
    // inside the favourites folder.
    m_thumbnail.SetPicture(m_page.thumbnail);
    // The picture starts just below the name's box.
    const RECT edit = m_name.GetWindowRect(), button = m_thumbnail.GetWindowRect();
    // The band ends at the lower edge of the name's box, measured from the button's top. In the
    // template the box ends at 37 and the button starts at 35, so the band is about 2 dialog units
    // high.
    m_thumbnail.SetCaptionBand(RECT{0, 0, button.right - button.left, edit.bottom - button.top});
    m_name.SetWindowText(m_page.name);
    m_name.SetFocus();
    m_name.SetSel(0, -1);
    return false;
}

void CFavoriteAddDlg::OnOK() {
    std::string text = m_name.GetText();
    const NameCheck check = CheckFavoriteName(text);
    // A rejected name keeps the dialog open with the whole text selected, ready to be typed over.
    if (check != NameCheck::Ok) {
        ShowNameMessage(this, NameCheckMessage(check, false, text), GetFlag());
        m_name.SetFocus();
        m_name.SetSel(0, -1);
        return;
    }
    // The new name goes into a copy, so m_page is unchanged if the save dialog is cancelled and OK
    // is pressed again.
    FAVORITE_PAGE page = m_page;
    page.name = text;
    CFavoriteSaveDlg save(this, m_presenter, page, m_keyboard);
    save.SetFlag(GetFlag());
    // Cancelling the save dialog returns to this one, with the name still in its box.
    if (save.DoModal() == IDOK) EndDialog(IDOK);
}

CFavoriteSaveDlg::CFavoriteSaveDlg(CWnd* parent, CFavoritePresenter& presenter, FAVORITE_PAGE page,
                                   FavoriteKeyboard keyboard)
    : CFavoriteStepDlg(kTemplate, parent, presenter, std::move(keyboard), nullptr),
      m_page(std::move(page)) {
    BindControl(kFavTreeId, &m_tree);
}

CFavoriteSaveDlg::~CFavoriteSaveDlg() {
    DestroyWindow();
}

bool CFavoriteSaveDlg::CreateCustomControl(CWnd& control, DWORD style, const RECT& rect, UINT id) {
    if (&control == &m_tree) return m_tree.Create(style, rect, this, id);
    return CFavoriteStepDlg::CreateCustomControl(control, style, rect, id);
}

bool CFavoriteSaveDlg::OnInitDialog() {
    CFavoriteStepDlg::OnInitDialog();
    // The target was set from the main dialog's selection. Selecting its row sends the notice that
    // enables OK.
    FillGroupTree(m_tree, m_presenter, m_items, m_presenter.TargetItem());
    // With a target already chosen, OK gets the focus and Enter can store at once. Otherwise the
    // user starts in the tree.
    if (CWnd* ok = GetDlgItem(IDOK); ok && ok->IsWindowEnabled())
        ok->SetFocus();
    else
        m_tree.SetFocus();
    return false;
}

int CFavoriteSaveDlg::SelectedItem() const {
    return ItemIndex(m_items, m_tree.GetSelectedItem());
}

void CFavoriteSaveDlg::OnNewGroup() {
    CNameEntryDlg entry(this, m_presenter, m_keyboard);
    entry.SetFlag(GetFlag());
    entry.SetTexts(UiText("新しいグループ", GetFlag()), UiText("グループ名：", GetFlag()));
    if (entry.DoModal() != IDOK) return;
    // The new group exists in the presenter but not yet in the tree, so the tree is filled again
    // with it selected.
    FillGroupTree(m_tree, m_presenter, m_items, entry.GetItem());
    m_presenter.SetTargetFromItem(entry.GetItem());
    GetDlgItem(IDOK)->EnableWindow(true);
}

void CFavoriteSaveDlg::OnOK() {
    const int item = SelectedItem();
    const int32_t group = m_presenter.GroupOfItem(item);
    // An item that stands for no group stores nothing, and the dialog stays open.
    if (group < 0) return;
    CFavoriteList& list = m_presenter.List();
    const bool exists = list.FindPageIndexByName(group, m_page.name) >= 0;
    if (exists) {
        // The sentence is converted before the two names are put in, and the box below is told not
        // to convert. The page's and the group's names thus appear as they were entered.
        const std::string ask =
            FormatFavoriteText(UiText(kFavReplaceAsk, GetFlag()).c_str(),
                               {m_page.name, m_tree.GetItemText(m_items[size_t(item)])});
        if (foundation::ShowMessageBox(this, ask, "", foundation::MB_YESNO, false, GetFlag()) != IDYES)
            return;
    }
    // exists is passed along so that the store knows a page of this name is already in the group.
    // A refused replacement has returned above, leaving the dialog open to choose another group.
    StoreFavoritePage(list, m_presenter.Folder(), group, m_page, exists, GetFlag());
    EndDialog(IDOK);
}

bool CFavoriteSaveDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kFavTreeId) {
        if (HIWORD(wParam) == kelva::ui::TVN_SELCHANGED)
            GetDlgItem(IDOK)->EnableWindow(SelectedItem() >= 0);
        return true;
    }
    if (LOWORD(wParam) == kFavNewGroupId) {
        OnNewGroup();
        return true;
    }
    return CFavoriteStepDlg::OnCommand(wParam, lParam);
}

bool CFavoriteSaveDlg::PreTranslateMessage(MSG* msg) {
    const bool onTree = msg->hwnd == m_tree.GetSafeHwnd();
    if (IsKeyDown(msg, VK_TAB)) {
        // The same walk as in the main dialog, but its last stop is the cancel button, from where
        // Tab selects the root again.
        if (onTree && WalkTreeByTab(m_tree, m_items)) return true;
        if (msg->hwnd == GetDlgItem(IDCANCEL)->GetSafeHwnd() &&
            kelva::ui::GetKeyState(VK_SHIFT) >= 0 && !m_items.empty())
            m_tree.SelectItem(m_items[0]);
    } else if (IsKeyDown(msg, VK_RETURN) && onTree && !m_items.empty() &&
               m_tree.GetSelectedItem() == m_items[0]) {
        // Enter is taken for the root only. On a group it goes to the base class, where the main
        // dialog would move the focus.
        m_tree.Expand(m_items[0], true);
        return true;
    }
    return CFavoriteStepDlg::PreTranslateMessage(msg);
}

CNameEntryDlg::CNameEntryDlg(CWnd* parent, CFavoritePresenter& presenter, FavoriteKeyboard keyboard)
    : CFavoriteStepDlg(kTemplate, parent, presenter, std::move(keyboard), &m_edit) {
    BindControl(kFavGroupEditId, &m_edit);
}

CNameEntryDlg::~CNameEntryDlg() {
    DestroyWindow();
}

// Must be called before DoModal: the texts are kept until OnInitDialog has windows to put them in.
void CNameEntryDlg::SetTexts(const std::string& title, const std::string& label) {
    m_title = title;
    m_label = label;
}

bool CNameEntryDlg::OnInitDialog() {
    CFavoriteStepDlg::OnInitDialog();
    // Set after the base class has converted the template's texts, so the caller's texts stay as
    // given.
    SetWindowText(m_title);
    GetDlgItem(kFavLabelId)->SetWindowText(m_label);
    m_edit.SetFocus();
    return false;
}

void CNameEntryDlg::OnOK() {
    std::string message;
    const int item = m_presenter.AddGroup(m_edit.GetText(), message);
    // A negative item means that no group was made. The reason is shown if there is one, and the
    // dialog stays open with the name selected.
    if (item < 0) {
        if (!message.empty()) ShowNameMessage(this, message, GetFlag());
        m_edit.SetFocus();
        m_edit.SetSel(0, -1);
        return;
    }
    m_item = item;
    // The name is read back from the list, so it is the one stored there and not the raw text of
    // the box.
    m_accepted = m_presenter.List().Groups()[size_t(m_presenter.GroupOfItem(item))].name;
    EndDialog(IDOK);
}

// ---- Running it

int RunFavoriteDialog(int hiragana, const std::string& title, const std::string& url,
                      const std::string& thumbnail, FavoriteKeyboard keyboard,
                      std::string& selectedUrl) {
    CFavoriteDlg dlg(CWnd::GetActiveWindow(), FavoriteFolder(foundation::UserDataFolder()),
                     std::move(keyboard));
    // The flag and the current page are set before DoModal because OnInitDialog uses both, the
    // page to decide whether 追加 is enabled.
    dlg.SetFlag(hiragana);
    dlg.SetCurrentPage(title, url, thumbnail);
    const int result = dlg.DoModal();
    // selectedUrl is written only when a page was chosen for viewing. Any other result leaves the
    // caller's string as it was.
    if (result == kFavViewId) selectedUrl = dlg.GetSelectedUrl();
    return result;
}

bool MakeThumbnailJpeg(const std::string& pngPath, const std::string& jpegPath) {
    kelva::ui::CBitmap shot;
    if (!shot.LoadFromFile(pngPath)) return false;
    const SIZE size = shot.GetSize();
    if (size.cx <= 0 || size.cy <= 0) return false;
    constexpr int kWidth = 240;
    // The part drawn is never higher than it is wide.
    const int partHeight = std::min(size.cy, size.cx);
    // The width is fixed and the height follows: 800 by 600 gives 240 by 180, and 1000 by 3000 is
    // cut to its top 1000 lines and gives 240 by 240. A very flat shot such as 1000 by 2 would
    // come to 0 and is raised to 1.
    const int height = std::max(1, int(int64_t(partHeight) * kWidth / size.cx));
    kelva::ui::CDC dc(kWidth, height);
    dc.StretchBitmap(shot, RECT{0, 0, kWidth, height}, RECT{0, 0, size.cx, partHeight});
    cairo_surface_t* image = dc.Image();
    // Cairo must finish pending drawing before its pixels are read directly.
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    BmpImage bmp;
    bmp.width = kWidth;
    bmp.height = height;
    bmp.rgb.reserve(size_t(kWidth) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        // Rows are found by the stride, which may be longer than the pixels of one row.
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < kWidth; ++x) {
            // Each pixel is one 32-bit value with red above green above blue: 0x00FF8040 gives the
            // bytes FF, 80, 40. The top byte is dropped.
            bmp.rgb.push_back(uint8_t(row[x] >> 16));
            bmp.rgb.push_back(uint8_t(row[x] >> 8));
            bmp.rgb.push_back(uint8_t(row[x]));
        }
    }
    const std::string jpeg = CompressJpeg(bmp);
    std::error_code ec;
    // If compression gives nothing, the function fails without touching jpegPath.
    return !jpeg.empty() && platform::ReplaceFile(jpegPath, jpeg, ec);
}

}  // namespace kelva::dialogs
