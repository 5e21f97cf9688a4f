// The favourites dialog "お気に入り" and the dialogs it opens: "お気に入りに
// 追加する" (the page's name), "お気に入りにしまう" (its group, a page of the
// same name replaced on request) and the name entry of a new group. The
// tree of groups is on the left; the pages of the selected group show four
// at a time as picture buttons with their thumbnails. Everything works by
// keyboard: Tab walks the groups on the tree, Enter unfolds the root,
// Space (or the right button) opens a group's menu. Their rules are in
// favorite_rules. User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/favorite_list.h"
#include "dialogs/favorite_rules.h"
#include "foundation/ui/auto_scan_dialog.h"
#include "ui/controls.h"
#include "ui/tree_ctrl.h"

namespace kelva::dialogs {

// The software keyboard: (mode, hiragana flag, text) -> true with the text
// after "書き込む".
using FavoriteKeyboard = std::function<bool(int, int, std::string&)>;

// A page button: the thumbnail under a band with the page's name, dark
// blue while selected.
class CPictureButton : public kelva::ui::CButton {
  public:
    void SetPicture(const std::string& path);
    bool HasPicture() const { return !m_picture.IsNull(); }
    void SetCaption(const std::string& cp932);
    const std::string& GetCaption() const { return m_caption; }
    void SetSelectedLook(bool selected);
    bool IsSelectedLook() const { return m_selected; }
    // The caption's band in the button's pixels; the picture goes below it.
    void SetCaptionBand(const RECT& band) { m_band = band; }
    void Clear();
    void DrawItem(const kelva::ui::DRAWITEMSTRUCT& item) override;

  private:
    kelva::ui::CBitmap m_picture;
    std::string m_caption;
    RECT m_band{0, 0, 0, 0};
    bool m_selected = false;
};

class CFavoriteDlg : public foundation::CAutoScanDialog {
  public:
    static constexpr UINT kTemplate = 2011;

    // folder: the favourites folder ("Favorite/" of the user data folder).
    CFavoriteDlg(kelva::ui::CWnd* parent, std::string folder, FavoriteKeyboard keyboard);
    ~CFavoriteDlg() override;

    // The page the view shows: its title, URL and thumbnail file.
    void SetCurrentPage(const std::string& name, const std::string& url,
                        const std::string& thumbnail);
    const std::string& GetSelectedUrl() const { return m_selectedUrl; }

    kelva::ui::CTreeCtrl& Tree() { return m_tree; }
    CPictureButton& PageButton(int k) { return m_pages[k]; }
    CFavoritePresenter& Presenter() { return m_presenter; }
    // The tree item of a presenter item.
    kelva::ui::HTREEITEM TreeItem(int item) const;

    bool PreTranslateMessage(MSG* msg) override;

  protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool CreateCustomControl(kelva::ui::CWnd& control, DWORD style, const RECT& rect,
                             UINT id) override;

  private:
    void FillTree(int select);
    int SelectedItem() const;
    void ShowGroup();
    void ShowScreen();
    int UpdateButtons();
    void OnPageButton(int k);
    void OnView();
    void OnDelete();
    void OnAdd();
    void OnNewGroup();
    void OnDeleteGroup();
    void OnEndLabelEdit();
    void ShowContextMenu(POINT at);
    void FocusControl(int id);
    int Ask(const std::string& text, UINT style, bool convert);

    std::string m_folder;
    FavoriteKeyboard m_keyboard;
    CFavoriteList m_list;
    CFavoritePresenter m_presenter;
    kelva::ui::CTreeCtrl m_tree;
    std::vector<kelva::ui::HTREEITEM> m_items;
    CPictureButton m_pages[kFavoritePagesPerScreen];
    kelva::ui::CFont m_font;
    FAVORITE_PAGE m_current;
    std::string m_selectedUrl;
};

// What the add, save and name-entry dialogs share: the favourites they
// change, the software keyboard for their name box (its button or F4),
// their texts converted and in the large bold font.
class CFavoriteStepDlg : public foundation::CAutoScanDialog {
  public:
    CFavoriteStepDlg(UINT templateId, kelva::ui::CWnd* parent, CFavoritePresenter& presenter,
                     FavoriteKeyboard keyboard, kelva::ui::CEdit* nameBox);
    bool PreTranslateMessage(MSG* msg) override;

  protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnKeyboard();

    CFavoritePresenter& m_presenter;
    FavoriteKeyboard m_keyboard;
    kelva::ui::CFont m_font;

  private:
    kelva::ui::CEdit* m_nameBox;
};

class CFavoriteAddDlg : public CFavoriteStepDlg {
  public:
    static constexpr UINT kTemplate = 2007;
    CFavoriteAddDlg(kelva::ui::CWnd* parent, CFavoritePresenter& presenter, FAVORITE_PAGE page,
                    FavoriteKeyboard keyboard);
    ~CFavoriteAddDlg() override;
    kelva::ui::CEdit& NameEdit() { return m_name; }

  protected:
    bool OnInitDialog() override;
    void OnOK() override;

  private:
    FAVORITE_PAGE m_page;
    kelva::ui::CEdit m_name;
    CPictureButton m_thumbnail;
};

class CFavoriteSaveDlg : public CFavoriteStepDlg {
  public:
    static constexpr UINT kTemplate = 2008;
    CFavoriteSaveDlg(kelva::ui::CWnd* parent, CFavoritePresenter& presenter, FAVORITE_PAGE page,
                     FavoriteKeyboard keyboard);
    ~CFavoriteSaveDlg() override;
    kelva::ui::CTreeCtrl& Tree() { return m_tree; }
    bool PreTranslateMessage(MSG* msg) override;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool CreateCustomControl(kelva::ui::CWnd& control, DWORD style, const RECT& rect,
                             UINT id) override;

  private:
    int SelectedItem() const;
    void OnNewGroup();
    FAVORITE_PAGE m_page;
    kelva::ui::CTreeCtrl m_tree;
    std::vector<kelva::ui::HTREEITEM> m_items;
};

// The name of a new group; on OK the group is made and saved.
class CNameEntryDlg : public CFavoriteStepDlg {
  public:
    static constexpr UINT kTemplate = 2006;
    CNameEntryDlg(kelva::ui::CWnd* parent, CFavoritePresenter& presenter,
                  FavoriteKeyboard keyboard);
    ~CNameEntryDlg() override;
    void SetTexts(const std::string& title, const std::string& label);
    // After IDOK: the name and the tree item of the new group.
    const std::string& GetName() const { return m_accepted; }
    int GetItem() const { return m_item; }
    kelva::ui::CEdit& NameEdit() { return m_edit; }

  protected:
    bool OnInitDialog() override;
    void OnOK() override;

  private:
    kelva::ui::CEdit m_edit;
    std::string m_title, m_label, m_accepted;
    int m_item = -1;
};

// Runs the favourites dialog over the active window for the page shown.
// Returns kFavViewId with the chosen page's URL, kFavAddId when the page
// was added, else IDCANCEL.
int RunFavoriteDialog(int hiragana, const std::string& title, const std::string& url,
                      const std::string& thumbnail, FavoriteKeyboard keyboard,
                      std::string& selectedUrl);

// The page thumbnail: a PNG picture of the page made 240 pixels wide (no
// higher than wide) and written as a JPEG file. False on failure (no
// file left).
bool MakeThumbnailJpeg(const std::string& pngPath, const std::string& jpegPath);

}  // namespace kelva::dialogs
