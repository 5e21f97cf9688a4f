// Name=value lines of verified signed content (the update server's
// version file, page manifests) as a lookup table.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace kelva::foundation {

// Names and values are byte strings (code page 932 text taken as bytes),
// compared byte for byte. A name occurs at most once: the first line that
// gives it wins. Not thread-safe; one owner uses it.
class CNameValueMap {
  public:
    CNameValueMap() = default;

    // Adds every line of the text. NUL, CR and LF each end a line and the
    // whole length is read, so bytes after a NUL count too. Empty lines are
    // skipped. A line splits at its first "="; nothing is trimmed; a line
    // without "=" gives the empty name with the whole line as value.
    void Parse(const char* text, size_t length);

    // The value of the name (possibly empty), or nullptr when the name is
    // absent. The pointer stays valid until the map is destroyed.
    const std::string* GetValue(std::string_view name) const;

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace kelva::foundation
