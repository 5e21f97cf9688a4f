/*
 * Builds the address dialog and turns pointer, keyboard and scan input into edits of the address
 * box. The picture keys are not windows: one canvas draws them all and passes its mouse messages
 * to OnMouse, while Tab and Enter go through PreTranslateMessage and WindowProc to MoveScan and
 * PressMarked. Both routes end in Activate, which picks the action from the key's index, so the
 * order of m_keys must match the key table. The history is loaded when the dialog starts, refills
 * the drop-down list after an insertion has emptied it, and is written back by the write key
 * before the dialog ends.
 */
#include "url_entry_dlg.h"

#include <chrono>
#include <thread>

#include "foundation/app_folders.h"
#include "foundation/input_history.h"
#include "foundation/logs.h"
#include "foundation/standard_message_box.h"
#include "foundation/ui/message_box.h"
#include "platform/cp932.h"
#include "soft_keyboard_program.h"
#include "ui/keyboard.h"

namespace kelva::input {

using kelva::ui::CWnd;

namespace {

// The client area: the address box over the parts area, which holds the
// part keys and, lower, the write, back and keyboard keys.
constexpr int kUrlClientWidth = 673;
constexpr int kUrlPartsTop = 64;
// The lowest keys end 211 + 43 = 254 pixels below the parts top, so 270 leaves a margin of 16
// under them.
constexpr int kUrlClientHeight = kUrlPartsTop + 270;
constexpr RECT kUrlComboRect{12, 12, kUrlClientWidth - 12, 52};
// The keyboard key's icon when neither of its pictures is there.
constexpr unsigned kUrlKeyboardIcon = 252;

bool RegisterUrlEntryTemplate() {
    kelva::ui::DialogTemplate tmpl;
    tmpl.caption = "開く";
    // Sized in pixels when it starts; the template is no larger.
    tmpl.width = 100;
    tmpl.height = 30;
    tmpl.face = kelva::ui::kFacePGothic;
    tmpl.fontTenths = 90;
    kelva::ui::RegisterDialogTemplate(IDD_URL_ENTRY, tmpl);
    return true;
}

// The right and bottom edges are outside: a rectangle from 12 to 97 takes x from 12 through 96.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

CUrlEntryDlg::CUrlEntryDlg(CWnd* parent) : foundation::CAutoScanDialog(IDD_URL_ENTRY, parent) {
    // A local static runs the registration once, for the first dialog constructed; the bool exists
    // only to give it a value to hold.
    static const bool registered = RegisterUrlEntryTemplate();
    (void)registered;
    m_historyPath = foundation::UserDataFolder() + foundation::kInputUrlFile;
    m_runKeyboard = [](int mode, int hiragana, std::string& text) {
        return RunSoftKeyboard(mode, hiragana, text, nullptr, nullptr);
    };
}

// The window is destroyed here, while the box, canvas and keys still exist and virtual calls still
// reach this class. By the time the base destructor runs, those members are gone.
CUrlEntryDlg::~CUrlEntryDlg() {
    DestroyWindow();
}

// Without a conversion hook the text comes back unchanged, and OnInitDialog then keeps the
// ordinary pictures.
std::string CUrlEntryDlg::ConvertedText(const std::string& text) const {
    const auto& hooks = foundation::GetHiraganaHooks();
    return hooks.uiText ? hooks.uiText(text, GetFlag() != 0) : text;
}

bool CUrlEntryDlg::OnInitDialog() {
    foundation::CAutoScanDialog::OnInitDialog();
    SetWindowSize(kUrlClientWidth, kUrlClientHeight);
    SetWindowText(ConvertedText("開く"));

    // The keys under the address box, over the whole client area.
    m_canvas = std::make_unique<CKeyCanvas>(
        [this](UINT msg, POINT pt) { OnMouse(msg == WM_MOUSELEAVE ? WM_MOUSEMOVE : msg, pt); },
        [this](kelva::ui::CDC& dc) {
            // The previous font is selected again before the canvas gets its DC back, so m_keyFont
            // does not stay selected in it.
            const kelva::ui::CFont* old = dc.SelectFont(&m_keyFont);
            for (const auto& key : m_keys) key->Draw(dc);
            dc.SelectFont(old);
        });
    m_canvas->Create(WS_VISIBLE, RECT{0, 0, kUrlClientWidth, kUrlClientHeight}, this, 0);
    m_combo.Create(WS_VISIBLE | WS_TABSTOP, kUrlComboRect, this, IDC_URL_COMBO);
    m_comboFont.CreatePointFont(160, kelva::ui::kFacePGothic, kelva::ui::FW_BOLD);
    m_combo.SetFont(m_comboFont);
    m_keyFont.CreatePointFont(120, kelva::ui::kFaceGothic, kelva::ui::FW_BOLD);
    // This must follow the creation of the box, because it fills the drop-down list as well as
    // m_history. A read error is reported and the dialog still opens.
    LoadHistory();

    const auto& table = UrlKeyTable();
    const std::vector<RECT> rects = UrlKeyRects(kUrlPartsTop);
    for (size_t i = 0; i < table.size(); ++i) {
        auto key = std::make_unique<CKeyButton>();
        // m_caption is the text an address-part key inserts. Converted wording goes into
        // m_displayCaption alone, so showing it cannot change what is typed.
        key->m_caption = key->m_firstCaption = table[i].caption;
        key->m_rect = rects[i];
        key->m_visible = 1;
        key->m_blank = 0;
        key->m_nTabIndex = static_cast<int32_t>(i);
        key->m_index = static_cast<int32_t>(i);
        const char* bitmap = table[i].bitmap;
        if (table[i].hiraganaBitmap) {
            // The write and back keys show their caption converted, and
            // then the picture that reads so.
            key->m_displayCaption = ConvertedText(table[i].caption);
            if (key->m_displayCaption != table[i].caption) bitmap = table[i].hiraganaBitmap;
        }
        key->SetBitmaps(bitmap, bitmap);
        if (UrlKeyActionAt(static_cast<int>(i), kUrlKeyCount) == UrlKeyAction::Keyboard &&
            !key->HasFirstPicture() && !key->HasSecondPicture()) {
            // Losing this caption does not affect the key's action, which Activate finds by index
            // and which never inserts the caption.
            key->m_caption.clear();
            key->SetIcon(kUrlKeyboardIcon);
        }
        m_keys.push_back(std::move(key));
    }

    // The Enter or key that opened the dialog acts no further.
    kelva::ui::WaitKeyReleased(VK_RETURN);
    kelva::ui::RemoveQueuedKeys();
    m_combo.SetFocus();
    return true;
}

void CUrlEntryDlg::LoadHistory() {
    std::error_code ec;
    if (!LoadUrlHistory(m_historyPath, m_history, ec)) {
        ReportFileError(ec);
        return;
    }
    for (const std::string& entry : m_history) m_combo.AddString(entry);
}

bool CUrlEntryDlg::SaveHistory() {
    // The address is stored before the file is touched, so GetUrl returns it even when saving
    // fails.
    m_url = m_combo.GetText();
    std::error_code ec;
    if (!SaveUrlHistory(m_historyPath, m_url, m_history, ec)) {
        ReportFileError(ec);
        return false;
    }
    return true;
}

void CUrlEntryDlg::ReportFileError(const std::error_code& ec) {
    // The system's message is converted from UTF-8 for display. If that fails, the error number
    // stands in, as in "path: 13".
    auto reason = platform::TryFromUtf8(ec.message());
    std::string error = m_historyPath + ": " + (reason ? *reason : std::to_string(ec.value()));
    const std::string text = "ファイル入出力エラー:" + error;
    foundation::ReportWarning("COMN_20000001", text.c_str());
    foundation::ShowStandardMessageBox(error);
}

// The mark is kept in the keys themselves, not in an index of its own. MoveScan and a mouse press
// each leave at most one key marked, so the first one found is the mark.
int CUrlEntryDlg::MarkedKey() const {
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i]->m_scanMark) return static_cast<int>(i);
    return -1;
}

void CUrlEntryDlg::RedrawKeys() {
    // The canvas is null until OnInitDialog creates it.
    if (m_canvas) m_canvas->Invalidate();
}

bool CUrlEntryDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        if (vk == VK_TAB || vk == VK_RETURN || vk == VK_F4) {
            // One action a press, however long the key is held.
            const bool shift = kelva::ui::IsKeyDown(VK_SHIFT);
            StopAutoScan();
            // Shift was sampled before this wait, since the user may let go of it together with
            // Tab. Removing the queued keys afterwards drops the repeats that piled up meanwhile.
            kelva::ui::WaitKeyReleased(vk);
            kelva::ui::RemoveQueuedKeys();
            if (vk == VK_TAB)
                SendMessage(shift ? UWM_KEY_SHIFTTAB : UWM_KEY_TAB);
            else if (vk == VK_RETURN)
                SendMessage(UWM_KEY_ENTER);
            StartAutoScan();
            // F4 sends no key message, so it leaves the scan mark where it is and only opens the
            // list.
            if (vk == VK_F4) {
                m_combo.SetFocus();
                m_combo.ShowDropDown(true);
            }
            return true;
        }
    }
    return foundation::CAutoScanDialog::PreTranslateMessage(msg);
}

LRESULT CUrlEntryDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case UWM_KEY_TAB:
        case UWM_KEY_SHIFTTAB:
            // Moving the mark clears the Enter guard, so an Enter that follows can press the newly
            // marked key.
            m_enterGuard = false;
            MoveScan(msg == UWM_KEY_SHIFTTAB);
            return 0;
        case UWM_KEY_ENTER:
            // A report queued behind the one just handled is the same press.
            if (m_enterGuard || m_pressing) return 0;
            m_enterGuard = true;
            PressMarked();
            PostMessage(kUrlEnterDone);
            return 0;
        case kUrlEnterDone:
            return 0;
        default:
            m_enterGuard = false;
            return foundation::CAutoScanDialog::WindowProc(msg, wParam, lParam);
    }
}

void CUrlEntryDlg::MoveScan(bool back) {
    const int from = MarkedKey();
    const int to = NextUrlScanIndex(from, static_cast<int>(m_keys.size()), back);
    // The old mark goes before the new one is set. If both were the same key, the reverse order
    // would leave nothing marked.
    if (from >= 0) m_keys[from]->m_scanMark = 0;
    if (to >= 0) m_keys[to]->m_scanMark = 1;
    RedrawKeys();
}

void CUrlEntryDlg::PressMarked() {
    const int marked = MarkedKey();
    if (marked < 0) return;
    CKeyButton& key = *m_keys[marked];
    // While this is set, OnMouse and further Enter reports return at once, so a press cannot start
    // inside another.
    m_pressing = true;
    key.m_pressed = 1;
    RedrawKeys();
    // The canvas has to paint now: the sleep below blocks this thread, and the pressed look would
    // otherwise not show before it is taken back.
    if (m_canvas) m_canvas->UpdateWindow();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    key.m_pressed = 0;
    RedrawKeys();
    // The press ends before Activate, which may run the keyboard or a message box; input must not
    // stay blocked during those.
    m_pressing = false;
    Activate(marked);
}

void CUrlEntryDlg::OnMouse(UINT msg, POINT pt) {
    if (m_pressing) return;
    switch (msg) {
        case WM_MOUSEMOVE:
            for (auto& key : m_keys) {
                const bool over = Inside(key->HitRect(), pt);
                if (over && !key->m_hover) {
                    key->m_hover = 1;
                    RedrawKeys();
                } else if (!over && key->m_hover) {
                    key->m_hover = 0;
                    // Sliding off a key cancels its press. Coming back restores only the hover, so
                    // releasing there does nothing.
                    key->m_pressed = 0;
                    RedrawKeys();
                }
            }
            break;
        case WM_LBUTTONDOWN:
        // The second press of a double click counts as an ordinary one, so quick repeated clicks
        // on "." insert a dot each time.
        case WM_LBUTTONDBLCLK: {
            StartAutoScan();
            for (auto& key : m_keys) {
                const bool over = Inside(key->HitRect(), pt);
                key->m_pressed = over ? 1 : 0;
                // A click moves the scan mark too: after pressing key 4, Tab goes on to key 5. A
                // press beside the keys removes the mark.
                key->m_scanMark = over ? 1 : 0;
            }
            RedrawKeys();
            break;
        }
        case WM_LBUTTONUP: {
            int activate = -1;
            for (size_t i = 0; i < m_keys.size(); ++i) {
                if (!m_keys[i]->m_pressed) continue;
                if (Inside(m_keys[i]->HitRect(), pt)) activate = static_cast<int>(i);
                m_keys[i]->m_pressed = 0;
            }
            RedrawKeys();
            // Activation waits until the loop has released every key, because the action may open
            // another window or end the dialog.
            if (activate >= 0) Activate(activate);
            break;
        }
        default:
            break;
    }
}

void CUrlEntryDlg::Activate(int index) {
    switch (UrlKeyActionAt(index, static_cast<int>(m_keys.size()))) {
        case UrlKeyAction::Keyboard: {
            int start = 0, end = 0;
            // The selection is noted before the keyboard takes over and restored afterwards, so
            // the typed text replaces what was selected or lands at the old caret.
            m_combo.GetSel(start, end);
            std::string text;
            StopAutoScan();
            const bool typed = m_runKeyboard && m_runKeyboard(2, GetFlag(), text);
            StartAutoScan();
            if (typed) {
                m_combo.SetFocus();
                m_combo.SetSel(start, end);
                InsertPart(OneLineAddress(text));
            } else {
                FocusEditAtEnd();
            }
            break;
        }
        case UrlKeyAction::Back:
            m_history.clear();
            EndDialog(IDCANCEL);
            break;
        case UrlKeyAction::Write:
            if (m_combo.GetText().empty()) {
                StopAutoScan();
                foundation::ShowMessageBox(this, kEnterUrlText, "",
                                           foundation::MB_OK | foundation::MB_ICONEXCLAMATION,
                                           true, GetFlag());
                StartAutoScan();
                FocusEditAtEnd();
                break;
            }
            // The address goes back even when the history could not be saved.
            SaveHistory();
            // Only after SaveHistory, which writes these entries back behind the new address.
            m_history.clear();
            EndDialog(IDOK);
            break;
        case UrlKeyAction::InsertPart:
            InsertPart(m_keys[index]->m_caption);
            break;
    }
}

void CUrlEntryDlg::InsertPart(const std::string& text) {
    // The list is filled again from the history when it next drops down.
    m_combo.ResetContent();
    m_combo.ReplaceSel(text, true);
    int start = 0, caret = 0;
    m_combo.GetSel(start, caret);
    m_combo.SetFocus();
    m_combo.SetSel(caret, caret);
}

void CUrlEntryDlg::FocusEditAtEnd() {
    m_combo.SetFocus();
    m_combo.SetSel(-1, -1);
}

bool CUrlEntryDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_URL_COMBO && HIWORD(wParam) == CBN_DROPDOWN) {
        // Refilled only when InsertPart has emptied it; otherwise each opening would add the
        // entries again.
        if (m_combo.GetCount() == 0)
            for (const std::string& entry : m_history) m_combo.AddString(entry);
        return true;
    }
    return foundation::CAutoScanDialog::OnCommand(wParam, lParam);
}

void CUrlEntryDlg::OnOK() {
    // Enter presses the marked key; only "書き込む" ends the dialog.
}

void CUrlEntryDlg::OnCancel() {
    m_history.clear();
    foundation::CAutoScanDialog::OnCancel();
}

bool RunUrlEntry(int hiragana, std::string& url, CUrlEntryDlg::KeyboardRunner keyboard) {
    CUrlEntryDlg dlg(CWnd::GetActiveWindow());
    // The flag must be set before DoModal, since OnInitDialog converts the title and captions by
    // it.
    dlg.SetFlag(hiragana);
    if (keyboard) dlg.SetKeyboardRunner(std::move(keyboard));
    // On any other result the caller's url is left untouched.
    if (dlg.DoModal() != IDOK) return false;
    url = dlg.GetUrl();
    return true;
}

}  // namespace kelva::input
