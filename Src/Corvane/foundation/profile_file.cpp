/*
 * Reads and writes typed values of one INI file as text. Reads go through Lookup, which prefers
 * unflushed writes, then a parse held by ParsedOnce, then the disk; the typed readers cut and
 * convert what it finds. The typed writers end in WriteString, which loads the whole file into
 * m_pending at the first write, and Flush puts that text back and drops it.
 */
#include "foundation/profile_file.h"

#include <cstdio>
#include <limits>

#include "platform/cp932.h"
#include "platform/file_io.h"

namespace kelva::foundation {

namespace {

constexpr size_t kValueLimit = 511;  // the value buffer holds 512 bytes with its end

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks, an optional sign, digits and blanks: the text a number may be
// written as.
bool IsNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // Blanks or a sign alone are not a number.
    if (i == digits) return false;
    while (i < text.size() && IsSpace(text[i])) ++i;
    return i == text.size();
}

// At most kValueLimit bytes, never ending inside a double-byte character:
// a lead byte left without its second byte (a value cut short in the
// file) goes too.
std::string CutValue(std::string text) {
    size_t end = 0;
    for (size_t i = 0; i < text.size(); i = platform::NextChar(text, i)) {
        size_t next = platform::NextChar(text, i);
        // A double-byte character at offset 510 would end at 512, beyond the limit of 511, so the
        // text is cut at 510.
        if (next > kValueLimit || (next == i + 1 && platform::IsLeadByte(text[i]))) break;
        end = next;
    }
    text.resize(end);
    return text;
}

}  // namespace

int64_t ParseClampedNumber(std::string_view text, int64_t min, int64_t max) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Far beyond any 32-bit value, and safe from overflow while digits come.
    constexpr int64_t kCap = int64_t{1} << 40;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Saturation makes "99999999999999" end at 2^40, which ReadInt then clamps to 2147483647.
        // For an exact result min and max must lie within 2^40 of zero.
        if (value > kCap) value = kCap;
    }
    if (negative) value = -value;
    return value < min ? min : value > max ? max : value;
}

CProfileFile::CProfileFile() = default;

// The result of this last Flush is lost; a caller that must know whether its writes arrived calls
// Flush itself.
CProfileFile::~CProfileFile() {
    Flush();
}

void CProfileFile::SetPath(std::string_view path) {
    // Must come before the assignment below, while m_path still names the file the pending writes
    // belong to.
    Flush();
    m_parsed.reset();
    m_path = std::string(path);
}

CProfileFile::ParsedOnce::ParsedOnce(CProfileFile& file) : m_file(file) {
    // A nested guard, or one begun with writes pending, owns nothing and so leaves m_parsed alone
    // when it ends. Pending text already answers reads without the disk.
    if (m_file.m_pending || m_file.m_parsed) return;
    std::error_code ec;
    auto content = platform::ReadWholeFile(m_file.m_path, ec);
    // An unreadable file is held as empty text, so later reads do not try the disk again.
    m_file.m_parsed.emplace(content ? *content : std::string());
    m_owner = true;
}

CProfileFile::ParsedOnce::~ParsedOnce() {
    if (m_owner) m_file.m_parsed.reset();
}

std::optional<std::string> CProfileFile::Lookup(const char* section, const char* key) const {
    if (!section || !key) return std::nullopt;
    // The pending text began as the whole file, so it also answers for keys that were not written.
    if (m_pending) return m_pending->Find(section, key);
    if (m_parsed) return m_parsed->Find(section, key);
    std::error_code ec;
    auto content = platform::ReadWholeFile(m_path, ec);
    if (!content) return std::nullopt;
    return detail::IniText(*content).Find(section, key);
}

std::string CProfileFile::ReadString(const char* section, const char* key,
                                     const char* defaultText) const {
    auto value = Lookup(section, key);
    // The default passes through the same cut as a stored value.
    return CutValue(value ? std::move(*value) : std::string(defaultText ? defaultText : ""));
}

COLORREF CProfileFile::ReadColor(const char* section, const char* key,
                                 COLORREF defaultColor) const {
    // The default goes in as text, so a missing key takes the same path as a stored color.
    char def[48];
    std::snprintf(def, sizeof(def), "%d,%d,%d", GetRValue(defaultColor), GetGValue(defaultColor),
                  GetBValue(defaultColor));
    std::string text = ReadString(section, key, def);
    size_t first = text.find(',');
    if (first == std::string::npos) return defaultColor;
    size_t second = text.find(',', first + 1);
    if (second == std::string::npos) return defaultColor;
    auto part = [&](size_t from, size_t to) {
        std::string_view piece = std::string_view(text).substr(from, to - from);
        // Clamped to 32 bits first and masked afterwards: "300" gives 44 and "-1" gives 255.
        return static_cast<unsigned>(ParseClampedNumber(piece, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()) &
                                     0xFF);
    };
    return RGB(part(0, first), part(first + 1, second), part(second + 1, text.size()));
}

int32_t CProfileFile::ReadInt(const char* section, const char* key, int32_t defaultValue) const {
    std::string text = ReadString(section, key, std::to_string(defaultValue).c_str());
    // Only a value from the file can be empty here, as the default's text has at least one digit.
    if (text.empty()) return defaultValue;
    return static_cast<int32_t>(ParseClampedNumber(text, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

uint32_t CProfileFile::ReadULong(const char* section, const char* key,
                                 uint32_t defaultValue) const {
    std::string text = ReadString(section, key, std::to_string(defaultValue).c_str());
    if (text.empty()) return defaultValue;
    return static_cast<uint32_t>(ParseClampedNumber(text, 0, std::numeric_limits<uint32_t>::max()));
}

int64_t CProfileFile::ReadNumber(const char* section, const char* key, int64_t defaultValue,
                                 int64_t min, int64_t max) const {
    // Asks Lookup directly to tell a missing key from a stored text. With a range of 0 to 50, "70"
    // gives 50 but "7x" gives the default, where ReadInt would give 7. The default itself is not
    // clamped.
    auto value = Lookup(section, key);
    if (!value || !IsNumber(CutValue(*value))) return defaultValue;
    return ParseClampedNumber(CutValue(*value), min, max);
}

bool CProfileFile::WriteString(const char* section, const char* key, const char* text) {
    if (!section || !key || !text) return false;
    if (!m_pending) {
        std::error_code ec;
        auto content = platform::ReadWholeFile(m_path, ec);
        // Only a file that does not exist may start as empty text. After another read error, going
        // on would let Flush replace the existing content with just the new keys.
        if (!content && ec != std::errc::no_such_file_or_directory) return false;
        m_pending.emplace(content ? *content : std::string());
    }
    return m_pending->Set(section, key, text);
}

bool CProfileFile::WriteColor(const char* section, const char* key, COLORREF color) {
    char text[48];
    std::snprintf(text, sizeof(text), "%d,%d,%d", GetRValue(color), GetGValue(color),
                  GetBValue(color));
    return WriteString(section, key, text);
}

bool CProfileFile::WriteInt(const char* section, const char* key, int32_t value) {
    return WriteString(section, key, std::to_string(value).c_str());
}

bool CProfileFile::WriteULong(const char* section, const char* key, uint32_t value) {
    return WriteString(section, key, std::to_string(value).c_str());
}

bool CProfileFile::Flush() {
    if (!m_pending) return true;
    std::error_code ec;
    bool ok = platform::ReplaceFile(m_path, m_pending->Text(), ec);
    // Dropped after a failure too, so a second Flush returns true without writing, and the next
    // write loads the file again.
    m_pending.reset();
    return ok;
}

}  // namespace kelva::foundation
