#include "foundation/ini_text.h"

#include "platform/cp932.h"

namespace kelva::foundation {

namespace detail {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Blanks are single bytes below 0x40, so they never end a double-byte
// character and trimming bytewise is safe.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Position of the first character c (a single-byte one), stepping by
// CP932 characters; npos when absent.
size_t FindChar(std::string_view s, char c) {
    for (size_t i = 0; i < s.size(); i = platform::NextChar(s, i))
        if (s[i] == c) return i;
    return std::string_view::npos;
}

bool HasLineEnd(std::string_view s) {
    return s.find('\r') != std::string_view::npos || s.find('\n') != std::string_view::npos;
}

// True when the text ends in a lead byte without its second byte.
bool EndsInLoneLeadByte(std::string_view s) {
    size_t last = 0;
    for (size_t i = 0; i < s.size(); i = platform::NextChar(s, i)) last = i;
    return !s.empty() && last == s.size() - 1 && platform::IsLeadByte(s[last]);
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool EnclosedInQuotes(std::string_view s) {
    return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back();
}

}  // namespace

IniText::IniText(std::string_view content) {
    while (!content.empty()) {
        size_t end = content.find('\n');
        std::string_view raw = content.substr(0, end);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        lines_.push_back(ParseLine(raw));
        if (end == std::string_view::npos) break;
        content.remove_prefix(end + 1);
    }
}

IniText::Line IniText::ParseLine(std::string_view raw) {
    Line line;
    line.raw = std::string(raw);
    // A CR inside a line or a NUL ends what the line says: no value can
    // hold them, so what follows could never be written back.
    std::string_view text = Trim(raw.substr(0, raw.find_first_of(std::string_view("\r\0", 2))));
    if (text.empty() || text.front() == ';') return line;
    if (text.front() == '[') {
        std::string_view rest = text.substr(1);
        line.kind = Kind::Section;
        line.name = std::string(Trim(rest.substr(0, FindChar(rest, ']'))));
        return line;
    }
    size_t eq = FindChar(text, '=');
    if (eq == std::string_view::npos) return line;
    line.kind = Kind::Key;
    line.name = std::string(Trim(text.substr(0, eq)));
    std::string_view value = Trim(text.substr(eq + 1));
    if (EnclosedInQuotes(value)) value = value.substr(1, value.size() - 2);
    line.value = std::string(value);
    return line;
}

size_t IniText::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && platform::EqualsNoCase(lines_[i].name, section))
            return i;
    return lines_.size();
}

std::optional<std::string> IniText::Find(std::string_view section, std::string_view key) const {
    for (size_t i = FindSection(section) + 1; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Section) break;
        if (line.kind == Kind::Key && platform::EqualsNoCase(line.name, key)) return line.value;
    }
    return std::nullopt;
}

bool IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (key.empty() || HasLineEnd(section) || HasLineEnd(key) || HasLineEnd(value)) return false;
    if (EndsInLoneLeadByte(section) || EndsInLoneLeadByte(key) || EndsInLoneLeadByte(value))
        return false;

    std::string stored(value);
    if (Trim(value).size() != value.size() || EnclosedInQuotes(value))
        stored = "\"" + stored + "\"";
    // Whatever the lines would not read back exactly cannot be stored: a
    // "]" or "=" in a name, blanks at a name's ends, a key read as a
    // section or comment.
    std::string headerText;
    headerText.reserve(section.size() + 2);
    headerText.append(1, '[').append(section).append(1, ']');
    Line header = ParseLine(headerText);
    if (header.kind != Kind::Section || header.name != section) return false;
    Line keyLine = ParseLine(std::string(key) + "=" + stored);
    if (keyLine.kind != Kind::Key || keyLine.name != key || keyLine.value != value) return false;

    size_t at = FindSection(section);
    if (at == lines_.size()) {
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(keyLine));
        return true;
    }
    size_t lastUsed = at;  // last non-empty line of the section
    for (size_t i = at + 1; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        if (line.kind == Kind::Section) break;
        if (line.kind == Kind::Key && platform::EqualsNoCase(line.name, key)) {
            line = std::move(keyLine);
            return true;
        }
        if (!Trim(line.raw).empty()) lastUsed = i;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastUsed + 1), std::move(keyLine));
    return true;
}

std::string IniText::Text() const {
    std::string text;
    for (const Line& line : lines_) {
        text += line.raw;
        text += "\r\n";
    }
    return text;
}

}  // namespace detail

}  // namespace kelva::foundation
