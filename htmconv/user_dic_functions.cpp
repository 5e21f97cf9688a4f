/*
 * Reads, writes and edits user dictionaries through the HConv engine. A dump sends its words to a
 * callback that fills a process-wide list; DicToFile writes those rows as text lines, and
 * DicFromFile plays such lines back as deletes and adds. Work on the engine keeps one order under
 * the library's lock: stop the running dictionaries, do the work, start the session's own again.
 * DicManage and DicWordAdd put this order around modal dialogs of a replaceable host and raise a
 * flag that turns away calls made from inside them.
 */
#include "user_dic_functions.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "conversion_session.h"
#include "htm_conv_app.h"
#include "platform/file_io.h"
#include "qelconv.h"
#include "user_dic_views.h"
#include "user_word_rules.h"
#include "word_attributes.h"

namespace kelva::htmconv {

namespace {

constexpr size_t kHeaderProbe = 336;
// The tag's 24 characters end at 302 + 24 = 326, inside the 336 bytes probed, so the compare stays
// within the buffer.
constexpr size_t kTagOffset = 302;
constexpr char kUserDictionaryTag[] = "7D0-7573657264696374-7D1";
// The leading '#' makes ImportLine skip this line when the file is read back.
constexpr char kListHeader[] = "#***-------単語一覧-------------------------***";
// Keeps an empty text as a field of its own: the splitter merges adjacent commas, so a truly empty
// one would vanish and shift those after it.
constexpr char kSpace[] = " ";

// One dump at a time fills the process-wide list.
std::mutex gWordListMutex;
std::vector<WordListEntry> gWordList;

// Guards the pointer alone. Host() lets go of it before the dialog runs, so a host that is set has
// to outlive the calls that use it.
std::mutex gHostMutex;
UserDicDialogHost* gHost = nullptr;

std::string OrSpace(std::string text) {
    return text.empty() ? std::string(kSpace) : text;
}

int DumpWordCallback(const char* word, unsigned char lc, unsigned char rc, unsigned char sc, int,
                     int, const unsigned char* data) {
    WordListEntry e;
    e.surface = word ? word : "";
    std::string reading;
    bool record = false;
    WordAttributes attributes;
    if (data) {
        // The low 15 bits of the little-endian length, plus its own two bytes: 05 80 reads as
        // 0x8005, is masked to 5 and gives a size of 7.
        const size_t size = 2 + (size_t(data[0] | data[1] << 8) & 0x7FFF);
        AppDataElementList list;
        ParseAppData(data, size, list);  // what parsed before a fault is read all the same
        DecodeEntryReading(list, reading);
        for (const AppDataElement& element : list.elements) {
            // The first record with this tag decides: the loop ends there even when it does not
            // parse, and the word is then listed without one.
            if (element.Tag() != kTagWordAttributes) continue;
            record = ParseWordAttributeRecord(element.bytes, attributes);
            break;
        }
    }
    e.reading = OrSpace(reading);
    const char* pos = HConvGetHinshiString(lc, rc, sc);
    e.posName = OrSpace(pos ? pos : "");
    e.mode = record ? attributes.mode : 0;
    e.modeText = e.mode == kModeReplace ? "置換" : e.mode == kModeContrast ? "対比" : kSpace;
    e.replacementWord = OrSpace(record ? attributes.word : "");
    e.replacementReading =
        OrSpace(record && !attributes.word.empty() ? attributes.reading : std::string());
    gWordList.push_back(std::move(e));
    return 0;
}

bool NeedsQuotes(const std::string& field) {
    return field.find_first_of(",\"") != std::string::npos;
}

void AppendField(std::string& line, const std::string& field) {
    if (!NeedsQuotes(field)) {
        line += field;
    } else {
        line += '"';
        for (char ch : field) {
            if (ch == '"') line += '"';
            line += ch;
        }
        line += '"';
    }
    line += ',';
}

// The engine's dictionaries as the session runs them, or, without a
// session, nothing to restore.
HtmConvContext* CurrentContext() {
    CHtmConvApp& app = CHtmConvApp::Instance();
    if (!app.SessionFlag()) return nullptr;
    HtmConvHandle* block = app.CurrentSession();
    return block ? static_cast<HtmConvContext*>(block->context) : nullptr;
}

// One line of an import; false stops the import.
bool ImportLine(const std::string& line) {
    // Fields in order: operation, surface, reading, part of speech, mode digit, replacement word,
    // replacement reading. Further fields are ignored.
    const std::vector<std::string> f = SplitWordListLine(line);
    if (f.empty()) return true;  // an empty line holds nothing
    if (!f[0].empty() && f[0][0] == '#') return true;
    if (f.size() < 7) return false;
    const std::string& op = f[0];
    const std::string& surface = f[1];
    // For the two readings a leading space is enough to mean empty; the replacement word must be
    // exactly one space, so it may itself begin with one.
    const std::string reading = f[2].empty() || f[2][0] == ' ' ? std::string() : f[2];
    const std::string& posName = f[3];
    const char modeDigit = f[4].empty() ? '\0' : f[4][0];
    std::string word = f[5] == kSpace ? std::string() : f[5];
    std::string replacementReading = f[6].empty() || f[6][0] == ' ' ? std::string() : f[6];
    // Readings keep to what the dialog lets in, and the entry's reading to
    // what the engine can store, so that no word is deleted for a line
    // whose add must fail.
    if (CheckReading(reading) != TextFault::kNone || !IsStorableEntryReading(reading)) return false;
    // An overlong replacement text is emptied and the line still imported, while a replacement
    // reading of allowed length that CheckReading refuses stops the import.
    if (word.size() > kMaxReplacementWord) word.clear();
    if (replacementReading.size() > kMaxReplacementReading) replacementReading.clear();
    if (CheckReading(replacementReading) != TextFault::kNone) return false;

    UserWordRecord record;
    // The first character decides: '0', which the list writes for a word without a record, builds
    // none, '3' gives mode 3, and '7' or an empty field gives kModeUnknown.
    if (modeDigit != '0') {
        const uint8_t mode =
            modeDigit >= '1' && modeDigit <= '4' ? uint8_t(modeDigit - '0') : kModeUnknown;
        record = UserWordRecord(mode, word, replacementReading);
    }
    const uint8_t* data = record.length ? record.bytes : nullptr;
    // The delete comes first whatever the operation, so that an add takes the place of the entry.
    // Its failure stops the import for 'D' alone; ' ' and 'A' go on to the add, and another letter
    // ends with the delete.
    const int deleted = HConvDicProc(HCONV_DIC_DELETE, surface.c_str(), reading.c_str(),
                                     posName.c_str(), 0, 0, 0, data, record.length);
    const char kind = op.empty() ? ' ' : op[0];
    if (!deleted && kind == 'D') return false;
    if (kind == ' ' || kind == 'A') {
        return HConvDicProc(HCONV_DIC_ADD, surface.c_str(), reading.c_str(), posName.c_str(), 0, 0,
                            0, data, record.length) == 1;
    }
    return true;
}

// Takes the library's lock and marks the engine as the dictionary work's
// while it holds it.
class DictionaryWork {
  public:
    DictionaryWork() { CHtmConvApp::Instance().SetDictionaryWork(true); }
    // The callers declare this object after their lock guard, so the flag is cleared before the
    // lock is released and a thread waiting there does not find it set.
    ~DictionaryWork() { CHtmConvApp::Instance().SetDictionaryWork(false); }
    DictionaryWork(const DictionaryWork&) = delete;
    DictionaryWork& operator=(const DictionaryWork&) = delete;
};

UserDicDialogHost* Host() {
    std::lock_guard<std::mutex> guard(gHostMutex);
    return gHost ? gHost : &WindowUserDicDialogHost();
}

}  // namespace

UserWordRecord::UserWordRecord(uint8_t mode, const std::string& word, const std::string& reading) {
    WordAttributes a;  // kind 2, level rule 1, level 4, categories 255, conditions 0
    a.mode = mode;
    a.word = word.size() <= kMaxReplacementWord ? word : std::string();
    a.reading = reading.size() <= kMaxReplacementReading ? reading : std::string();
    uint8_t head[256], headLength = 0;
    if (!BuildWordAttributeRecord(a, head, headLength)) {
        a.reading.clear();  // a reading the record cannot hold is left out
        BuildWordAttributeRecord(a, head, headLength);
    }
    length = int(StoredElement(head, bytes));
}

bool IsUserDictionaryIndex(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return true;
    char header[kHeaderProbe];
    const size_t n = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (n < kHeaderProbe) return false;
    return std::memcmp(header + kTagOffset, kUserDictionaryTag, sizeof kUserDictionaryTag - 1) == 0;
}

bool EnsureUserDictionary(const std::string& path) {
    if (platform::PathExists(path)) return true;
    return HConvCreateDict(path.c_str()) == 1;
}

bool FillWordList(const std::string& path, std::vector<WordListEntry>& rows) {
    std::lock_guard<std::mutex> guard(gWordListMutex);
    gWordList.clear();
    const bool ok = HConvDumpDict(path.c_str(), DumpWordCallback) == 1;
    rows = gWordList;
    return ok;
}

std::string WordListLine(const WordListEntry& e) {
    // The operation column is a space, which ImportLine takes as an add, so an exported list can
    // be imported as it is. A word without a record reads " ,a,b,c,0, , ,".
    std::string line = " ,";
    AppendField(line, e.surface);
    AppendField(line, e.reading);
    AppendField(line, e.posName);
    AppendField(line, std::to_string(unsigned(e.mode)));
    AppendField(line, e.replacementWord);
    AppendField(line, e.replacementReading);
    return line;
}

// Works byte by byte on CP932 text: trail bytes start at 0x40, so a comma (0x2C) or a quote (0x22)
// is never the second half of a character.
std::vector<std::string> SplitWordListLine(std::string_view line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ',') {  // a run of commas is one separator
            ++i;
            continue;
        }
        std::string field;
        if (line[i] == '"') {
            // A quoted field runs to its closing quote; "" is a quote.
            ++i;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        }
        while (i < line.size() && line[i] != ',') field += line[i++];
        fields.push_back(std::move(field));
    }
    return fields;
}

const char* RunningSystemList(const HtmConvContext& c) {
    return c.listFlags & kListCheckDictionary ? c.systemList : c.listA;
}

bool RestoreSessionDictionaries() {
    HtmConvContext* c = CurrentContext();
    if (!c || !c->engineStarted) return true;
    // Stops what the dictionary work left running, such as the dictionaries DicWordAdd started,
    // before the session's lists go back in.
    HConvStopDic();
    return HConvReStartDic(RunningSystemList(*c), c->userList, 1) == 1;
}

int DicToFile(const char* dictionary, const char* textFile) {
    if (!dictionary || !textFile) return 0;
    std::lock_guard<std::recursive_mutex> lock(CHtmConvApp::Instance().Lock());
    // The lock is recursive, so a call from an open dictionary dialog's own loop gets past it on
    // the same thread; the flag stops it here.
    if (CHtmConvApp::Instance().DictionaryWork()) return 0;
    const std::string folder = LibraryFolder();
    if (HConvInit(folder.c_str()) != 1) return 0;
    HConvStopDic();
    std::vector<WordListEntry> rows;
    FillWordList(dictionary, rows);  // a failed dump still writes what came
    RestoreSessionDictionaries();
    HConvTerm();
    std::string text = std::string(kListHeader) + "\r\n";
    for (const WordListEntry& e : rows) text += WordListLine(e) + "\r\n";
    std::error_code ec;
    return platform::ReplaceFile(textFile, text, ec) ? 1 : 0;
}

int DicFromFile(const char* textFile, const char* dictionary) {
    if (!textFile || !dictionary) return 0;
    std::error_code ec;
    // Read before the engine is touched, so a file that cannot be read leaves the running
    // dictionaries alone.
    const std::optional<std::string> text = platform::ReadWholeFile(textFile, ec);
    if (!text) return 0;
    std::lock_guard<std::recursive_mutex> lock(CHtmConvApp::Instance().Lock());
    if (CHtmConvApp::Instance().DictionaryWork()) return 0;
    const std::string folder = LibraryFolder();
    if (HConvInitDictSp(folder.c_str(), nullptr, dictionary) != 1) return 0;
    HConvStopDic();
    // The import runs on the user dictionary with the system dictionary
    // beside it: the analyser opens no session without a system dictionary.
    bool ok = EnsureUserDictionary(dictionary) && HConvReStartDic(nullptr, dictionary, 1) == 1;
    // A last line without a line end is taken up to the end of the text. The first line that fails
    // ends the loop; words imported before it stay, as nothing is rolled back.
    for (size_t at = 0; ok && at < text->size();) {
        size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ok = ImportLine(line);
        at = end + 1;
    }
    RestoreSessionDictionaries();
    HConvTerm();
    return ok ? 1 : 0;
}

HtmConvContext* SessionOutsideDictionaryWork(HtmConvHandle* block) {
    HtmConvContext* c = SessionOf(block);
    if (c && CHtmConvApp::Instance().DictionaryWork()) {
        c->lastError = HTMCONV_E_DICT_WORK;
        return nullptr;
    }
    return c;
}

void SetUserDicDialogHost(UserDicDialogHost* host) {
    std::lock_guard<std::mutex> guard(gHostMutex);
    gHost = host;
}

int DicManage(HtmConvHandle* block, const char* dictionary, int mode) {
    std::lock_guard<std::recursive_mutex> lock(CHtmConvApp::Instance().Lock());
    HtmConvContext* c = SessionOutsideDictionaryWork(block);
    if (!c) return 0;
    // Checked while the session's dictionaries still run, so a refused file needs no restore. A
    // path that cannot be opened passes, since the list makes a missing dictionary.
    if (!dictionary || !IsUserDictionaryIndex(dictionary)) {
        c->lastError = HTMCONV_E_DIALOG;
        return 0;
    }
    UserDicDialogHost* host = Host();
    bool shown = false;
    {
        // The restore below lies inside this scope, so the flag drops only after the session's
        // dictionaries have been started again.
        DictionaryWork work;
        HConvStopDic();
        shown = host->RunList(dictionary, mode);
        if (!RestoreSessionDictionaries()) c->lastError = int(HConvGetError());
    }
    if (!shown) {
        c->lastError = HTMCONV_E_OTHER;
        return 0;
    }
    return 1;
}

int DicWordAdd(HtmConvHandle* block, const char* dictionary, const char* word, bool simple) {
    std::lock_guard<std::recursive_mutex> lock(CHtmConvApp::Instance().Lock());
    HtmConvContext* c = SessionOutsideDictionaryWork(block);
    if (!c) return 0;
    UserDicDialogHost* host = Host();
    if (!dictionary) {
        c->lastError = HTMCONV_E_OTHER;
        return 0;
    }
    DictionaryWork work;
    HConvStopDic();
    // Unlike DicManage, the engine must run on this dictionary while the dialog is open, because
    // the dialog registers words in the running user dictionary.
    if (!EnsureUserDictionary(dictionary) || HConvReStartDic(nullptr, dictionary, 1) != 1) {
        // Fetched before the restore, whose own engine calls could replace the error.
        c->lastError = int(HConvGetError());
        RestoreSessionDictionaries();
        return 0;
    }
    WordDialogValues setup;
    if (word) setup.surface = word;
    // The host's result is not used: the call returns 1 whether or not a word was registered.
    host->RunWord(dictionary, simple, setup);
    if (!RestoreSessionDictionaries()) c->lastError = int(HConvGetError());
    return 1;
}

}  // namespace kelva::htmconv
