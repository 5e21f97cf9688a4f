// CProfileFile: typed access to one INI settings file (format in
// ini_text.h), the base of the program's settings stores.
//
// Reads never fail: a missing file, section or key gives the default.
// Writes are collected in memory and reach the disk at Flush (or when the
// object is destroyed or its path changes), as one replacement of the whole
// file, so a crash leaves the old or the new file. Reads see the writes not
// yet flushed. Callers serialise whole loads and saves between processes
// with the file's named mutex; the file is not re-read between a write and
// its Flush. Not thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/ini_text.h"
#include "platform/win_types.h"

namespace kelva::foundation {

class CProfileFile {
  public:
    CProfileFile();
    virtual ~CProfileFile();  // flushes what is still pending
    CProfileFile(const CProfileFile&) = default;
    CProfileFile& operator=(const CProfileFile&) = default;

    // The base class takes the file's full path; each store takes a folder
    // (ending in "/") and appends its own file name.
    virtual void SetPath(std::string_view path);
    const std::string& GetPath() const { return m_path; }

    // The value, at most 511 bytes (cut at a character boundary; a lead
    // byte without its second byte at the end is dropped).
    std::string ReadString(const char* section, const char* key, const char* defaultText) const;
    // "r,g,b": each part as ReadInt's number, low 8 bits kept; with fewer
    // than two commas the default.
    COLORREF ReadColor(const char* section, const char* key, COLORREF defaultColor) const;
    // Decimal text: leading blanks, a sign and digits; anything after them
    // is ignored, text without digits gives 0, an empty value the default.
    // Out-of-range numbers are clamped to the type's range (negative text
    // gives 0 for the unsigned form).
    int32_t ReadInt(const char* section, const char* key, int32_t defaultValue) const;
    uint32_t ReadULong(const char* section, const char* key, uint32_t defaultValue) const;
    // A value with a range: text that is not a number (blanks, a sign,
    // digits, blanks) gives the default, a number outside [min, max] the
    // nearer end.
    int64_t ReadNumber(const char* section, const char* key, int64_t defaultValue, int64_t min,
                       int64_t max) const;

    // False when the value cannot be stored (see detail::IniText::Set) or
    // the existing file cannot be read (it is then left alone).
    bool WriteString(const char* section, const char* key, const char* text);
    bool WriteColor(const char* section, const char* key, COLORREF color);  // "%d,%d,%d"
    bool WriteInt(const char* section, const char* key, int32_t value);     // "%d"
    bool WriteULong(const char* section, const char* key, uint32_t value);  // "%lu"

    // Writes the pending changes to the disk. True when there were none or
    // they were written; false when the file could not be replaced (it then
    // keeps its old content and the changes are dropped).
    bool Flush();

  protected:
    // While one lives, reads take the file as parsed when it began instead
    // of reading and parsing the file again for every value: a whole load
    // parses the file once.
    class ParsedOnce {
      public:
        explicit ParsedOnce(CProfileFile& file);
        ~ParsedOnce();
        ParsedOnce(const ParsedOnce&) = delete;
        ParsedOnce& operator=(const ParsedOnce&) = delete;

      private:
        CProfileFile& m_file;
        bool m_owner = false;
    };

    std::string m_path;

  private:
    std::optional<std::string> Lookup(const char* section, const char* key) const;

    std::optional<detail::IniText> m_pending;  // the file with unflushed writes
    std::optional<detail::IniText> m_parsed;   // the file as a ParsedOnce found it
};

// Parses like ReadInt's number, clamped to [min, max] (text without digits
// gives 0 before clamping).
int64_t ParseClampedNumber(std::string_view text, int64_t min, int64_t max);

}  // namespace kelva::foundation
