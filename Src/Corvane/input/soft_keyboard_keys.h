// The software keyboard's three levels of items: a key (CKeyButton), a
// row or column of keys (CKeySubGroup) and a group of those
// (CKeyGroup). Each owner deletes what it owns; every item knows its
// place in its owner's list and the order scanning visits it in.
// A key's pictures are files below "Button/" of the picture folder; the
// URL entry dialog draws its own keys with this class too.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dc.h"

namespace kelva::input {

class CKeySubGroup;
class CKeyGroup;

// The folder that holds "Button/" (CP932, ending in "/"). Until set, the
// program folder.
void SetKeyPictureFolder(const std::string& folder);
std::string GetKeyPictureFolder();

class CKeyButton {
  public:
    CKeyButton();
    virtual ~CKeyButton();
    CKeyButton(const CKeyButton&) = delete;
    CKeyButton& operator=(const CKeyButton&) = delete;

    // Loads each picture from its path relative to the picture folder
    // (CP932, such as "Button/共通/henkan.bmp"); a null path, or a file that
    // cannot be read, leaves the key without that picture.
    void SetBitmaps(const char* first, const char* second);
    // The icon resource id; 0 clears it.
    void SetIcon(unsigned id);
    // Draws the key; dc's font is the caption's.
    void Draw(kelva::ui::CDC& dc) const;

    bool HasFirstPicture() const { return !m_firstPicture.IsNull(); }
    bool HasSecondPicture() const { return !m_secondPicture.IsNull(); }
    bool HasIcon() const { return !m_icon.IsNull(); }
    // The picture Draw shows: the second one while the second caption is
    // in force, else the first (null when that one is missing).
    const kelva::ui::CBitmap* CurrentPicture() const;
    // The key rectangle less one pixel each side: the part that hits.
    RECT HitRect() const;
    POINT Centre() const;

    int32_t m_pressed = 0;
    int32_t m_blank = 0;  // a gap: never drawn as a key, hit or scanned
    int32_t m_greyed = 0;  // drawn grey; pressing it does nothing
    RECT m_rect{0, 0, 0, 0};
    std::string m_caption;         // CP932, in force now
    std::string m_displayCaption;  // drawn instead of the caption when not empty
    std::string m_firstCaption;    // pages ひらがな, カタカナ, ローマ字（全角）
    std::string m_secondCaption;   // page ローマ字（半角）; may be empty
    int32_t m_visible = 0;
    int32_t m_scanMark = 0;
    uint8_t m_keyCode = 0;  // virtual key of a command key
    int32_t m_modifiers = 0;
    int32_t m_nTabIndex = 0;
    CKeySubGroup* m_subGroup = nullptr;
    int32_t m_index = 0;
    int32_t m_hover = 0;
    kelva::ui::CBitmap m_firstPicture;
    kelva::ui::CBitmap m_secondPicture;
    kelva::ui::CBitmap m_icon;
    COLORREF m_highlightColor = RGB(255, 0, 0);
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_faceColor = RGB(254, 216, 126);
    COLORREF m_frameColor = RGB(0, 0, 255);
};

class CKeySubGroup {
  public:
    CKeySubGroup() = default;
    virtual ~CKeySubGroup() = default;
    CKeySubGroup(const CKeySubGroup&) = delete;
    CKeySubGroup& operator=(const CKeySubGroup&) = delete;

    void Draw(kelva::ui::CDC& dc) const;
    // The keys scanning may stop on (visible, not blank), by scan order.
    std::vector<CKeyButton*> Candidates() const;

    std::vector<std::unique_ptr<CKeyButton>> m_keys;
    int32_t m_scanMark = 0;
    CKeyGroup* m_group = nullptr;
    int32_t m_nTabIndex = 0;
    int32_t m_enabled = 1;
    RECT m_rect{0, 0, 0, 0};  // the union of its keys that are not blank
    int32_t m_index = 0;
};

class CKeyGroup {
  public:
    CKeyGroup() = default;
    virtual ~CKeyGroup() = default;
    CKeyGroup(const CKeyGroup&) = delete;
    CKeyGroup& operator=(const CKeyGroup&) = delete;

    void Draw(kelva::ui::CDC& dc) const;
    // The enabled sub-groups, by scan order.
    std::vector<CKeySubGroup*> Candidates() const;

    std::vector<std::unique_ptr<CKeySubGroup>> m_subGroups;
    int32_t m_scanMark = 0;
    int32_t m_nTabIndex = 0;
    int32_t m_visible = 0;
    RECT m_rect{0, 0, 0, 0};  // the union of its sub-groups
    int32_t m_index = 0;
};

// r made smaller by d on every side.
RECT InsetRect(const RECT& r, int d);
bool PtInRect(const RECT& r, POINT pt);
// The smallest rectangle holding both; an empty one counts as nothing.
RECT UnionRect(const RECT& a, const RECT& b);

}  // namespace kelva::input
