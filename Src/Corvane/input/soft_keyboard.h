// CSoftKeyboard: the software keyboard's keys, pages, scanning and
// drawing, inside the keyboard dialog. It draws and hit-tests in the
// dialog's client pixels and reaches the dialog and its text box only
// through two ports, so it runs in tests without a display.
//
// Pages: 0 ひらがな, 1 カタカナ, 2 ローマ字（全角）, 3 ローマ字（半角）.
// Scanning walks the shown groups, then the rows or columns of the chosen
// group, then its keys; selecting a key presses it.
// Ownership: the ports belong to the caller and outlive the keyboard.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hiragana_display_flag.h"
#include "foundation/option_groups.h"
#include "soft_keyboard_layout.h"
#include "soft_keyboard_typing.h"

namespace kelva::input {

// The keyboard dialog's size, which the keys' places fill.
inline constexpr int kKeyboardWidth = 800;
inline constexpr int kKeyboardHeight = 470;

// The dialog around the keyboard.
class ISoftKeyboardHost {
  public:
    virtual ~ISoftKeyboardHost() = default;
    // The part of the keyboard to paint again (without erasing).
    virtual void InvalidateRect(const RECT& r) = 0;
    // Paints what is invalid now.
    virtual void UpdateNow() = 0;
    virtual void Sleep(unsigned ms) = 0;
    // Ends the keyboard: 1 takes the typed text (書き込む), else nothing
    // is taken (戻る).
    virtual void EndKeyboard(int result) = 0;
};

// The text box and its input method, as the keys reach them. Kana reach
// the input method as the romaji keys of a Japanese keyboard; letters and
// symbols are inserted directly.
class IKeyboardTyping {
  public:
    virtual ~IKeyboardTyping() = default;
    // False where no input method runs: kana are then inserted as they
    // are and nothing can be converted.
    virtual bool HasInputMethod() = 0;
    virtual bool IsOpen() = 0;
    // Where the input method cannot be opened, it is given up: there is
    // none any more.
    virtual void Open() = 0;
    // Conversion-mode bits (kIme* of soft_keyboard_typing.h) and the
    // sentence mode, which typing passes back unchanged.
    virtual uint32_t ConversionMode() = 0;
    virtual uint32_t SentenceMode() = 0;
    virtual void SetConversionMode(uint32_t conversion, uint32_t sentence) = 0;
    // Whether the kana lock is on (kVkKana toggles it).
    virtual bool KanaLocked() = 0;
    // One press and release of a key for the text box, inside Shift and/or
    // Ctrl presses when asked; it arrives after the key's press is handled.
    virtual void SendKey(uint8_t vk, bool shift, bool ctrl) = 0;
    // True while the input method holds text being converted.
    virtual bool HasComposition() = 0;
    // Puts the text being converted into the text box as it stands.
    virtual void CompleteComposition() = 0;
    // Replaces the text box's selection with text (CP932).
    virtual void Insert(const std::string& text) = 0;
    // A line break for the text box, as the Enter key would type it.
    virtual void PostEnter() = 0;
};

enum class ScanLevel : int32_t { Group = 0, SubGroup = 1, Key = 2 };

class CSoftKeyboard : public foundation::CHiraganaDisplayFlag {
  public:
    // mode: 0 text, 2 address, 3 password.
    CSoftKeyboard(ISoftKeyboardHost& host, IKeyboardTyping& typing, int mode, int hiraganaFlag,
                  const foundation::CCvOptionSupportData& support);
    ~CSoftKeyboard() override;
    CSoftKeyboard(const CSoftKeyboard&) = delete;
    CSoftKeyboard& operator=(const CSoftKeyboard&) = delete;

    // The user-interface text in hiragana when the flag asks for it; until
    // the program converts such text, a copy.
    using UiTextConverter = std::function<std::string(const std::string& text, int flag)>;
    void SetUiTextConverter(UiTextConverter convert) { m_convert = std::move(convert); }

    void SetPage(int page);
    int Page() const { return m_page; }
    // The command keys' captions and pictures in hiragana when the display
    // flag asks for it, and the pass limit from the options.
    void RefreshCommandCaptions(const foundation::CCvOptionSupportData& support);

    CKeyButton* HitTest(POINT pt) const;
    void UpdateHover(POINT pt);

    // Scanning: forward or backward at the current level, and selecting
    // what the scan marks.
    void ScanNext(bool backward);
    void SelectScanned();
    void ScanToGroup(int group);

    void OnMouseDown(POINT pt);
    void OnMouseMove(POINT pt);
    // Makes the key at pt the pressed key.
    void PressAt(POINT pt);
    // Acts on the pressed key, if any, and releases it.
    void PressKey();
    // Types a caption of the kana table (nothing for any other text).
    void TypeKana(const std::string& caption);
    bool HasComposition() { return m_typing.HasComposition(); }

    // Paints every shown group.
    void Draw(kelva::ui::CDC& dc) const;

    const std::vector<std::unique_ptr<CKeyGroup>>& Groups() const { return m_groups; }
    CKeyGroup& Group(int index) const { return *m_groups[index]; }
    ScanLevel Level() const { return m_level; }
    int CurrentGroup() const { return m_group; }
    int CurrentSubGroup() const { return m_subGroup; }
    int CurrentKey() const { return m_key; }
    // The item the scan marks now (the key level's key, and so on).
    CKeyButton& CurrentKeyButton() const;
    CKeySubGroup& CurrentSubGroupItem() const;
    CKeyButton* PressedKey() const { return m_pressedKey; }
    int PassLimit() const { return m_passLimit; }
    int Width() const { return m_width; }
    int InputKind() const { return m_inputKind; }
    int KanaKind() const { return m_kanaKind; }
    int Mode() const { return m_mode; }

  private:
    void SetMark(int32_t mark);
    void InvalidateCurrent();
    int GroupOf(const CKeyButton& key) const;
    void ReleasePressed();
    bool IsKey(const CKeyButton& key, int group, const char* caption) const;
    // After a press by scanning or the mouse: the page keys move the scan
    // to the page they show.
    void FollowPageKey(CKeyButton& key);
    void PressCommand(CKeyButton& key);
    void GreyConversionWithoutInputMethod();

    CKeyButton* m_pressedKey = nullptr;
    std::vector<std::unique_ptr<CKeyGroup>> m_groups;
    ISoftKeyboardHost& m_host;
    IKeyboardTyping& m_typing;
    ScanLevel m_level = ScanLevel::Group;
    int m_group = 0;
    int m_subGroup = 0;
    int m_key = 0;
    int m_passLimit = 1;
    int m_subGroupPasses = 0;
    int m_keyPasses = 0;
    int m_mode = 0;
    int m_width = 1;      // 1 full width, 2 half width
    int m_inputKind = 2;  // 1 direct, 2 kana
    int m_kanaKind = 1;   // 1 hiragana, 2 katakana
    int m_page = 0;
    foundation::CCvOptionSupportData m_support;
    UiTextConverter m_convert;
    std::unique_ptr<kelva::ui::CFont> m_font;
};

}  // namespace kelva::input
