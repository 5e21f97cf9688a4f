// The rules of the user-dictionary dialogs without their windows: the
// word list with its columns, rows, button states and commands, and the
// word dialog's controls, reading suggestion, checks and registration.
// The windows (or a test) show what these models hold and pass on what
// the user does; message boxes go through UserDicPrompts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "user_dic_functions.h"

namespace kelva::htmconv {

inline constexpr char kUserDicErrorTitle[] = "ひらがな化エンジン　エラー";
inline constexpr char kUserDicConfirmTitle[] = "ひらがな化エンジン　確認";
inline constexpr char kWordDialogTitle[] = "ユーザ辞書　単語登録";

// Dialog and control ids of the three dialogs.
enum UserDicId : int {
    kIdListDialog = 3000,
    kIdWordDialog = 3001,
    kIdSimpleWordDialog = 3002,
    kIdWordList = 3000,
    kIdAddWord = 3001,
    kIdDeleteWord = 3002,
    kIdChangeWord = 3003,
    kIdSurface = 3004,
    kIdReading = 3005,
    kIdPartOfSpeech = 3006,
    kIdReplaceCheck = 3007,
    kIdReplacementWord = 3008,
    kIdReplacementReading = 3009,
    kIdReplace = 3010,
    kIdContrast = 3011,
    kIdRegisterAndClose = 3012,
    kIdRegisterAndContinue = 3013,
    kIdReplacementWordLabel = 3014,
    kIdReplacementReadingLabel = 3015,
    kIdReplacementModeLabel = 3016,
};

// Message boxes: an error with the error title, a question with the
// confirmation title (Yes: true).
class UserDicPrompts {
  public:
    virtual ~UserDicPrompts() = default;
    virtual void Error(const std::string& text) = 0;
    virtual bool Confirm(const std::string& text) = 0;
};

// The reading the engine suggests for a surface: the readings of its
// words, kana kept (katakana as hiragana); empty for an empty source or
// when a word without reading holds anything else. Nothing when the
// conversion fails: the reading field is then left as it is.
std::optional<std::string> SuggestReading(const std::string& source);

class WordDialogModel {
  public:
    enum Mode { kAdd = 1, kChange = 3 };

    // What the controls show.
    struct Controls {
        std::string surface, reading, replacementWord, replacementReading;
        int partOfSpeech = 0;
        bool replaceChecked = false;      // "置換え語を登録する"
        bool replace = true;              // "置換" set, else "対比"
        bool replacementEnabled = false;  // the replacement edits, statics and radio buttons
        bool continueShown = true;        // "続けて登録"
        bool surfaceEnabled = true;
    };

    WordDialogModel(bool simple, Mode mode, WordDialogValues setup);

    bool Simple() const { return simple_; }
    Mode DialogMode() const { return mode_; }
    const Controls& View() const { return c_; }

    // The controls as the dialog opens; the focus flags cleared.
    void Initialize();

    // What the user did.
    void SurfaceFocused() { surfaceFocused_ = true; }
    void ReplacementWordFocused() { replacementFocused_ = true; }
    // typed: the user's own change, which suggests the reading once the
    // box had the focus; otherwise the text is only taken over.
    void SetSurface(const std::string& text, bool typed = true);
    void SetReading(const std::string& text) { c_.reading = text; }
    void SetReplacementWord(const std::string& text, bool typed = true);
    void SetReplacementReading(const std::string& text) { c_.replacementReading = text; }
    void SetPartOfSpeech(int index);
    void SetReplaceChecked(bool checked);
    void ChooseReplace(bool replace) { c_.replace = replace; }

    // Checks the fields in the dialog's order; on a fault the message is
    // shown and focus names the control to give the focus to.
    bool Validate(UserDicPrompts& prompts, int& focus) const;
    // "登録して閉じる" and "続けて登録": the word checked and stored in the
    // running engine's user dictionary; false leaves the dialog open.
    bool Register(UserDicPrompts& prompts, int& focus);
    // After "続けて登録": an empty form, focus on the surface.
    void ClearForNext();

  private:
    bool simple_;
    Mode mode_;
    WordDialogValues setup_;
    Controls c_;
    bool surfaceFocused_ = false;
    bool replacementFocused_ = false;
};

class WordListModel {
  public:
    // mode 0 full, 1 short.
    WordListModel(std::string path, int mode) : path_(std::move(path)), mode_(mode) {}

    struct Column {
        const char* name;
        int width;
    };
    std::vector<Column> Columns(int listWidth) const;

    // Rows again from the dictionary (made when missing); false, with its
    // message shown, when it cannot be made.
    bool Refill(UserDicPrompts& prompts);
    size_t RowCount() const { return rows_.size(); }
    // The cells of a row in column order.
    std::vector<std::string> Cells(size_t row) const;

    void Select(int row) { selected_ = row >= 0 && size_t(row) < rows_.size() ? row : -1; }
    int Selected() const { return selected_; }
    // "単語を修正する" and "単語を削除する" need a selected row.
    bool RowCommandsEnabled() const { return selected_ >= 0; }

    // Runs a word dialog modally on the model it is given.
    using WordDialogRunner = std::function<void(WordDialogModel&)>;
    void AddWord(UserDicPrompts& prompts, const WordDialogRunner& run);
    void ChangeWord(UserDicPrompts& prompts, const WordDialogRunner& run);
    void DeleteWord(UserDicPrompts& prompts);

  private:
    // The engine on this dictionary alone for one command, stopped again
    // and the rows refilled afterwards.
    template <typename F>
    void Command(UserDicPrompts& prompts, F f);

    std::string path_;
    int mode_;
    std::vector<WordListEntry> rows_;
    int selected_ = -1;
};

}  // namespace kelva::htmconv
