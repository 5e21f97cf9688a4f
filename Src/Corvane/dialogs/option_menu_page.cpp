/*
 * Draws each menu pattern as a strip of button faces and puts it on that pattern's radio button.
 * Fill rebuilds the strips before it checks the buttons, both for the working copy and for the
 * defaults. The pictures belong to m_pictures while the buttons merely show them, so a picture has
 * to live until its button shows another or is destroyed.
 */
#include "dialogs/option_menu_page.h"

#include "dialogs/option_sheet.h"
#include "foundation/sys_colors.h"
#include "ui/resources.h"

namespace kelva::dialogs {

using foundation::CCvOptionMenuData;

namespace {

constexpr int kIndicatorRoom = 24;  // the radio button's own mark

}  // namespace

COptionMenuPage::COptionMenuPage(COptionSheet& sheet) : COptionPage(kPageMenu, sheet) {}

COptionMenuPage::~COptionMenuPage() {
    // The buttons show the pictures: they go first.
    DestroyWindow();
}

void COptionMenuPage::RebuildPictures() {
    for (int pattern = 0; pattern < 3; ++pattern) {
        const std::vector<int> buttons = PatternButtons(pattern);
        std::vector<std::unique_ptr<ui::CBitmap>> faces;
        std::vector<SIZE> sizes;
        for (int index : buttons) {
            auto face = std::make_unique<ui::CBitmap>();
            // A face that fails to load is left out of both lists, which keeps sizes[i] and
            // faces[i] on the same button; later faces move left.
            if (!ui::LoadBitmapResource(m_sheet.Host().MenuButtonFace(index), *face)) continue;
            sizes.push_back(face->GetSize());
            faces.push_back(std::move(face));
        }
        const PatternLayout layout = LayOutPattern(sizes);
        // The extent already holds the left and top margin of 3, and the added 3 gives the same on
        // the right and below. Two 48 x 48 faces have an extent of 69 x 36 and a picture of 72 x
        // 39.
        auto picture =
            std::make_unique<ui::CDC>(layout.extent.cx + 3, layout.extent.cy + 3,
                                      foundation::GetSysColor(foundation::COLOR_BTNFACE));
        for (size_t i = 0; i < faces.size(); ++i)
            picture->StretchBitmap(*faces[i], layout.faces[i]);
        // Relies on the three pattern ids being consecutive.
        auto* button = dynamic_cast<ui::CButton*>(GetDlgItem(IDC_PATTERN_1 + pattern));
        if (button) {
            button->SetImage(picture->Image());
            const RECT r = button->GetWindowRect();
            // The corner stays and the size follows the picture: an extent of 69 x 36 makes a
            // button 96 wide and 42 high.
            button->MoveWindow(RECT{r.left, r.top, r.left + layout.extent.cx + 3 + kIndicatorRoom,
                                    r.top + layout.extent.cy + 6});
        }
        // The old picture goes once the button no longer shows it.
        m_pictures[pattern] = std::move(picture);
    }
}

void COptionMenuPage::Fill(const CCvOptionMenuData& group) {
    RebuildPictures();
    const MenuControls c = MenuControlsFrom(group);
    Check(c.pattern);
    Check(c.bottom ? IDC_MENU_BOTTOM : IDC_MENU_TOP);
}

void COptionMenuPage::FillControls() {
    Fill(m_sheet.GetOptionData().m_menu);
}

MenuControls COptionMenuPage::Controls() const {
    MenuControls c;
    // With nothing checked this gives the third pattern, whereas MenuControlsFrom falls back to
    // the first.
    c.pattern = IsChecked(IDC_PATTERN_1)   ? IDC_PATTERN_1
                : IsChecked(IDC_PATTERN_2) ? IDC_PATTERN_2
                                           : IDC_PATTERN_3;
    c.bottom = !IsChecked(IDC_MENU_TOP);
    return c;
}

bool COptionMenuPage::SaveControls() {
    SaveMenuControls(Controls(), m_sheet.GetOptionData().m_menu);
    return true;
}

void COptionMenuPage::OnRestoreDefaults() {
    SaveControls();
    if (RestoreShowsDefaults(m_sheet.GetOptionData().m_menu)) Fill(CCvOptionMenuData());
}

bool COptionMenuPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (MarkModifiedBy(LOWORD(wParam), {IDC_PATTERN_1, IDC_PATTERN_2, IDC_PATTERN_3, IDC_MENU_TOP,
                                        IDC_MENU_BOTTOM}))
        return true;
    return COptionPage::OnCommand(wParam, lParam);
}

}  // namespace kelva::dialogs
