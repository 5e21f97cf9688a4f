/*
 * Puts the word list, the word dialog and their message boxes on the ui layer and ties them to the
 * dialog models. Layouts are built in code and registered once, before a host opens its first
 * dialog. The word dialog copies its controls into the model, lets the model decide, and paints
 * the model's view back. The list dialog hands the selected row and the button commands to its
 * model, then draws the rows again. Errors and questions from the models come back as modal boxes
 * owned by the open dialog.
 */
#include "user_dic_views.h"

#include <mutex>

#include "ui/message_loop.h"
#include "ui/win_defs.h"
#include "user_word_rules.h"

namespace kelva::htmconv {

namespace {

using ui::DialogItem;
using ui::DialogTemplate;

// The two box ids are registered in the same table as the dialog ids 3000 to 3002, so they must
// differ from them.
constexpr UINT kIdErrorBox = 3090;
constexpr UINT kIdConfirmBox = 3091;
constexpr UINT kIdBoxText = 3092;

// The rectangle holds corners, not a size: {8, 10, 60, 20} is 52 wide and 10 high.
void AddItem(DialogTemplate& t, DialogItem::Kind kind, UINT id, const char* text, RECT r,
             DWORD style = 0) {
    t.items.push_back({kind, id, text, r, style});
}

DialogTemplate WordTemplate(bool simple) {
    DialogTemplate t;
    t.caption = "単語操作";
    t.width = 262;
    t.height = simple ? 96 : 176;
    const DWORD edit = WS_TABSTOP;
    AddItem(t, DialogItem::Static, 0, "表記：", {8, 10, 60, 20});
    AddItem(t, DialogItem::Edit, kIdSurface, "", {64, 8, 254, 22}, edit);
    AddItem(t, DialogItem::Static, 0, "読み：", {8, 30, 60, 40});
    AddItem(t, DialogItem::Edit, kIdReading, "", {64, 28, 254, 42}, edit);
    AddItem(t, DialogItem::Static, 0, "品詞：", {8, 50, 60, 60});
    AddItem(t, DialogItem::Custom, kIdPartOfSpeech, "", {64, 46, 160, 60}, edit);
    // Top of the button row, kept 10 above the lower edge in both layouts: 70 + 16 = 86 of 96 when
    // simple, 150 + 16 = 166 of 176 in full.
    int y = 70;
    if (!simple) {
        AddItem(t, DialogItem::Button, kIdReplaceCheck, "置換え語を登録する", {8, 68, 200, 80},
                BS_AUTOCHECKBOX | WS_TABSTOP);
        // The replacement labels carry ids, unlike the labels above with 0, because Show enables
        // and disables them together with their fields.
        AddItem(t, DialogItem::Static, kIdReplacementWordLabel, "置換え語：", {20, 88, 92, 98});
        AddItem(t, DialogItem::Edit, kIdReplacementWord, "", {94, 86, 254, 100}, edit);
        AddItem(t, DialogItem::Static, kIdReplacementReadingLabel, "置換え語読み：",
                {20, 106, 92, 116});
        AddItem(t, DialogItem::Edit, kIdReplacementReading, "", {94, 104, 254, 118}, edit);
        AddItem(t, DialogItem::Static, kIdReplacementModeLabel, "置換え形式：", {20, 124, 92, 134});
        // WS_GROUP starts the radio group here; 対比 must not carry it too, or the two buttons would
        // no longer form one group.
        AddItem(t, DialogItem::Button, kIdReplace, "置換", {94, 122, 144, 134},
                BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP);
        AddItem(t, DialogItem::Button, kIdContrast, "対比", {150, 122, 200, 134},
                BS_AUTORADIOBUTTON | WS_TABSTOP);
        y = 150;
    }
    AddItem(t, DialogItem::Button, kIdRegisterAndContinue, "続けて登録", {8, y, 84, y + 16},
            WS_TABSTOP);
    AddItem(t, DialogItem::Button, kIdRegisterAndClose, "登録して閉じる", {90, y, 170, y + 16},
            WS_TABSTOP);
    // Needs no case in the dialog's OnCommand: the default branch leaves IDCANCEL to CDialog.
    AddItem(t, DialogItem::Button, IDCANCEL, "取り消して閉じる", {176, y, 254, y + 16}, WS_TABSTOP);
    return t;
}

DialogTemplate ListTemplate() {
    DialogTemplate t;
    t.caption = "ユーザ辞書管理";
    t.width = 380;
    t.height = 204;
    AddItem(t, DialogItem::Static, 0, "単語一覧：", {8, 6, 120, 16});
    // Reserves the place only; CUserDicListDlg creates the list control in it through
    // CreateCustomControl.
    AddItem(t, DialogItem::Custom, kIdWordList, "", {8, 18, 372, 176}, WS_TABSTOP);
    AddItem(t, DialogItem::Button, kIdAddWord, "単語を追加する", {8, 182, 96, 198}, WS_TABSTOP);
    AddItem(t, DialogItem::Button, kIdChangeWord, "単語を修正する", {102, 182, 190, 198},
            WS_TABSTOP);
    AddItem(t, DialogItem::Button, kIdDeleteWord, "単語を削除する", {196, 182, 284, 198},
            WS_TABSTOP);
    AddItem(t, DialogItem::Button, IDCANCEL, "終了する", {304, 182, 372, 198}, WS_TABSTOP);
    return t;
}

DialogTemplate BoxTemplate(bool confirm) {
    DialogTemplate t;
    t.caption = confirm ? kUserDicConfirmTitle : kUserDicErrorTitle;
    t.width = 240;
    t.height = 76;
    // Empty here because one registered template serves all messages; CUserDicBox sets the text
    // when it opens.
    AddItem(t, DialogItem::Static, kIdBoxText, "", {10, 10, 230, 46});
    if (confirm) {
        AddItem(t, DialogItem::Button, IDYES, "はい", {64, 54, 116, 68}, WS_TABSTOP);
        AddItem(t, DialogItem::Button, IDNO, "いいえ", {124, 54, 176, 68}, WS_TABSTOP);
    } else {
        AddItem(t, DialogItem::Button, IDOK, "OK", {94, 54, 146, 68},
                WS_TABSTOP | BS_DEFPUSHBUTTON);
    }
    return t;
}

// A message box: the text, and OK or Yes and No; Esc answers No.
class CUserDicBox : public ui::CDialog {
  public:
    CUserDicBox(bool confirm, std::string text, ui::CWnd* owner)
        : CDialog(confirm ? kIdConfirmBox : kIdErrorBox, owner), text_(std::move(text)) {}

  protected:
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        if (ui::CWnd* label = GetDlgItem(kIdBoxText)) label->SetWindowText(text_);
        return true;
    }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int id = int(LOWORD(wParam));
        // These two ids become DoModal's result, which Confirm compares with IDYES; other commands
        // go to CDialog.
        if (id == IDYES || id == IDNO) {
            EndDialog(id);
            return true;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

  private:
    std::string text_;
};

class WindowHost : public UserDicDialogHost {
  public:
    bool RunList(const std::string& path, int mode) override {
        if (!Ready()) return false;
        CUserDicListDlg dialog(path, mode);
        dialog.DoModal();
        return true;
    }
    // The path is not needed: the word goes into the dictionary the engine already runs on, which
    // DicWordAdd starts before it calls the host.
    bool RunWord(const std::string&, bool simple, const WordDialogValues& setup) override {
        if (!Ready()) return false;
        WordDialogModel model(simple, WordDialogModel::kAdd, setup);
        if (simple) {
            CUserDicWordSimpleDlg dialog(model);
            dialog.DoModal();
        } else {
            CUserDicWordDlg dialog(model);
            dialog.DoModal();
        }
        return true;
    }

  private:
    // Starts the ui layer when nothing has done so yet; its failure is what makes RunList and
    // RunWord return false.
    static bool Ready() {
        if (!ui::IsInitialized() && !ui::Initialize()) return false;
        RegisterUserDicTemplates();
        return true;
    }
};

}  // namespace

// The message boxes do not register their templates themselves, so this has to run before the
// first of them opens, as Ready sees to.
void RegisterUserDicTemplates() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::RegisterDialogTemplate(kIdListDialog, ListTemplate());
        ui::RegisterDialogTemplate(kIdWordDialog, WordTemplate(false));
        ui::RegisterDialogTemplate(kIdSimpleWordDialog, WordTemplate(true));
        ui::RegisterDialogTemplate(kIdErrorBox, BoxTemplate(false));
        ui::RegisterDialogTemplate(kIdConfirmBox, BoxTemplate(true));
    });
}

UserDicDialogHost& WindowUserDicDialogHost() {
    static WindowHost host;
    return host;
}

void UserDicMessageBoxes::Error(const std::string& text) {
    CUserDicBox box(false, text, owner_);
    box.DoModal();
}

bool UserDicMessageBoxes::Confirm(const std::string& text) {
    CUserDicBox box(true, text, owner_);
    // Closing the box in another way than with Yes counts as a refusal.
    return box.DoModal() == IDYES;
}

CUserDicWordDlg::CUserDicWordDlg(WordDialogModel& model, ui::CWnd* parent, UINT templateId)
    : CDialog(templateId, parent), model_(model) {
    BindControl(kIdSurface, &surface_);
    BindControl(kIdReading, &reading_);
    BindControl(kIdPartOfSpeech, &partOfSpeech_);
    // The simple template has none of these controls. Collect and Show skip them by asking the
    // model, so a simple model must come with the simple template.
    if (templateId == kIdWordDialog) {
        BindControl(kIdReplacementWord, &word_);
        BindControl(kIdReplacementReading, &wordReading_);
        BindControl(kIdReplaceCheck, &replaceCheck_);
        BindControl(kIdReplace, &replace_);
        BindControl(kIdContrast, &contrast_);
    }
}

bool CUserDicWordDlg::CreateCustomControl(ui::CWnd& control, DWORD style, const RECT& rect,
                                          UINT id) {
    if (&control == &partOfSpeech_) return partOfSpeech_.Create(style, rect, this, id);
    return CDialog::CreateCustomControl(control, style, rect, id);
}

bool CUserDicWordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(kWordDialogTitle);
    for (int i = 0; i < kPartOfSpeechCount; ++i) partOfSpeech_.AddString(PartOfSpeechNameAt(i));
    // These are the two boxes whose text suggests a reading, and OnCommand acts on changes in them
    // alone.
    surface_.NotifyChanges(true);
    word_.NotifyChanges(true);
    model_.Initialize();
    Show();
    surface_.SetFocus();
    // By the Win32 convention false says that the focus is already placed; true would let the
    // dialog move it off the surface box.
    return false;
}

// The controls as the model holds them.
void CUserDicWordDlg::Show() {
    // Setting an edit's text can raise EN_CHANGE just as typing does. While this flag is set
    // OnCommand does not take it for typing, which would replace the reading by a fresh
    // suggestion. It must be cleared on each way out.
    showing_ = true;
    const WordDialogModel::Controls& v = model_.View();
    surface_.SetWindowText(v.surface);
    reading_.SetWindowText(v.reading);
    partOfSpeech_.SetWindowText(PartOfSpeechNameAt(v.partOfSpeech));
    if (ui::CWnd* next = GetDlgItem(kIdRegisterAndContinue)) next->ShowWindow(v.continueShown);
    if (!model_.Simple()) {
        replaceCheck_.SetCheck(v.replaceChecked ? BST_CHECKED : BST_UNCHECKED);
        replace_.SetCheck(v.replace ? BST_CHECKED : BST_UNCHECKED);
        contrast_.SetCheck(v.replace ? BST_UNCHECKED : BST_CHECKED);
        word_.SetWindowText(v.replacementWord);
        wordReading_.SetWindowText(v.replacementReading);
        for (UINT id :
             {kIdReplacementWord, kIdReplacementReading, kIdReplace, kIdContrast,
              kIdReplacementWordLabel, kIdReplacementReadingLabel, kIdReplacementModeLabel})
            if (ui::CWnd* c = GetDlgItem(id)) c->EnableWindow(v.replacementEnabled);
    }
    showing_ = false;
}

// What the user typed, into the model.
void CUserDicWordDlg::Collect() {
    // Passing false takes the text over without a suggestion, so that a click on a button does not
    // overwrite a reading the user has corrected. The check box and radio buttons are not read
    // here; OnCommand reports them when clicked.
    model_.SetSurface(surface_.GetText(), false);
    model_.SetReading(reading_.GetText());
    model_.SetPartOfSpeech(PartOfSpeechIndex(partOfSpeech_.GetText()));
    if (model_.Simple()) return;
    model_.SetReplacementWord(word_.GetText(), false);
    model_.SetReplacementReading(wordReading_.GetText());
}

void CUserDicWordDlg::Register(bool close) {
    // The model checks and stores its own copy, so the controls have to be read first.
    Collect();
    UserDicMessageBoxes prompts(this);
    int focus = 0;
    if (!model_.Register(prompts, focus)) {
        // Stays 0 when the model names no control; the dialog then remains open with the focus
        // unchanged.
        if (focus)
            if (ui::CWnd* c = GetDlgItem(UINT(focus))) c->SetFocus();
        return;
    }
    if (close) {
        EndDialog(IDOK);
        return;
    }
    // Cleared before Show, which paints what the model holds; in the other order the registered
    // word would stay in the boxes.
    model_.ClearForNext();
    Show();
    surface_.SetFocus();
}

bool CUserDicWordDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == EN_CHANGE && !showing_) {
        // Typing means the box has the focus: from then on its text
        // suggests the reading below it.
        if (id == kIdSurface) {
            model_.SurfaceFocused();
            // Brings the reading now in its box into the model first. When the engine has no
            // suggestion the model keeps that reading, and writing it back below changes nothing.
            Collect();
            model_.SetSurface(surface_.GetText(), true);
            reading_.SetWindowText(model_.View().reading);
        } else if (id == kIdReplacementWord) {
            model_.ReplacementWordFocused();
            Collect();
            model_.SetReplacementWord(word_.GetText(), true);
            wordReading_.SetWindowText(model_.View().replacementReading);
        }
        return true;
    }
    if (code != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    switch (id) {
        case kIdReplaceCheck:
            // Show rewrites the fields from the model, so text typed since the last Collect, such
            // as a corrected reading, would be lost without this.
            Collect();
            model_.SetReplaceChecked(replaceCheck_.GetCheck() == BST_CHECKED);
            Show();
            return true;
        case kIdReplace:
        case kIdContrast:
            model_.ChooseReplace(id == kIdReplace);
            Collect();
            Show();
            return true;
        case kIdRegisterAndClose:
            Register(true);
            return true;
        case kIdRegisterAndContinue:
            Register(false);
            return true;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

CUserDicListDlg::CUserDicListDlg(const std::string& path, int mode, ui::CWnd* parent)
    : CDialog(kIdListDialog, parent), model_(path, mode), mode_(mode) {
    BindControl(kIdWordList, &list_);
}

bool CUserDicListDlg::CreateCustomControl(ui::CWnd& control, DWORD style, const RECT& rect,
                                          UINT id) {
    if (&control == &list_) {
        // Kept for OnInitDialog, where the model divides this width among the columns.
        listWidth_ = int(rect.right - rect.left);
        return list_.Create(style, rect, this, id);
    }
    return CDialog::CreateCustomControl(control, style, rect, id);
}

bool CUserDicListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    int column = 0;
    for (const WordListModel::Column& c : model_.Columns(listWidth_))
        list_.InsertColumn(column++, c.name, c.width);
    UserDicMessageBoxes prompts(this);
    // On failure the model has already shown its message, so the result is not tested and the list
    // opens with the rows the model has.
    model_.Refill(prompts);
    Fill();
    list_.SetFocus();
    return false;
}

void CUserDicListDlg::Fill() {
    list_.DeleteAllItems();
    for (size_t row = 0; row < model_.RowCount(); ++row) {
        const std::vector<std::string> cells = model_.Cells(row);
        // The first cell creates the row, and the index returned says where it landed; the
        // remaining cells go to that index.
        const int at = list_.InsertItem(int(row), cells[0]);
        for (size_t c = 1; c < cells.size(); ++c) list_.SetItemText(at, int(c), cells[c]);
    }
    UpdateButtons();
}

void CUserDicListDlg::UpdateButtons() {
    // The commands act on the model's copy of the selection, so this must follow each change of
    // rows or selection. Select turns an index outside the rows into -1: with three rows, 3
    // disables both buttons.
    model_.Select(list_.GetSelectedRow());
    const bool on = model_.RowCommandsEnabled();
    for (UINT id : {kIdChangeWord, kIdDeleteWord})
        if (ui::CWnd* b = GetDlgItem(id)) b->EnableWindow(on);
}

void CUserDicListDlg::RunWordDialog(WordDialogModel& model) {
    // Choosing by the model keeps template and model in step, as the dialog's constructor needs.
    if (model.Simple()) {
        CUserDicWordSimpleDlg dialog(model, this);
        dialog.DoModal();
    } else {
        CUserDicWordDlg dialog(model, this);
        dialog.DoModal();
    }
}

bool CUserDicListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // Each notice from the list, whatever its code, refreshes the selection, so this test comes
    // before the one for button clicks.
    if (id == kIdWordList) {
        UpdateButtons();
        return true;
    }
    if (code != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    UserDicMessageBoxes prompts(this);
    // Lets the model open the word dialog in the middle of its command without knowing a window
    // class.
    auto run = [this](WordDialogModel& m) { RunWordDialog(m); };
    switch (id) {
        case kIdAddWord:
            model_.AddWord(prompts, run);
            break;
        case kIdChangeWord:
            model_.ChangeWord(prompts, run);
            break;
        case kIdDeleteWord:
            model_.DeleteWord(prompts);
            break;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
    // Drawn again after a cancelled command too, because the model refills its rows after the
    // dictionary work of a command and the control would otherwise show old ones.
    Fill();
    return true;
}

}  // namespace kelva::htmconv
