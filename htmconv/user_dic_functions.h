// User dictionaries of the hiragana engine as this library manages them:
// the check that a file is a user dictionary's index, the process-wide
// word list filled from a dictionary dump, the word list text file both
// ways, and the engine's dictionaries stopped and restored around the
// dictionary work.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qelhtm.h"

namespace kelva::htmconv {

struct HtmConvContext;

// One word of a dictionary dump; texts CP932. An empty text is kept as a
// single space, as the list and the text file show it.
struct WordListEntry {
    std::string surface;
    std::string reading;
    std::string posName;
    std::string modeText;  // "置換", "対比" or " "
    std::string replacementWord;
    std::string replacementReading;
    uint8_t mode = 0;  // the record's replacement mode; 0 without a record
};

// The word attribute record of a user word in its stored form, as the
// engine keeps it with the word: kind 2, level rule 1, level 4, no
// categories, the mode, and the replacement word (dropped above 40 bytes)
// and reading (dropped above 64 bytes or when the record cannot hold it).
// Default: no record.
struct UserWordRecord {
    UserWordRecord() = default;
    UserWordRecord(uint8_t mode, const std::string& word, const std::string& reading);
    const uint8_t* Data() const { return length ? bytes : nullptr; }
    uint8_t bytes[258] = {};
    int length = 0;
};

// True when the index file's header carries the user dictionary tag, and
// for a path that cannot be opened (the dictionary is made when first
// used); false for a file shorter than the header's first 336 bytes.
bool IsUserDictionaryIndex(const std::string& path);

// Creates the user dictionary when no file is at the path. Needs a
// started engine.
bool EnsureUserDictionary(const std::string& path);

// Empties the process-wide word list and fills it from the dictionary's
// dump; false when the dump failed (the list then holds what came before
// the failure). Returns a copy: one fill runs at a time.
bool FillWordList(const std::string& path, std::vector<WordListEntry>& rows);

// One line of the text file (without its line end), and the fields of a
// line as the import splits them. A field holding a comma or a double
// quote is written in double quotes, with "" for a quote in it.
std::string WordListLine(const WordListEntry& entry);
std::vector<std::string> SplitWordListLine(std::string_view line);

// The text file functions (the exports without their lock).
int DicToFile(const char* dictionary, const char* textFile);
int DicFromFile(const char* textFile, const char* dictionary);

// What the session's engine runs on: its system list (with the check
// dictionary while a check runs) and user list.
const char* RunningSystemList(const HtmConvContext& context);
// The current session's dictionaries back in the engine after dictionary
// work stopped or changed them; true when there is no session to restore.
bool RestoreSessionDictionaries();

// Set-up values of a word dialog.
struct WordDialogValues {
    std::string surface;
    std::string reading;
    std::string posName;
    std::string modeText;
    std::string replacementWord;
    std::string replacementReading;
    uint8_t mode = 3;
};

// The windows of the dictionary dialogs: the library's own on the window
// layer, or those a test gives.
class UserDicDialogHost {
  public:
    virtual ~UserDicDialogHost() = default;
    // The word list of the dictionary, modal; mode 0 full, 1 short. False
    // when no window could be shown.
    virtual bool RunList(const std::string& path, int mode) = 0;
    // The word dialog in add mode with the set-up values; simple: without
    // the replacement-word controls.
    virtual bool RunWord(const std::string& path, bool simple, const WordDialogValues& setup) = 0;
};
// Null gives the library's own windows back.
void SetUserDicDialogHost(UserDicDialogHost* host);

// The block's session for a function that needs the engine (under the
// library's lock): null with the call-order flag without a session, and
// null with HTMCONV_E_DICT_WORK while a dictionary dialog holds the
// engine (a call from that dialog's own loop; other threads wait on the
// lock).
HtmConvContext* SessionOutsideDictionaryWork(HtmConvHandle* block);

// The session functions (the exports, with the library's lock taken).
int DicManage(HtmConvHandle* block, const char* dictionary, int mode);
int DicWordAdd(HtmConvHandle* block, const char* dictionary, const char* word, bool simple);

}  // namespace kelva::htmconv
