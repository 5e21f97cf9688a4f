// The standard controls: push buttons (plain or owner-drawn), static
// labels and single-line edits. A button reports a press to its parent as
// WM_COMMAND (id, BN_CLICKED). GUI thread only.
#pragma once

#include "ui/dc.h"
#include "ui/wnd.h"

typedef struct _GtkTextBuffer GtkTextBuffer;
typedef struct _GParamSpec GParamSpec;
typedef struct _GdkEventFocus GdkEventFocus;

namespace kelva::ui {

struct DRAWITEMSTRUCT {
    UINT CtlID;
    UINT itemState;  // ODS_SELECTED, ODS_FOCUS, ODS_DISABLED
    CDC* pDC;
    RECT rcItem;
    CWnd* pWnd;
};

class CButton : public CWnd {
  public:
    bool Create(std::string_view textCp932, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Presses the button as a click would.
    void Click();
    bool IsDefault() const { return (GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }
    bool IsOwnerDraw() const { return (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW; }
    // Check boxes (BS_AUTOCHECKBOX) and radio buttons (BS_AUTORADIOBUTTON,
    // grouped with the radio buttons created before them up to one with
    // WS_GROUP). A click checks the radio button and clears the others of
    // its group; only the clicked one reports BN_CLICKED.
    bool IsRadio() const { return (GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON; }
    bool IsCheckBox() const { return (GetStyle() & BS_TYPEMASK) == BS_AUTOCHECKBOX; }
    // BST_CHECKED or BST_UNCHECKED; setting it reports nothing.
    int GetCheck() const;
    void SetCheck(int state);
    // Owner-drawn buttons paint here; the default draws nothing.
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    // A picture shown beside (or instead of) the caption; the caller keeps
    // the image alive while the button shows it. Null: none.
    void SetImage(cairo_surface_t* image);

  protected:
    void OnPaint(CDC& dc) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void ApplyText() override;

  private:
    friend struct ButtonEvents;
    bool m_pressed = false;
    bool m_settingCheck = false;
};

class CStatic : public CWnd {
  public:
    bool Create(std::string_view textCp932, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  protected:
    void ApplyText() override;
};

class CEdit : public CWnd {
  public:
    ~CEdit() override;
    // ES_MULTILINE: a box of several lines that scrolls down as the text
    // grows (its lines end in "\r\n" in GetText); ES_PASSWORD: one line
    // shown as masking characters.
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The text the user typed, CP932 (characters with no CP932 form are
    // dropped).
    std::string GetText() const;
    // Replaces the selection (or inserts at the cursor) with text, CP932;
    // a line break in a one-line box is dropped. Undo takes it back only
    // when canUndo is set.
    void ReplaceSel(std::string_view cp932, bool canUndo = false);
    // The selection of a one-line box in characters (start == end: the
    // caret), and setting it (end -1: to the end of the text).
    void GetSel(int& start, int& end) const;
    void SetSel(int start, int end);
    bool IsMultiLine() const { return (GetStyle() & ES_MULTILINE) != 0; }
    // Each change the user makes (not the program's SetWindowText) then
    // reaches the parent as WM_COMMAND (id, EN_CHANGE).
    void NotifyChanges(bool on) { m_notifyChanges = on; }

    // The edit commands: the clipboard, the whole text selected, and undo
    // of the last change (a second undo takes the undo back; setting the
    // text from the program leaves nothing to undo).
    void Copy();
    void Cut();
    void Paste();
    void SelectAll();
    void Undo();
    bool CanUndo() const { return m_canUndo; }

  protected:
    void ApplyText() override;
    // The text changed, by the user or the program; the default tells the
    // parent of the user's changes where NotifyChanges asked for it.
    virtual void OnTextChanged();
    // The entry widget that holds the text (the widget itself, or the
    // entry inside a combo box).
    GtkWidget* Entry() const;
    // Watches the entry's changes for Undo.
    void WatchEntry();
    // The text of a multi-line box (null for a one-line one).
    GtkTextBuffer* Lines() const;

  private:
    static void Changed(GtkWidget* entry, CEdit* self);
    static int EntryFocus(GtkWidget* entry, GdkEventFocus* e, CEdit* self);
    std::string m_current;  // UTF-8, as GTK holds it
    std::string m_before;   // before the last change the user made
    bool m_canUndo = false;
    bool m_programText = false;
    bool m_notifyChanges = false;
    // The changes of one event (a paste replaces the selection: a deletion
    // and an insertion) are one change to undo; the group ends when the
    // loop is idle again.
    unsigned m_groupEnd = 0;
};

// An editable drop-down list: an edit with a list of texts behind it that
// opens under it (its arrow, Alt+Down, or ShowDropDown). Choosing an item
// puts its text in the edit and reaches the parent as
// WM_COMMAND (id, CBN_SELENDOK) with the item's index in GetCurSel.
// Dropping the list down is told first as WM_COMMAND (id, CBN_DROPDOWN).
class CComboBox : public CEdit {
  public:
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Index at which the text went (-1: at the end).
    int InsertString(int index, std::string_view cp932);
    int AddString(std::string_view cp932) { return InsertString(-1, cp932); }
    void ResetContent();
    int GetCount() const;
    std::string GetLBText(int index) const;
    // The chosen item, or -1 once the text was typed or set.
    int GetCurSel() const;
    void ShowDropDown(bool show);
    bool GetDroppedState() const;

  private:
    static void SelectionChanged(GtkWidget* combo, CComboBox* self);
    static void PopupShown(GtkWidget* combo, GParamSpec*, CComboBox* self);
    int m_count = 0;
    bool m_filling = false;
};

}  // namespace kelva::ui
