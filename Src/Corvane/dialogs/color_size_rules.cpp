/*
 * Turns three swatch colours into a two-rule user style sheet and back, and writes a sample page
 * with its own style sheet for the preview. BuildRules and SeedFromStyleSheet run in opposite
 * directions over the same "body" and "a" rules. ComposeSamplePage puts the HTML together from the
 * text helpers, and CPreviewSampleFiles::Make stores it beside the sheet. The object remembers the
 * paths of its pair so that the next Make, or the destructor, can delete the files.
 */
#include "dialogs/color_size_rules.h"

#include <cstdio>
#include <ctime>
#include <random>

#include "foundation/css_color.h"
#include "platform/file_io.h"

namespace kelva::dialogs {

const std::array<COLORREF, 24> kSwatchColors = {
    RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xCC), RGB(0xFF, 0xFF, 0x99), RGB(0xFF, 0xCC, 0xFF),
    RGB(0xFF, 0xCC, 0xCC), RGB(0xCC, 0xFF, 0xFF), RGB(0x99, 0xFF, 0xFF), RGB(0xCC, 0xFF, 0xCC),
    RGB(0xCC, 0xFF, 0x99), RGB(0xCC, 0xCC, 0xFF), RGB(0xCC, 0xCC, 0xCC), RGB(0xCC, 0xCC, 0x99),
    RGB(0x00, 0x00, 0x00), RGB(0x33, 0x33, 0x66), RGB(0x00, 0x33, 0x00), RGB(0x66, 0x33, 0x66),
    RGB(0x99, 0x33, 0x66), RGB(0x00, 0x33, 0x66), RGB(0x00, 0x00, 0x99), RGB(0x00, 0x66, 0x66),
    RGB(0x33, 0x66, 0x00), RGB(0x66, 0x00, 0x99), RGB(0x33, 0x33, 0x33), RGB(0x33, 0x00, 0x00),
};

void BuildRules(foundation::CUserStyleSheet& sheet, const SwatchColors& colors) {
    sheet.RemoveAll();
    const std::string back = "background-color:" + foundation::FormatCssColor(colors.back) + ";";
    sheet.ParseRule("body", "color:" + foundation::FormatCssColor(colors.text) + ";" + back,
                    "本文");
    sheet.ParseRule("a", "color:" + foundation::FormatCssColor(colors.link) + ";" + back, "リンク");
}

void SeedFromStyleSheet(const foundation::CUserStyleSheet& sheet, SwatchColors& colors) {
    if (const foundation::CStyleRule* body = sheet.FindRule("body")) {
        foundation::ParseCssColor(body->m_color, colors.text);
        foundation::ParseCssColor(body->m_backgroundColor, colors.back);
    }
    // The background of the "a" rule is not read. If it differs from the body's in the file, the
    // next BuildRules writes the body's background to both rules.
    if (const foundation::CStyleRule* a = sheet.FindRule("a"))
        foundation::ParseCssColor(a->m_color, colors.link);
}

std::string SamplePageHead() {
    std::string page;
    for (const char* line :
         {"<HTML>", "<HEAD>", "<TITLE>サンプル文章用ＨＴＭＬ</TITLE>",
          "<META http-equiv=Content-Type content=\"text/html; charset=shift_jis\">"})
        page.append(line).append("\n");
    return page;
}

std::string BreakSampleLines(std::string text) {
    // The search starts over after each replacement and still ends, because "<BR>" brings in no
    // new CR LF. A lone CR or LF stays as it is.
    for (size_t pos; (pos = text.find("\r\n")) != std::string::npos;) text.replace(pos, 2, "<BR>");
    return text;
}

std::string ComposeSamplePage(const std::string& cssHref) {
    std::string page = SamplePageHead();
    // SamplePageHead leaves HEAD open, so the link has to be added before the closing tag below.
    page += "<LINK REL=\"stylesheet\" HREF=\"" + cssHref + "\" TYPE=\"text/css\">\n";
    page += "</HEAD>\n<BODY>\n";
    page += BreakSampleLines(
        "<A><U>リンクの色のサンプルです。</U></A>　<A><U>Link Color</U></A>　<A><U>１２３ "
        "123</U></A>\r\n\r\n文字の色のサンプルです。　Text Color　１２３ 123");
    page += "\n</BODY>\n</HTML>\n";
    return page;
}

std::string NewSamplePath(const std::string& folder, const char* prefix, const char* extension,
                          uint32_t& serial) {
    // One generator serves every caller in the process and is seeded on the first call. It has no
    // lock, so calls must stay on one thread.
    static std::mt19937 random{std::random_device{}()};
    char name[96];
    // The serial is raised before use and padded to three digits: at time 1000 with random number
    // 42 and serial 0, the name ends in "1000_42001.CSS". Serial 1000 wraps to "000".
    std::snprintf(name, sizeof name, "%s%ld_%u%03u.%s", prefix,
                  static_cast<long>(platform::CurrentTime()),
                  static_cast<unsigned>(random() % 100000), ++serial % 1000, extension);
    // No separator is added here, so folder must already end in one.
    return folder + name;
}

std::string CPreviewSampleFiles::NewPath(const char* extension) {
    return NewSamplePath(m_folder, "CV_SAMPLE_COLOR_SIZE_", extension, m_serial);
}

void CPreviewSampleFiles::DeleteCurrent() {
    // The stored paths are kept after the deletion. A second call is harmless because the files
    // are then no longer found.
    if (!m_page.empty() && platform::PathExists(m_page)) platform::DeleteFile(m_page);
    if (!m_css.empty() && platform::PathExists(m_css)) platform::DeleteFile(m_css);
}

bool CPreviewSampleFiles::Make(const foundation::CUserStyleSheet& rules) {
    DeleteCurrent();
    if (!platform::PathExists(m_folder)) platform::MakeFolder(m_folder);
    m_css = NewPath("CSS");
    m_page = NewPath("HTM");
    std::error_code ec;
    // The page links the sheet by its name: both sit in the same folder.
    const std::string cssName = m_css.substr(m_folder.size());
    if (!platform::ReplaceFile(m_page, ComposeSamplePage(cssName), ec)) {
        m_page.clear();
        return false;
    }
    if (!rules.WriteFile(m_css)) return false;
    return true;
}

}  // namespace kelva::dialogs
