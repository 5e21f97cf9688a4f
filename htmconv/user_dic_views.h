// The windows of the user-dictionary dialogs on the window layer: the
// word list (3000), the word dialog (3001) and the short word dialog
// (3002), with their message boxes. Their rules live in the models of
// user_dic_dialogs.h; these classes only show them and pass on what the
// user does. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "user_dic_dialogs.h"

namespace kelva::htmconv {

// The message boxes of the dialogs, each a small modal dialog over the
// window given.
class UserDicMessageBoxes : public UserDicPrompts {
  public:
    explicit UserDicMessageBoxes(ui::CWnd* owner) : owner_(owner) {}
    void Error(const std::string& text) override;
    bool Confirm(const std::string& text) override;

  private:
    ui::CWnd* owner_;
};

class CUserDicWordDlg : public ui::CDialog {
  public:
    // templateId: kIdWordDialog, or kIdSimpleWordDialog for the short one.
    CUserDicWordDlg(WordDialogModel& model, ui::CWnd* parent = nullptr,
                    UINT templateId = kIdWordDialog);

  protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}  // Enter registers nothing
    bool CreateCustomControl(ui::CWnd& control, DWORD style, const RECT& rect, UINT id) override;

  private:
    void Show();
    void Collect();
    void Register(bool close);

    WordDialogModel& model_;
    ui::CEdit surface_, reading_, word_, wordReading_;
    ui::CComboBox partOfSpeech_;
    ui::CButton replaceCheck_, replace_, contrast_;
    bool showing_ = false;
};

class CUserDicWordSimpleDlg : public CUserDicWordDlg {
  public:
    explicit CUserDicWordSimpleDlg(WordDialogModel& model, ui::CWnd* parent = nullptr)
        : CUserDicWordDlg(model, parent, kIdSimpleWordDialog) {}
};

class CUserDicListDlg : public ui::CDialog {
  public:
    CUserDicListDlg(const std::string& path, int mode, ui::CWnd* parent = nullptr);

    WordListModel& Model() { return model_; }

  protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    bool CreateCustomControl(ui::CWnd& control, DWORD style, const RECT& rect, UINT id) override;

  private:
    void Fill();
    void UpdateButtons();
    void RunWordDialog(WordDialogModel& model);

    WordListModel model_;
    int mode_;
    int listWidth_ = 0;
    ui::CListCtrl list_;
};

// Registers the three dialogs' templates (once).
void RegisterUserDicTemplates();

// The dialogs shown on the window layer; false when no display opens.
UserDicDialogHost& WindowUserDicDialogHost();

}  // namespace kelva::htmconv
