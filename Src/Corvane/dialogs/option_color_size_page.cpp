/*
 * Builds the option page for link, text and background colours and the zoom mode, with a live
 * preview. The three current swatches hold the working colours: Fill sets them from the option
 * data, the user style sheet may override them during initialisation, and a click in a grid
 * replaces one. RefreshPreview turns them into style rules and a sample page, and once that page
 * has loaded OnLoadFinished links the sample's style sheet to it. SaveControls takes the colours
 * back into the option data and writes the rules to User.css.
 */
#include "dialogs/option_color_size_page.h"

#include "dialogs/option_sheet.h"
#include "foundation/file_helpers.h"
#include "platform/file_io.h"
#include "ui/dialog.h"
#include "ui/resources.h"

namespace kelva::dialogs {

using foundation::CCvOptionColorSizeData;
using ui::DialogItem;

namespace {

constexpr UINT IDC_LINK_LABEL = 2099;
constexpr UINT IDB_SMALLER_FACE = 471;
constexpr UINT IDB_LARGER_FACE = 441;
constexpr UINT IDC_SMALLER_PICTURE = 2105;
constexpr UINT IDC_LARGER_PICTURE = 2106;
constexpr RECT kPreviewRect{4, 196, 262, 295};  // dialog units

// The page's swatch for a grid id, and the grid's first id.
UINT GridFirst(UINT id) {
    // Testing from the highest base down works only while the ids rise in the order link, text,
    // background.
    return id >= IDC_BACK_GRID   ? IDC_BACK_GRID
           : id >= IDC_TEXT_GRID ? IDC_TEXT_GRID
                                 : IDC_LINK_GRID;
}

}  // namespace

void RegisterOptionTemplates() {
    // Registers once; later calls find the template and return.
    if (ui::FindDialogTemplate(kPageColorSize)) return;
    ui::DialogTemplate t;
    t.caption = "色と大きさ";
    t.width = 329;
    t.height = 299;
    t.child = true;
    const char* labels[] = {"リンクの色", "文字の色", "背景の色"};
    const UINT grids[] = {IDC_LINK_GRID, IDC_TEXT_GRID, IDC_BACK_GRID};
    for (int k = 0; k < 3; ++k) {
        const int top = 4 + k * 50;
        t.items.push_back(
            {DialogItem::Static, IDC_LINK_LABEL + k, labels[k], {4, top, 160, top + 11}, 0});
        t.items.push_back({DialogItem::Button,
                           IDC_LINK_COLOR + k,
                           "",
                           {4, top + 13, 38, top + 47},
                           BS_OWNERDRAW});
        // Two rows of twelve. Swatch 13 is column 1 of row 1, so x is 44 + 20 = 64 and y is top +
        // 13 + 17. The id offset i is also the index into kSwatchColors that OnCommand uses.
        for (int i = 0; i < 24; ++i) {
            const int x = 44 + (i % 12) * 20;
            const int y = top + 13 + (i / 12) * 17;
            t.items.push_back({DialogItem::Button,
                               grids[k] + i,
                               "",
                               {x, y, x + 19, y + 16},
                               BS_OWNERDRAW | WS_TABSTOP});
        }
    }
    const int z = 156;
    t.items.push_back({DialogItem::Custom, IDC_SMALLER_PICTURE, "", {4, z, 24, z + 20}, 0});
    t.items.push_back({DialogItem::Custom, IDC_LARGER_PICTURE, "", {28, z, 48, z + 20}, 0});
    // WS_GROUP on the first radio button alone puts both into one group, so choosing one clears
    // the other.
    t.items.push_back({DialogItem::Button,
                       IDC_ZOOM_ALL,
                       "文字と図を小さく、大きくする",
                       {54, z - 2, 325, z + 10},
                       BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP});
    t.items.push_back({DialogItem::Button,
                       IDC_ZOOM_TEXT,
                       "文字を小さく、大きくする",
                       {54, z + 11, 325, z + 23},
                       BS_AUTORADIOBUTTON | WS_TABSTOP});
    t.items.push_back({DialogItem::Static, IDC_PREVIEW_LABEL, "プレビュー", {4, 184, 120, 195}, 0});
    t.items.push_back({DialogItem::Button,
                       IDC_RESTORE_DEFAULTS,
                       "全て元に戻す",
                       {268, 276, 325, 295},
                       WS_TABSTOP});
    ui::RegisterDialogTemplate(kPageColorSize, std::move(t));
}

void CPictureStatic::SetBitmapResource(UINT id) {
    ui::LoadBitmapResource(id, m_bitmap);
    Invalidate();
}

void CPictureStatic::OnPaint(ui::CDC& dc) {
    if (!m_bitmap.IsNull()) dc.DrawBitmap(m_bitmap, GetClientRect());
}

COptionColorSizePage::COptionColorSizePage(COptionSheet& sheet)
    : COptionPage(kPageColorSize, sheet), m_samples(sheet.Host().UserDataFolder() + "Temp/") {
    for (int k = 0; k < 3; ++k) BindControl(IDC_LINK_COLOR + k, &m_current[k]);
    // One run of 72 ids covers the three grids, so their bases have to lie 24 apart in the order
    // link, text, background.
    for (UINT i = 0; i < 72; ++i) BindControl(IDC_LINK_GRID + i, &m_grid[i]);
    BindControl(IDC_ZOOM_ALL, &m_zoomAll);
    BindControl(IDC_ZOOM_TEXT, &m_zoomText);
    BindControl(IDC_SMALLER_PICTURE, &m_smaller);
    BindControl(IDC_LARGER_PICTURE, &m_larger);
}

COptionColorSizePage::~COptionColorSizePage() {
    // The preview was given a pointer to m_events, so it is detached before the members are
    // destroyed.
    m_preview.SetEvents(nullptr);
}

// Any id outside the three current swatches is taken for a grid id, so callers must pass one of
// the 72.
foundation::CColorButton& COptionColorSizePage::Swatch(UINT id) {
    if (id >= IDC_LINK_COLOR && id <= IDC_BACK_COLOR) return m_current[id - IDC_LINK_COLOR];
    return m_grid[id - IDC_LINK_GRID];
}

std::string COptionColorSizePage::UserCssPath() const {
    return m_sheet.Host().UserDataFolder() + "User.css";
}

SwatchColors COptionColorSizePage::CurrentColors() const {
    return {m_current[0].GetColor(), m_current[1].GetColor(), m_current[2].GetColor()};
}

bool COptionColorSizePage::OnInitDialog() {
    COptionPage::OnInitDialog();
    m_smaller.SetBitmapResource(IDB_SMALLER_FACE);
    m_larger.SetBitmapResource(IDB_LARGER_FACE);
    // The colours the user style sheet holds win over the options'.
    const std::string path = UserCssPath();
    if (m_rules.ReadFile(path, false)) {
        m_userCss = path;
        // Starts from the colours already on the page, so the seeding works on top of the option
        // values.
        SwatchColors colors = CurrentColors();
        SeedFromStyleSheet(m_rules, colors);
        m_current[0].SetColor(colors.link);
        m_current[1].SetColor(colors.text);
        m_current[2].SetColor(colors.back);
        m_rules.ReadFile(path, false);
    }
    web::WebViewSettings settings;
    settings.contextMenu = false;
    m_preview.Create(this, ui::MapDialogRect(GetUnits(), kPreviewRect), IDC_PREVIEW, &m_events,
                     settings);
    // Comes last because it needs the final colours and an existing preview window to navigate.
    RefreshPreview();
    return true;
}

void COptionColorSizePage::Fill(const CCvOptionColorSizeData& group) {
    m_current[0].SetColor(group.m_linkColor);
    m_current[1].SetColor(group.m_textColor);
    m_current[2].SetColor(group.m_backColor);
    // The remainder gives all three grids the same 24 colours.
    for (size_t i = 0; i < m_grid.size(); ++i) m_grid[i].SetColor(kSwatchColors[i % 24]);
    const bool textOnly = group.m_zoomMode == kZoomTextOnly;
    (textOnly ? m_zoomText : m_zoomAll).SetCheck(BST_CHECKED);
}

void COptionColorSizePage::FillControls() {
    Fill(m_sheet.GetOptionData().m_colorSize);
}

bool COptionColorSizePage::SaveControls() {
    CCvOptionColorSizeData& group = m_sheet.GetOptionData().m_colorSize;
    const SwatchColors colors = CurrentColors();
    group.m_linkColor = colors.link;
    group.m_textColor = colors.text;
    group.m_backColor = colors.back;
    group.m_zoomMode = m_zoomText.GetCheck() == BST_CHECKED ? kZoomTextOnly : kZoomTextAndPictures;
    // Writes the rules as RefreshPreview last built them, so code that changes a swatch has to
    // refresh before the page is saved.
    m_rules.WriteFile(UserCssPath());
    return true;
}

void COptionColorSizePage::OnRestoreDefaults() {
    // Saving first lets the test below judge what the page shows now, not older option data. Fill
    // then changes only the controls, and the option data takes the defaults at the next
    // SaveControls.
    SaveControls();
    if (RestoreShowsDefaults(m_sheet.GetOptionData().m_colorSize)) Fill(CCvOptionColorSizeData());
    RefreshPreview();
}

bool COptionColorSizePage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id >= IDC_LINK_GRID && id < IDC_LINK_GRID + 72) {
        const UINT first = GridFirst(id);
        // For id IDC_LINK_GRID + 30, first is IDC_LINK_GRID + 24, so 24 / 24 picks current swatch
        // 1, the text colour, and 30 - 24 picks colour 6.
        m_current[(first - IDC_LINK_GRID) / 24].SetColor(kSwatchColors[id - first]);
        RefreshPreview();
        SetModified(true);
        return true;
    }
    // The preview rules are built from colours alone, so a zoom change needs no refresh.
    if (id == IDC_ZOOM_ALL || id == IDC_ZOOM_TEXT) {
        SetModified(true);
        return true;
    }
    return COptionPage::OnCommand(wParam, lParam);
}

void COptionColorSizePage::RefreshPreview() {
    ++m_previewRefreshes;
    m_samples.DeleteCurrent();
    BuildRules(m_rules, CurrentColors());
    const bool made = m_samples.Make(m_rules);
    // Without a window the rules and the sample are still built; only the navigation is skipped.
    if (!m_preview.GetSafeHwnd()) return;
    m_preview.Navigate(made ? foundation::FileAddress(m_samples.PagePath()) : "about:blank");
}

void COptionColorSizePage::OnLoadFinished(const std::string&) {
    // With no sample page there is no style sheet to link, and the load is not counted.
    if (m_samples.PagePath().empty()) return;
    m_sheet.Host().LinkStyleSheet(m_preview, foundation::FileAddress(m_samples.StyleSheetPath()));
    ++m_previewLoads;
}

}  // namespace kelva::dialogs
