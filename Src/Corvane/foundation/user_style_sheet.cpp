/*
 * Turns style sheet text into an ordered list of rules and back. ReadFile fetches the bytes under
 * the named mutex and passes them to ParseText, which cuts the text into comments and rules;
 * ParseRule splits the declarations and merges them into the list through FindRule and AddRule.
 * WriteFile goes the other way, replacing the file with the output of ComposeText. Selectors are
 * compared without regard to letter case, and on a merge what is already in the list wins, so the
 * order in which sheets are read decides the result.
 */
#include "foundation/user_style_sheet.h"

#include <optional>
#include <string_view>
#include <system_error>

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/logs.h"
#include "foundation/standard_message_box.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/named_mutex.h"

namespace kelva::foundation {

namespace {

constexpr char kMutexName[] = "mutex_Kelva_PreviewStyleSheetFile";
constexpr size_t kErrorTextLimit = 255;

std::string Trim(std::string_view s) {
    constexpr std::string_view kBlanks = " \t\r\n";
    size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::string();
    size_t last = s.find_last_not_of(kBlanks);
    return std::string(s.substr(first, last - first + 1));
}

// Trims every c from both ends.
std::string TrimChar(const std::string& s, char c) {
    size_t first = s.find_first_not_of(c);
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(c) - first + 1);
}

// Position of the single-byte character c at or after pos (a character
// boundary), stepping by CP932 characters: "{" and "}" are also second
// bytes of double-byte characters.
size_t FindChar(std::string_view text, size_t pos, char c) {
    for (size_t i = pos; i < text.size(); i = platform::NextChar(text, i))
        if (text[i] == c) return i;
    return std::string_view::npos;
}

// Removes every comment (an unterminated one to the end), turns line ends
// and tabs into blanks and trims.
std::string Clean(std::string_view text) {
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t open = text.find("/*", pos);
        out.append(text.substr(pos, open == std::string_view::npos ? open : open - pos));
        if (open == std::string_view::npos) break;
        size_t close = text.find("*/", open + 2);
        if (close == std::string_view::npos) break;
        pos = close + 2;
    }
    for (char& c : out)
        if (c == '\n' || c == '\t') c = ' ';
    return Trim(out);
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& s : list)
        if (platform::EqualsNoCase(s, item)) return true;
    return false;
}

// The log gets the reason with a prefix, the message box the reason alone, both cut to 255 bytes.
// The box waits for the user, so call this only after the mutex has been released.
void ReportFileError(const std::error_code& ec) {
    std::string reason = platform::TruncateBytes(ec.message(), kErrorTextLimit);
    std::string text = "ファイル入出力エラー:" + reason;
    ReportWarning("COMN_20000001", text.c_str());
    ShowStandardMessageBox(reason);
}

}  // namespace

bool CUserStyleSheet::ReadFile(const std::string& path, bool append) {
    // Comes before the test for the file, so without append a missing or unreadable file leaves an
    // empty list, not the old rules.
    if (!append) RemoveAll();
    if (!FileExists(path)) return false;
    std::optional<std::string> content;
    std::error_code ec;
    {
        platform::NamedMutex mutex(kMutexName);
        platform::NamedMutexLock lock(mutex);
        content = platform::ReadWholeFile(path, ec);
    }
    // Reported after the mutex is free: the message box waits for the user.
    if (!content) {
        ReportFileError(ec);
        return false;
    }
    ParseText(*content);
    return true;
}

// Works in two passes: the first rewrites the text so that line ends occur only around comments,
// the second walks it line by line. A rule may therefore have spanned several lines in the input
// and still be read whole.
void CUserStyleSheet::ParseText(std::string_view content) {
    std::string text;
    text.reserve(content.size());
    // Drops the CR of each CR LF pair; a CR on its own stays.
    for (size_t i = 0; i < content.size(); ++i)
        if (!(content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n'))
            text += content[i];

    // Every comment goes on a line of its own. (Newlines are inserted as
    // characters: GCC 12 at -O3 reports a false overlap for a one-byte literal.)
    for (char& c : text)
        if (c == '\n' || c == '\t') c = ' ';
    for (size_t pos = text.find("/*"); pos != std::string::npos; pos = text.find("/*", pos)) {
        text.insert(pos, 1, '\n');
        size_t close = text.find("*/", pos + 3);
        if (close == std::string::npos) break;
        text.insert(close + 2, 1, '\n');
        pos = close + 3;
    }

    std::string pending;  // the comment before the next rule
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lineEnd = text.find('\n', pos);
        bool last = lineEnd == std::string::npos;
        std::string_view line = std::string_view(text).substr(pos, last ? lineEnd : lineEnd - pos);
        if (line.substr(0, 2) == "/*") {
            // Only an unterminated comment can be the last line here, since a line end was
            // inserted after the others; it is dropped.
            if (last) break;
            size_t close = line.find("*/", 2);
            // Replaces an earlier pending comment, so of several comments before a rule the
            // nearest one is kept.
            pending = Trim(line.substr(2, close == std::string_view::npos ? close : close - 2));
            pos = lineEnd + 1;
            continue;
        }
        if (Trim(line).empty()) {
            if (last) break;
            pos = lineEnd + 1;
            continue;
        }
        // Searches the whole text from pos, not just this line, because a comment inside the rule
        // splits it over several lines. Clean then removes that comment from the selector or the
        // declarations. A rule without its closing brace ends the parse and is not added.
        size_t open = FindChar(text, pos, '{');
        if (open == std::string::npos) break;
        size_t close = FindChar(text, open + 1, '}');
        if (close == std::string::npos) break;
        ParseRule(Clean(std::string_view(text).substr(pos, open - pos)),
                  Clean(std::string_view(text).substr(open + 1, close - open - 1)), pending);
        // A comment belongs to one rule only; the next rule starts without one unless its own
        // comment comes first.
        pending.clear();
        pos = close + 1;
    }
}

// Collects the declarations in a temporary rule first, then adds or merges it. Within one block a
// repeated known property such as color takes the last value, while against a rule already in the
// list the older value stays.
CStyleRule* CUserStyleSheet::ParseRule(const std::string& selector, const std::string& declarations,
                                       const std::string& comment) {
    TraceLog("TAG=[%s] , DATA=[%s]\n", selector.c_str(), declarations.c_str());
    CStyleRule rule;
    rule.m_selector = selector;
    rule.m_comment = comment;
    size_t pos = 0;
    for (;;) {
        // The first colon ends the name, so later colons remain part of the value. The last
        // declaration needs no semicolon: "color:red;top:1" sets m_color to "red" and puts "top"
        // and "1" in the lists of others.
        size_t colon = declarations.find(':', pos);
        if (colon == std::string::npos) break;
        size_t semicolon = declarations.find(';', colon + 1);
        std::string name = Trim(std::string_view(declarations).substr(pos, colon - pos));
        std::string value =
            Trim(std::string_view(declarations)
                     .substr(colon + 1,
                             semicolon == std::string::npos ? semicolon : semicolon - colon - 1));
        auto is = [&](const char* known) { return platform::EqualsNoCase(name, known); };
        if (is("color")) {
            rule.m_color = value;
        } else if (is("background-color")) {
            rule.m_backgroundColor = value;
        } else if (is("font-size")) {
            rule.m_fontSize = value;
        } else if (is("font-weight")) {
            rule.m_fontWeight = value;
        } else if (is("line-height")) {
            rule.m_lineHeight = value;
        } else if (is("font-family")) {
            size_t from = 0;
            for (;;) {
                size_t comma = value.find(',', from);
                std::string family = Trim(std::string_view(value).substr(
                    from, comma == std::string::npos ? comma : comma - from));
                // Blanks go first, then double quotes, then single ones, so the name is stored
                // bare and ComposeText can decide on quotes anew.
                rule.m_fontFamilies.push_back(TrimChar(TrimChar(family, '"'), '\''));
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
        } else if (!name.empty() && !value.empty()) {
            rule.m_otherNames.push_back(name);
            rule.m_otherValues.push_back(value);
        }
        if (semicolon == std::string::npos) break;
        pos = semicolon + 1;
    }

    CStyleRule* existing = FindRule(selector);
    // AddRule cannot return null here, as FindRule has just found no rule with this selector.
    if (!existing) return AddRule(rule);
    // With color "red" and no font-size in the list, merging "color:blue;font-size:12px" keeps red
    // and takes 12px. The comment is merged the same way.
    auto fill = [](std::string& field, const std::string& value) {
        if (field.empty()) field = value;
    };
    fill(existing->m_color, rule.m_color);
    fill(existing->m_backgroundColor, rule.m_backgroundColor);
    fill(existing->m_fontSize, rule.m_fontSize);
    fill(existing->m_fontWeight, rule.m_fontWeight);
    fill(existing->m_lineHeight, rule.m_lineHeight);
    fill(existing->m_comment, rule.m_comment);
    for (const std::string& family : rule.m_fontFamilies)
        if (!Contains(existing->m_fontFamilies, family)) existing->m_fontFamilies.push_back(family);
    // m_otherNames and m_otherValues are parallel: index i of one belongs to index i of the other,
    // so both must grow together.
    for (size_t i = 0; i < rule.m_otherNames.size(); ++i) {
        if (Contains(existing->m_otherNames, rule.m_otherNames[i])) continue;
        existing->m_otherNames.push_back(rule.m_otherNames[i]);
        existing->m_otherValues.push_back(rule.m_otherValues[i]);
    }
    return existing;
}

CStyleRule* CUserStyleSheet::AddRule(const CStyleRule& rule) {
    if (FindRule(rule.m_selector)) return nullptr;
    // Each rule has its own allocation, so pointers returned earlier stay valid when the vector
    // grows. They end with RemoveAll, and so with a ReadFile without append.
    m_rules.push_back(std::make_unique<CStyleRule>(rule));
    return m_rules.back().get();
}

CStyleRule* CUserStyleSheet::FindRule(const std::string& selector) const {
    for (const auto& rule : m_rules)
        if (platform::EqualsNoCase(rule->m_selector, selector)) return rule.get();
    return nullptr;
}

void CUserStyleSheet::RemoveAll() {
    m_rules.clear();
}

// Properties come out in a fixed order and empty ones are left out. The comment line is written
// even for an empty comment; the tabs in it are trimmed off again when the text is parsed.
std::string CUserStyleSheet::ComposeText() const {
    std::string text;
    auto line = [&](const std::string& s) { text += s + "\r\n"; };
    auto property = [&](const char* name, const std::string& value) {
        if (!value.empty()) line(std::string("    ") + name + ":" + value + ";");
    };
    for (const auto& rule : m_rules) {
        line("/*\t" + rule->m_comment + "\t*/");
        line(rule->m_selector + " {");
        property("color", rule->m_color);
        property("background-color", rule->m_backgroundColor);
        property("font-size", rule->m_fontSize);
        property("font-weight", rule->m_fontWeight);
        if (!rule->m_fontFamilies.empty()) {
            std::string families;
            for (const std::string& family : rule->m_fontFamilies) {
                if (!families.empty()) families += ",";
                // A family with a blank in its name is put in single quotes, which ParseRule
                // strips when reading it back.
                bool blank = family.find(' ') != std::string::npos;
                families += blank ? "'" + family + "'" : family;
            }
            line("    font-family:" + families + ";");
        }
        property("line-height", rule->m_lineHeight);
        for (size_t i = 0; i < rule->m_otherNames.size(); ++i)
            line("    " + rule->m_otherNames[i] + ":" + rule->m_otherValues[i] + ";");
        line("}");
    }
    return text;
}

bool CUserStyleSheet::WriteFile(const std::string& path) const {
    // Composed before the mutex is taken, so other instances wait only for the replacement itself.
    std::string text = ComposeText();
    std::error_code ec;
    bool written;
    {
        platform::NamedMutex mutex(kMutexName);
        platform::NamedMutexLock lock(mutex);
        written = platform::ReplaceFile(path, text, ec);
    }
    if (!written) {
        ReportFileError(ec);
        return false;
    }
    SetFileAccess(path, ProgramFolder());
    return true;
}

}  // namespace kelva::foundation
