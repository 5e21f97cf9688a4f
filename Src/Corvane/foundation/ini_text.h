// The text of an INI settings file, parsed and edited in memory the way
// the system's private-profile functions treat such files.
//
// - Lines end in LF or CR LF; blanks (space, tab) around a line, a name or
//   a value are ignored, and so is whatever follows a CR or NUL inside a
//   line.
// - "[name]" opens a section (a missing "]" takes the rest of the line);
//   ";" starts a comment line; "key=value" splits at the first "=". Other
//   lines are kept but mean nothing.
// - A value enclosed in a pair of matching quotes (" or ') loses them.
// - Section and key names compare with ASCII letters folded to one case
//   and every other byte exact; the text is stepped through by CP932
//   characters, so a second byte 0x5B-0x5D is never taken for a bracket.
// - Lookups use the first section of a name and its first key of a name.
// Not thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::foundation {

namespace detail {

class IniText {
  public:
    IniText() = default;
    explicit IniText(std::string_view content);

    // The value of the key, or nothing when the section or key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    // Sets the key's value, adding the key (after the section's last line)
    // or the section (at the end) when missing. A value that would not read
    // back as written (blanks at its ends, enclosing quotes) is quoted.
    // False, with nothing changed, for names or values that the file
    // cannot hold, that is whatever would not read back exactly: line ends
    // anywhere, blanks at either end of a name, "]" in a section, "=" in a
    // key, a key that is empty or starts with "[" or ";", and a name or
    // value ending in a lead byte without its second byte (which would take
    // the following "]", "=" or line end as its second byte).
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // The whole text, every line ending in CR LF.
    std::string Text() const;

  private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string raw;
        Kind kind = Kind::Other;
        std::string name;   // section or key name
        std::string value;  // key value, unquoted
    };
    static Line ParseLine(std::string_view raw);
    // Index of the first section header with that name, or lines_.size().
    size_t FindSection(std::string_view section) const;

    std::vector<Line> lines_;
};

}  // namespace detail

}  // namespace kelva::foundation
