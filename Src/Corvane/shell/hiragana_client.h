// The program's one road to the HTML ruby conversion library: the pages it
// shows, their titles, the options' sample page and, while the
// user-interface switch is on, the program's own texts get their kanji
// readings here. One converter object lives from start-up to shut-down;
// without it every function hands its input back unchanged. Failures are
// never shown: the input comes back and the reason goes to the trace log.
// Text is CP932 unless a name says UTF-8 (the page's own text).
// User-interface thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"
#include "qelhtm.h"

namespace kelva::shell {

// The codes of the option texts of "ひらがな表示": an unknown level gives 0
// (every kanji), an unknown form 1 (hiragana only). "ローマ字ルビ" is the
// ruby form with roman letters.
int GetHiraganaLevelCode(std::string_view name);
int GetHiraganaFormCode(std::string_view name);
bool IsRomanForm(std::string_view name);

// "<BR>" becomes CR LF, then every tag goes; an unclosed "<" takes the rest.
std::string StripHtmlTags(std::string_view html);

// UTF-8 text through code page 932 and back without losing what the code
// page lacks: each such character (and each of the page's own characters
// of the user-defined area, which the converter would mistake for them)
// stands in the CP932 text for one user-defined character, and comes back
// in its place. Fails only when a text holds more such characters than the
// user-defined area has.
class CCharacterShelter {
  public:
    bool Protect(std::string_view utf8, std::string& cp932);
    // The CP932 text back to UTF-8 with the sheltered characters restored;
    // false when the text is not CP932.
    bool Restore(std::string_view cp932, std::string& utf8) const;

  private:
    std::vector<std::string> m_kept;  // UTF-8 bytes of each shelter
};

class CHiraganaConverter {
  public:
    CHiraganaConverter() = default;
    ~CHiraganaConverter();
    CHiraganaConverter(const CHiraganaConverter&) = delete;
    CHiraganaConverter& operator=(const CHiraganaConverter&) = delete;

    // Starts a session on the dictionaries; results and temporary files go
    // to the given private folder (created when missing). 1 on success.
    int Init(const std::string& systemDictionary, const std::string& dictionaryList,
             const std::string& tempFolder);
    void Term();
    bool IsInitialised() const { return m_initialised != 0; }
    const std::string& TempFolder() const { return m_tempFolder; }

    // "ひらがな変換　<message>(<code>)" for the session's last error.
    int GetErrorText(std::string& text);
    static std::string ErrorText(int code);
    static HtmRomeOptions GetRomeOptions();

    // A text (HTML: tags pass through) converted and joined into one line.
    bool ConvertText(int level, int form, const std::string& text, std::string& out);
    // The same, cut after each "<BR>" (the line breaks of the text).
    bool ConvertHtml(int level, int form, const std::string& text, std::vector<std::string>& lines);
    // A page's HTML (UTF-8) converted in memory; on failure the input.
    bool ConvertMemory(const std::string& utf8, int level, int form, std::string& out, bool roman);
    // A page file and its frames converted into result files, moved into
    // the target folder when one is given.
    bool ConvertFiles(const std::string* targetFolder, int level, int form,
                      const std::string& source, std::vector<std::string>& resultPaths,
                      std::vector<std::string>& sourceNames, bool roman);

  private:
    bool ConvertBytes(const std::string& cp932, int level, int form, bool roman,
                      std::string& out);

    int m_initialised = 0;
    HtmConvHandle m_block{};
    HtmDictSpec m_spec{};
    std::string m_systemDictionary;
    std::string m_dictionaryList;
    std::string m_tempFolder;
};

// Start-up: the program folder's dictionaries and the user's own
// dictionary (in the user data folder, or the program folder when none is
// given). 1 on success.
int InitHiraganaConverter(const std::string& programFolder, const std::string& userFolder);
void TermHiraganaConverter();
CHiraganaConverter* GetHiraganaConverter();
// Turns the conversion of the program's own texts on (non-zero) or off.
void EnableUiHiragana(int on);

// mode "する" converts, "しない" does not. 0 only when a conversion was tried
// and failed (out is then the text as given). With strip set the result is
// plain text: "<BR>" becomes CR LF and the converter's tags go, while the
// text's own "<", ">" and "&" stay as they were.
int HiraganaConvertText(const std::string& text, std::string& out, const std::string& mode,
                        const std::string& level, const std::string& form, bool strip);
int HiraganaConvertTextEx(const std::string& text, std::string& out, const std::string& mode,
                          const std::string& level, const std::string& form, bool strip);
// The program's own texts: unchanged while the switch is off; otherwise
// at the application's level, in its form (selector 1) or as spaced words.
void ConvertUiText(const std::string& text, std::string& out, int formSelector, int hiragana);
// The same for a window's text (its caption when text is null), set back.
void ConvertWindowText(HWND window, const char* text, int formSelector, int hiragana);
// A title: the application's level, hiragana only.
int HiraganaConvertTitleText(const std::string& text, std::string& out, bool strip, int hiragana);

// A page's body HTML (UTF-8) at the application's level and form; a copy
// when the flag is clear. False when the page came back unconverted.
bool HiraganaConvertBstr(const std::string& html, std::string& out, int hiragana);
// A page's title (UTF-8), hiragana only, tags stripped.
void HiraganaConvertTitle(const std::string& title, std::string& out, int hiragana);

// The options' sample page: converted into result files (moved to the
// target folder when given); outPath is the last result, or the source
// when nothing was converted.
int HiraganaConvertFiles(const std::string& source, const std::string* targetFolder,
                         std::string& outPath, const std::string& mode, const std::string& level,
                         const std::string& form, std::vector<std::string>* resultPaths,
                         std::vector<std::string>* sourceNames);

}  // namespace kelva::shell
