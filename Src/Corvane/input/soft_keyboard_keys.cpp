/*
 * Paints the software keyboard's items and works out which of them scanning can stop on. Drawing
 * runs from group to sub-group to key, and a level lays its own scan mark over what was painted
 * beneath it. The candidate lists are filtered copies of raw pointers in scan order, while
 * ownership stays with the lists they came from. Pictures are read through one folder setting
 * shared by all keys, so it has to be set before SetBitmaps runs.
 */
#include "soft_keyboard_keys.h"

#include <algorithm>

#include "foundation/app_folders.h"
#include "foundation/sys_colors.h"
#include "foundation/ui/focus_frame.h"
#include "platform/folders.h"
#include "ui/resources.h"

namespace kelva::input {

using kelva::ui::CBitmap;
using kelva::ui::CDC;

namespace {

// Empty means not set. A change affects only pictures loaded afterwards.
std::string gPictureFolder;

// The system's border width and height.
constexpr int kBorder = 1;

// The old picture is dropped first, so a null or empty path ends with no picture instead of
// keeping the previous one.
void LoadPicture(CBitmap& picture, const char* path) {
    picture.Reset();
    if (!path || !*path) return;
    picture.LoadFromFile(platform::NativePath(GetKeyPictureFolder() + path));
}

}  // namespace

void SetKeyPictureFolder(const std::string& folder) {
    gPictureFolder = folder;
}

std::string GetKeyPictureFolder() {
    return gPictureFolder.empty() ? foundation::ProgramFolder() : gPictureFolder;
}

// There is no clamping: a rectangle narrower than 2 * d comes out with left beyond right.
RECT InsetRect(const RECT& r, int d) {
    return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d};
}

// Right and bottom are outside, so rectangles that share an edge never both contain a point.
bool PtInRect(const RECT& r, POINT pt) {
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

RECT UnionRect(const RECT& a, const RECT& b) {
    // Skipping empty input lets a caller start from {0, 0, 0, 0} and add rectangles one by one
    // without the result stretching to the origin.
    if (a.left >= a.right || a.top >= a.bottom) return b;
    if (b.left >= b.right || b.top >= b.bottom) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

CKeyButton::CKeyButton() = default;
CKeyButton::~CKeyButton() = default;

void CKeyButton::SetBitmaps(const char* first, const char* second) {
    LoadPicture(m_firstPicture, first);
    LoadPicture(m_secondPicture, second);
}

void CKeyButton::SetIcon(unsigned id) {
    m_icon.Reset();
    if (id != 0) kelva::ui::LoadIconResource(id, m_icon);
}

const CBitmap* CKeyButton::CurrentPicture() const {
    // The caption in force decides, compared as text. A key with no second caption stays on the
    // first picture, and a missing picture is not replaced by the other one: Draw then falls back
    // to the caption.
    const CBitmap& picture =
        !m_secondCaption.empty() && m_caption == m_secondCaption ? m_secondPicture : m_firstPicture;
    return picture.IsNull() ? nullptr : &picture;
}

RECT CKeyButton::HitRect() const {
    // Two keys side by side leave a strip that hits neither: keys at x 10 to 50 and 50 to 90 hit
    // 11 to 48 and 51 to 88, so 49 and 50 are dead.
    return InsetRect(m_rect, 1);
}

POINT CKeyButton::Centre() const {
    return POINT{(m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2};
}

void CKeyButton::Draw(CDC& dc) const {
    if (!m_visible) return;
    const COLORREF buttonFace = foundation::GetSysColor(foundation::COLOR_BTNFACE);
    if (m_blank) {
        dc.FillSolidRect(m_rect, buttonFace);
        return;
    }
    // A greyed key shows its caption in grey on the plain face.
    const CBitmap* picture = m_greyed ? nullptr : CurrentPicture();
    const COLORREF face = m_greyed ? buttonFace : m_faceColor;
    // A 40 x 40 key at (10, 90) gets the inner area (12, 92) to (48, 128). Pressing moves only the
    // left and top edges, to (13, 93), which shifts centred text slightly.
    RECT inner = InsetRect(m_rect, 1 + kBorder);
    if (m_pressed) {
        ++inner.left;
        ++inner.top;
    }
    dc.FillSolidRect(m_rect, face);
    if (picture) {
        dc.FillSolidRect(m_rect, buttonFace);
        // The picture is drawn only into the inner area, so the highlight colour stays visible as
        // a border around it.
        if (m_hover) dc.FillSolidRect(m_rect, m_highlightColor);
        dc.DrawBitmap(*picture, inner);
    } else {
        // Painted from the outside in: the frame colour keeps the outermost pixel, the face fills
        // the inner area, and the edge lines go on the pixel between them.
        dc.FillSolidRect(m_rect, m_hover ? m_highlightColor : m_frameColor);
        dc.FillSolidRect(inner, face);
        const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
        // Light above and dark below looks raised; swapping the two colours makes the key look
        // pushed in.
        dc.Draw3dRect(InsetRect(m_rect, 1), m_pressed ? black : white, m_pressed ? white : black);
        const std::string& text = m_displayCaption.empty() ? m_caption : m_displayCaption;
        // These keys say what they do by their icon.
        static const char* const kIconOnly[] = {"Back Space", "←", "→", "↑", "↓"};
        // Tested on m_caption, so a display caption does not bring the text back.
        bool iconOnly = std::any_of(std::begin(kIconOnly), std::end(kIconOnly),
                                    [&](const char* c) { return m_caption == c; });
        if (!iconOnly) {
            dc.SetBkMode(kelva::ui::TRANSPARENT);
            dc.SetTextColor(m_greyed  ? foundation::GetSysColor(foundation::COLOR_GRAYTEXT)
                            : m_hover ? m_highlightColor
                                      : m_textColor);
            RECT r = inner;
            dc.DrawText(text, &r,
                        kelva::ui::DT_CENTER | kelva::ui::DT_VCENTER | kelva::ui::DT_SINGLELINE |
                            kelva::ui::DT_NOPREFIX);
        }
        if (!m_icon.IsNull()) {
            const SIZE size = m_icon.GetSize();
            dc.DrawBitmap(m_icon, inner.left + (inner.right - inner.left - size.cx) / 2, inner.top);
        }
    }
    if (m_scanMark) {
        foundation::DrawFocusFrame(dc,
                                   RECT{inner.left, inner.top, inner.right - 1, inner.bottom - 1});
    }
}

std::vector<CKeyButton*> CKeySubGroup::Candidates() const {
    std::vector<CKeyButton*> keys;
    for (const auto& key : m_keys)
        if (key->m_visible && !key->m_blank) keys.push_back(key.get());
    // The sort is stable, so keys with equal scan numbers keep their list order.
    std::stable_sort(keys.begin(), keys.end(), [](const CKeyButton* a, const CKeyButton* b) {
        return a->m_nTabIndex < b->m_nTabIndex;
    });
    return keys;
}

void CKeySubGroup::Draw(CDC& dc) const {
    for (const auto& key : m_keys) key->Draw(dc);
    if (m_scanMark) foundation::DrawFocusFrame(dc, InsetRect(m_rect, 3));
}

std::vector<CKeySubGroup*> CKeyGroup::Candidates() const {
    std::vector<CKeySubGroup*> subs;
    for (const auto& sub : m_subGroups)
        if (sub->m_enabled) subs.push_back(sub.get());
    // Only m_enabled counts here; whether the group is visible is not looked at.
    std::stable_sort(subs.begin(), subs.end(), [](const CKeySubGroup* a, const CKeySubGroup* b) {
        return a->m_nTabIndex < b->m_nTabIndex;
    });
    return subs;
}

void CKeyGroup::Draw(CDC& dc) const {
    if (!m_visible) return;
    for (const auto& sub : m_subGroups) sub->Draw(dc);
    if (m_scanMark) foundation::DrawFocusFrame(dc, InsetRect(m_rect, 3));
}

}  // namespace kelva::input
