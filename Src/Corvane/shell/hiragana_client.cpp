/*
 * Runs texts, page titles, whole pages and page files through the HTML ruby conversion library and
 * hands the result back in the caller's own encoding. InitHiraganaConverter makes one converter
 * object, kept in gConverter, and the free functions borrow it, turn option names into the
 * library's codes and choose what to do when it cannot convert. Short texts are escaped, wrapped
 * in a small page, converted, cut out of the result and, on request, stripped back to plain text.
 * UTF-8 pages and titles go through CCharacterShelter on the way in and out, with the same shelter
 * object for both steps. The library session belongs to the converter and is ended by Term, which
 * the destructor and a new Init also call.
 */
#include "shell/hiragana_client.h"

#include <cstdio>
#include <map>
#include <memory>

#include "foundation/file_helpers.h"
#include "foundation/logs.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/utf8.h"
#include "shell/corvane_app.h"
#include "ui/wnd.h"

namespace kelva::shell {

namespace {

// One row of a lookup table, shared by the option names, the HTML entities and the library's error
// messages. The names are literals, so rows can be copied freely.
struct NamedCode {
    const char* name;
    int code;
};

const NamedCode kLevels[] = {
    {"全てひらがな", 0}, {"小学１年", 1}, {"小学２年", 2}, {"小学３年", 3}, {"小学４年", 4},
    {"小学５年", 5},     {"小学６年", 6}, {"中学生", 7},   {"高校生", 8},
};

// Two names share code 4: the library gets the same form for both, and the roman one differs only
// by the flag that IsRomanForm gives to ConvertMemory and ConvertFiles. A lookup from code to name
// would therefore be ambiguous.
const NamedCode kForms[] = {
    {"ひらがなのみ", 1}, {"分かち書き", 2}, {"直後の括弧", 3},
    {"ふりがな", 4},     {"ツールチップ", 5}, {"ローマ字ルビ", 4},
};

constexpr const char kRomanForm[] = "ローマ字ルビ";
constexpr const char kConvert[] = "する";
constexpr const char kDoNotConvert[] = "しない";
constexpr const char kIdeographicSpace[] = "　";
// ConvertHtml finds its result between the "<BODY>" and "</BODY>" of this wrapper, so the tags
// have to stay plain, without attributes.
constexpr const char kPageHead[] = "<HTML>\r\n<HEAD>\r\n</HEAD>\r\n<BODY>\r\n";
constexpr const char kPageTail[] = "</BODY>\r\n</HTML>\r\n";

// The user-defined area of code page 932 (0xF040-0xF9FC), which maps in
// order onto U+E000-U+E757: 10 lead bytes of 188 characters.
constexpr char32_t kShelterFirst = 0xE000;
constexpr size_t kShelterCount = 1880;

// The two CP932 bytes of a slot; index must be below kShelterCount. Trail bytes run 0x40-0x7E and
// 0x80-0xFC, skipping 0x7F: slot 62 is F0 7E, slot 63 is F0 80, slot 187 is F0 FC, slot 188 starts
// the next lead byte with F1 40, and the last, 1879, is F9 FC.
std::string ShelterBytes(size_t index) {
    const size_t column = index % 188;
    std::string bytes(2, '\0');
    bytes[0] = static_cast<char>(0xF0 + index / 188);
    bytes[1] = static_cast<char>(column < 63 ? 0x40 + column : 0x80 + (column - 63));
    return bytes;
}

bool IsShelterCode(char32_t code) {
    return code >= kShelterFirst && code < kShelterFirst + kShelterCount;
}

// Made at start-up and ended at shut-down; never ended by the exit's
// static destructors, when the library may already be gone.
CHiraganaConverter* gConverter = nullptr;
// Read by ConvertUiText alone: pages, titles and direct calls to HiraganaConvertText convert
// whether or not it is set.
int gUiHiragana = 0;

// Names are compared byte for byte and the first match wins. Option texts that differ in any byte,
// such as a half-width digit, fall through to the caller's default.
int FindCode(const NamedCode* table, size_t count, std::string_view name, int unknown) {
    for (size_t i = 0; i < count; ++i)
        if (name == table[i].name) return table[i].code;
    return unknown;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as it would be found at every position.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Works on bytes, which suits CP932 here because the tags looked for start with "<", a value no
// second byte can have. A start position past the last possible match gives npos.
size_t FindNoCase(const std::string& text, std::string_view what, size_t from = 0) {
    for (size_t at = from; at + what.size() <= text.size(); ++at)
        if (platform::EqualsNoCase(std::string_view(text).substr(at, what.size()), what))
            return at;
    return std::string::npos;
}

// "<", ">" and "&" of a plain text written as HTML (none of them is ever
// the second byte of a double-byte character).
std::string EscapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// The inverse of EscapeText, done in one pass so that nothing is decoded twice: "&amp;lt;" gives
// "&" and then copies "lt;", ending as "&lt;" and not as "<". Other entities and a lone "&" are
// copied as they are.
std::string UnescapeText(const std::string& text) {
    static const NamedCode kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool done = false;
        if (text[i] == '&') {
            for (const NamedCode& e : kEntities) {
                if (text.compare(i, std::char_traits<char>::length(e.name), e.name) == 0) {
                    out += static_cast<char>(e.code);
                    i += std::char_traits<char>::length(e.name);
                    done = true;
                    break;
                }
            }
        }
        if (!done) out += text[i++];
    }
    return out;
}

// True when a half-width katakana (a single byte with the high bit) comes
// before the first double-byte character.
bool StartsWithHalfWidthKana(const std::string& text) {
    for (size_t i = 0; i < text.size(); i = platform::NextChar(text, i)) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (platform::IsLeadByte(c)) return false;
        // Plain ASCII in front does not decide anything and is stepped over, so "ABC" followed by
        // half-width katakana still gives true.
        if (c & 0x80) return true;
    }
    return false;
}

// A reference to the live options, looked up on each call, so a changed level or form applies from
// the next conversion on.
const foundation::CCvOptionHiraganaData& AppHiragana() {
    return GetCorvaneApp().GetOptions().m_hiragana;
}

}  // namespace

int GetHiraganaLevelCode(std::string_view name) {
    return FindCode(kLevels, std::size(kLevels), name, 0);
}

int GetHiraganaFormCode(std::string_view name) {
    return FindCode(kForms, std::size(kForms), name, 1);
}

bool IsRomanForm(std::string_view name) {
    return name == kRomanForm;
}

std::string StripHtmlTags(std::string_view html) {
    std::string text(html);
    // Line breaks have to be turned into CR LF first, since the loop below would drop "<BR>" like
    // any other tag. The search resumes 2 bytes on, the length of the CR LF just written.
    for (size_t at = FindNoCase(text, "<BR>"); at != std::string::npos;
         at = FindNoCase(text, "<BR>", at + 2))
        text.replace(at, 4, "\r\n");
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            out += text[i];
            continue;
        }
        // Example: "a<B>b<c" gives "ab". The closed tag is skipped up to its ">", and the "<" that
        // is never closed ends the output.
        size_t close = text.find('>', i);
        if (close == std::string::npos) break;
        i = close;
    }
    return out;
}

// Cuts the text at the page's own user-defined characters and converts the stretches between them,
// where the fallback shelters what the code page lacks. For "a", U+E005, "b" the result is "a", F0
// 40, "b": the slot follows the order of first appearance, not the character's own code. Each call
// forgets the slots of the one before; when it returns false, cp932 may hold only part of the
// text.
bool CCharacterShelter::Protect(std::string_view utf8, std::string& cp932) {
    m_kept.clear();
    std::map<std::string, size_t, std::less<>> slots;
    // Remembers that a slot was refused, so the call fails at the end whatever the conversion made
    // of the refused piece.
    bool full = false;
    auto shelter = [&](std::string_view bytes) -> std::optional<std::string> {
        // A character met again reuses its slot, so the limit counts different characters and not
        // occurrences.
        auto found = slots.find(bytes);
        if (found != slots.end()) return ShelterBytes(found->second);
        if (m_kept.size() >= kShelterCount) {
            full = true;
            return std::nullopt;
        }
        // The index is taken before the push, which keeps slot n and m_kept[n] in step; Restore
        // relies on that.
        slots.emplace(std::string(bytes), m_kept.size());
        m_kept.emplace_back(bytes);
        return ShelterBytes(m_kept.size() - 1);
    };
    cp932.clear();
    cp932.reserve(utf8.size());
    // The page's own user-defined characters are sheltered too: the text
    // around them converts as it is.
    size_t segment = 0;
    // Runs one step past the last byte so that the final stretch is converted by the same code. An
    // empty text makes that single step.
    for (size_t i = 0; i <= utf8.size(); ++i) {
        platform::Utf8Char ch;
        if (i < utf8.size()) {
            // U+E000-U+EFFF all start with the byte 0xEE in UTF-8, so other bytes can be skipped
            // without decoding. Characters of that block beyond the user-defined area stay in the
            // stretch and are handled by the fallback if the code page lacks them.
            if (static_cast<unsigned char>(utf8[i]) != 0xEE) continue;
            ch = platform::DecodeUtf8Char(utf8, i);
            if (!ch.length || !IsShelterCode(ch.code)) continue;
        }
        auto part = platform::FromUtf8WithFallback(
            utf8.substr(segment, i - segment),
            [&](const platform::Unconvertible& piece) { return shelter(piece.bytes); });
        if (!part) return false;
        cp932 += *part;
        if (i == utf8.size()) break;
        auto own = shelter(utf8.substr(i, ch.length));
        if (!own) return false;
        cp932 += *own;
        // Stops on the character's last byte because the loop adds one more. A 3-byte character at
        // 10 leaves i at 12, and the next stretch starts at 13.
        i += ch.length - 1;
        segment = i + 1;
    }
    return !full;
}

// Looks each user-defined character up by its code, so the converter may have moved, repeated or
// dropped some of them: F0 40 decodes to U+E000 and gives m_kept[0]. It has to be called on the
// object that ran Protect for this text. When it returns false, utf8 is untouched.
bool CCharacterShelter::Restore(std::string_view cp932, std::string& utf8) const {
    auto text = platform::TryToUtf8(cp932);
    if (!text) return false;
    if (m_kept.empty()) {
        utf8 = std::move(*text);
        return true;
    }
    utf8.clear();
    utf8.reserve(text->size());
    for (size_t i = 0; i < text->size();) {
        if (static_cast<unsigned char>((*text)[i]) == 0xEE) {
            platform::Utf8Char ch = platform::DecodeUtf8Char(*text, i);
            // Codes beyond the slots handed out are copied unchanged instead of reading past the
            // end of m_kept.
            if (ch.length && IsShelterCode(ch.code) && ch.code - kShelterFirst < m_kept.size()) {
                utf8 += m_kept[ch.code - kShelterFirst];
                i += ch.length;
                continue;
            }
        }
        utf8 += (*text)[i++];
    }
    return true;
}

CHiraganaConverter::~CHiraganaConverter() {
    Term();
}

int CHiraganaConverter::Init(const std::string& systemDictionary,
                             const std::string& dictionaryList, const std::string& tempFolder) {
    // Ends a running session before the members it was started with are overwritten.
    Term();
    m_block = HtmConvHandle{};
    m_systemDictionary = systemDictionary;
    m_dictionaryList = dictionaryList;
    m_tempFolder = tempFolder;
    foundation::CreateFolderPath(m_tempFolder);
    m_spec = HtmDictSpec{};
    // m_spec holds bare pointers into the member strings, which is why the arguments are copied
    // into members first. Those strings must not change while a session is running.
    m_spec.systemList = m_systemDictionary.c_str();
    m_spec.userList = m_dictionaryList.c_str();
    if (HtmConvInitDictSp(&m_block, m_tempFolder.c_str(), m_tempFolder.c_str(), &m_spec) == 1) {
        foundation::TraceLog("ひらがな変換の初期化が正常に終了しました。\n");
        m_initialised = 1;
        return 1;
    }
    std::string text;
    // The error is read out of m_block, so this has to come before Term clears the block.
    GetErrorText(text);
    foundation::TraceLog("%s\n", text.c_str());
    Term();
    return 0;
}

// May be called in any state: the library is told to end only when Init had succeeded, and a
// second call merely clears the blocks again.
void CHiraganaConverter::Term() {
    if (m_initialised) HtmConvTerm(&m_block);
    m_initialised = 0;
    m_block = HtmConvHandle{};
    m_spec = HtmDictSpec{};
}

std::string CHiraganaConverter::ErrorText(int code) {
    static const NamedCode kMessages[] = {
        {"正常", 0},
        {"メモリが足りません。", 2},
        {"関数呼び出し順に誤りがあります。", 3},
        {"入出力で異常が発生しました。", 5},
        {"レジストリに異常があります。", 6},
        {"ＤＬＬのロードに失敗しました。", 7},
        {"辞書が見つかりません。", 11},
        {"辞書種別に誤りがあります。", 14},
        {"フィルタ辞書エラーが発生しました。", 15},
        {"UNICODE(対象外データ)です。", 31},
        {"形態素解析に失敗しました。", 51},
        {"無効なファイル形式です。", 61},
        {"変換は無効です。", 62},
        {"有害度チェックＮＧです。", 71},
        {"文書が見つかりません。", 103},
        {"ディレクトリが見つかりません。", 104},
        {"ファイルが使用中です。", 105},
        {"既に変換済みです", 200},
        {"その他のエラーが発生しました。", 255},
    };
    const char* message = "不明なエラーが発生しました。";
    for (const NamedCode& m : kMessages)
        if (m.code == code) message = m.name;
    return std::string("ひらがな変換") + kIdeographicSpace + message + "(" + std::to_string(code) +
           ")";
}

int CHiraganaConverter::GetErrorText(std::string& text) {
    const int code = HtmConvGetError(&m_block);
    text = ErrorText(code);
    return code;
}

HtmRomeOptions CHiraganaConverter::GetRomeOptions() {
    return HtmRomeOptions{1, 2, 2, 1, 0};
}

// The common step for labels and pages held in memory. The input is passed by pointer and length
// without a copy, so cp932 must stay alive and unchanged during the call. On failure out is left
// as it was.
bool CHiraganaConverter::ConvertBytes(const std::string& cp932, int level, int form, bool roman,
                                      std::string& out) {
    if (!m_initialised) return false;
    HtmMemInput input{};
    input.text = cp932.data();
    input.length = static_cast<unsigned>(cp932.size());
    input.grade = static_cast<unsigned char>(level);
    input.form = static_cast<unsigned char>(form);
    input.encoding = 3;
    input.validity = 0;
    const HtmRomeOptions rome = GetRomeOptions();
    HtmMemOutput output{};
    if (HtmConvMemory(&m_block, &input, nullptr, roman ? &rome : nullptr, &output) != 1) {
        foundation::TraceLog("HtmConvMemory Error:%d\n", HtmConvGetError(&m_block));
        return false;
    }
    // A success without a buffer counts as an empty result, and its length is then ignored.
    out.assign(output.buffer ? output.buffer : "", output.buffer ? output.length : 0);
    return true;
}

bool CHiraganaConverter::ConvertHtml(int level, int form, const std::string& text,
                                     std::vector<std::string>& lines) {
    lines.clear();
    // A text that starts in half-width katakana would be taken for another
    // encoding: a full-width space in front keeps it Shift-JIS.
    const bool spaced = StartsWithHalfWidthKana(text);
    std::string body = spaced ? kIdeographicSpace + text : text;
    // Line breaks travel as "<BR>" because every bare CR and LF is removed from the result further
    // down, including those of the page wrapper.
    ReplaceAll(body, "\r\n", "<BR>");
    // Labels are many and small: they are converted in memory, as the
    // body of a page of their own.
    std::string converted;
    if (!ConvertBytes(kPageHead + body + kPageTail, level, form, false, converted)) return false;
    std::string joined;
    size_t open = FindNoCase(converted, "<BODY>");
    if (open != std::string::npos) {
        // Steps over the 6 characters of "<BODY>". Without a closing tag the rest of the page is
        // taken; without an opening one joined stays empty and the call succeeds with no lines.
        open += 6;
        size_t close = FindNoCase(converted, "</BODY>", open);
        joined = converted.substr(open, close == std::string::npos ? close : close - open);
    }
    std::string flat;
    flat.reserve(joined.size());
    for (char c : joined)
        if (c != '\r' && c != '\n') flat += c;
    size_t start = 0;
    // Each line keeps its "<BR>": "a<BR>b" gives "a<BR>" and "b", while "a<BR>" gives one line and
    // no empty one after it.
    for (size_t br = FindNoCase(flat, "<BR>"); br != std::string::npos;
         br = FindNoCase(flat, "<BR>", start)) {
        lines.push_back(flat.substr(start, br + 4 - start));
        start = br + 4;
    }
    if (start < flat.size()) lines.push_back(flat.substr(start));
    // Takes back the 2-byte space added above, if the converter left it in front. A space of the
    // text's own is not at risk: it begins with a lead byte, so spaced is false for such a text.
    if (spaced && !lines.empty() && lines[0].compare(0, 2, kIdeographicSpace) == 0)
        lines[0].erase(0, 2);
    return true;
}

// The lines still carry their "<BR>", so joining them loses no break. On failure out is not
// touched, and HiraganaConvertText fills it itself.
bool CHiraganaConverter::ConvertText(int level, int form, const std::string& text,
                                     std::string& out) {
    std::vector<std::string> lines;
    if (!ConvertHtml(level, form, text, lines)) return false;
    out.clear();
    for (const std::string& line : lines) out += line;
    return true;
}

bool CHiraganaConverter::ConvertMemory(const std::string& utf8, int level, int form,
                                       std::string& out, bool roman) {
    // Set first so that every early return below already leaves the input in out; it is replaced
    // only once the whole round trip has worked.
    out = utf8;
    if (!m_initialised) return false;
    CCharacterShelter shelter;
    std::string cp932;
    if (!shelter.Protect(utf8, cp932)) {
        foundation::TraceLog("HtmConvMemory: too many characters without a code-page form\n");
        return false;
    }
    std::string converted, back;
    if (!ConvertBytes(cp932, level, form, roman, converted)) return false;
    if (!shelter.Restore(converted, back)) {
        foundation::TraceLog("HtmConvMemory: the converted page is not Shift-JIS\n");
        return false;
    }
    out = std::move(back);
    return true;
}

// Results are appended to both lists, which are not cleared here, and entries with the same index
// belong together.
bool CHiraganaConverter::ConvertFiles(const std::string* targetFolder, int level, int form,
                                      const std::string& source,
                                      std::vector<std::string>& resultPaths,
                                      std::vector<std::string>& sourceNames, bool roman) {
    if (!m_initialised) return false;
    HtmConvOptions options{};
    options.source = source.c_str();
    options.grade = static_cast<unsigned char>(level);
    options.form = static_cast<unsigned char>(form);
    options.force = 1;
    options.encoding = 0;
    options.inputKind = HTMCONV_INPUT_FILE;
    const HtmRomeOptions rome = GetRomeOptions();
    HtmConvResult result{};
    if (HtmConvFileEx(&m_block, &options, nullptr, roman ? &rome : nullptr, &result) != 1) {
        std::string text;
        const int code = GetErrorText(text);
        foundation::TraceLog("ひらがな変換のエラー [%s] , 0x%x=%d\n", text.c_str(), code, code);
        return false;
    }
    foundation::TraceLog("変換結果文書数=%d\n", static_cast<int>(result.documentCount));
    for (unsigned i = 0; i < result.documentCount; ++i) {
        const HtmDocResult* doc = result.documents[i];
        // Null entries are skipped, so fewer results may be added than the count just logged.
        if (!doc) continue;
        const char* name = doc->resultFile ? doc->resultFile : "";
        foundation::TraceLog(
            "%d : 変換元文書名=%s -> 変換結果文書名=%s 部分識別子=%s 文書レベル=%d 学年=%d "
            "出力形式=%d 符号化方式=%d\n",
            static_cast<int>(i), doc->source ? doc->source : "", name,
            doc->partId ? doc->partId : "", doc->level, doc->grade, doc->form, doc->encoding);
        // The library's result name is taken as relative to the temporary folder given to Init.
        std::string path = m_tempFolder + name;
        if (targetFolder && *name) {
            std::string target = *targetFolder;
            if (!target.empty() && target.back() != '/') target += '/';
            target += name;
            // A rename can fail, for example across file systems. The result then stays in the
            // temporary folder and path keeps pointing there, so the caller still gets the place
            // where the file is.
            if (std::rename(platform::NativePath(path).c_str(),
                            platform::NativePath(target).c_str()) == 0)
                path = target;
        }
        resultPaths.push_back(path);
        sourceNames.push_back(doc->source ? doc->source : "");
    }
    return true;
}

// Both folders must end in "/", because names are appended directly: "prog/" gives
// "prog/QELPmsch.idx". The dictionary list is one string with its two paths separated by a tab.
int InitHiraganaConverter(const std::string& programFolder, const std::string& userFolder) {
    TermHiraganaConverter();
    const std::string& userBase = userFolder.empty() ? programFolder : userFolder;
    const std::string system = programFolder + "QELPmsch.idx";
    const std::string list =
        programFolder + "CvSysQelDic.idx" + "\t" + userBase + "QelFile/" + "CvUserQelDic.idx";
    auto converter = std::make_unique<CHiraganaConverter>();
    // Temporary pages and results stay in the user's own folder.
    const int ok = converter->Init(system, list, userBase + "Temp/");
    // Kept even when Init failed, so a non-null gConverter does not mean a running session;
    // IsInitialised tells, and the converting methods check it themselves.
    gConverter = converter.release();
    return ok;
}

// Deleting ends the session through the destructor. Pointers obtained from GetHiraganaConverter
// are invalid after this, and so after a new InitHiraganaConverter too.
void TermHiraganaConverter() {
    delete gConverter;
    gConverter = nullptr;
}

CHiraganaConverter* GetHiraganaConverter() {
    return gConverter;
}

void EnableUiHiragana(int on) {
    gUiHiragana = on;
}

int HiraganaConvertText(const std::string& text, std::string& out, const std::string& mode,
                        const std::string& level, const std::string& form, bool strip) {
    CHiraganaConverter* converter = gConverter;
    if (!converter || !converter->IsInitialised()) {
        out = text;
        return 1;
    }
    // Only this exact text turns conversion off; any other mode, even an empty one, converts.
    if (mode == kDoNotConvert) {
        if (strip) {
            out = text;
        } else {
            // Without strip the caller expects HTML, so the unconverted text is brought into the
            // same shape as a converted one.
            out = EscapeText(text);
            ReplaceAll(out, "\r\n", "<BR>");
        }
        return 1;
    }
    std::string converted;
    // Escaping keeps the text's own "<" from being read as a tag by the converter and by
    // StripHtmlTags.
    if (!converter->ConvertText(GetHiraganaLevelCode(level), GetHiraganaFormCode(form),
                                EscapeText(text), converted)) {
        out = text;
        return 0;
    }
    // Tags must go before the entities are decoded. "a<b" travels as "a&lt;b" and comes back
    // whole; decoded first, its "<" would look like an unclosed tag and "b" would be lost.
    out = strip ? UnescapeText(StripHtmlTags(converted)) : converted;
    return 1;
}

int HiraganaConvertTextEx(const std::string& text, std::string& out, const std::string& mode,
                          const std::string& level, const std::string& form, bool strip) {
    return HiraganaConvertText(text, out, mode, level, form, strip);
}

// Always asks for plain text, so with the hiragana flag clear the result equals the input.
void ConvertUiText(const std::string& text, std::string& out, int formSelector, int hiragana) {
    if (!gUiHiragana) {
        out = text;
        return;
    }
    const foundation::CCvOptionHiraganaData& options = AppHiragana();
    HiraganaConvertText(text, out, hiragana ? kConvert : kDoNotConvert, options.m_level,
                        formSelector == 1 ? options.m_form : std::string("分かち書き"), true);
}

// The text is set even when nothing was converted, so a given text reaches the window with the
// switch off as well. With a null text the caption as it stands is the input, including the result
// of an earlier call.
void ConvertWindowText(HWND window, const char* text, int formSelector, int hiragana) {
    ui::CWnd* wnd = ui::CWnd::FromHandle(window);
    if (!wnd) return;
    std::string converted;
    ConvertUiText(text ? std::string(text) : wnd->GetWindowText(), converted, formSelector,
                  hiragana);
    wnd->SetWindowText(converted);
}

// Takes the level from the options but ignores their form: the form is fixed here.
int HiraganaConvertTitleText(const std::string& text, std::string& out, bool strip, int hiragana) {
    return HiraganaConvertText(text, out, hiragana ? kConvert : kDoNotConvert,
                               AppHiragana().m_level, "ひらがなのみ", strip);
}

bool HiraganaConvertBstr(const std::string& html, std::string& out, int hiragana) {
    CHiraganaConverter* converter = gConverter;
    if (!hiragana || !converter) {
        out = html;
        return false;
    }
    const foundation::CCvOptionHiraganaData& options = AppHiragana();
    // No check of the session is needed here: ConvertMemory copies the input to out before it
    // tests for one.
    return converter->ConvertMemory(html, GetHiraganaLevelCode(options.m_level),
                                    GetHiraganaFormCode(options.m_form), out,
                                    IsRomanForm(options.m_form));
}

void HiraganaConvertTitle(const std::string& title, std::string& out, int hiragana) {
    out = title;
    CCharacterShelter shelter;
    std::string cp932, converted;
    if (!shelter.Protect(title, cp932)) return;
    // The return value can be ignored: after a failure converted holds the sheltered title as
    // given, and Restore turns that back into the original.
    HiraganaConvertTitleText(cp932, converted, true, hiragana);
    std::string back;
    if (shelter.Restore(converted, back)) out = std::move(back);
}

int HiraganaConvertFiles(const std::string& source, const std::string* targetFolder,
                         std::string& outPath, const std::string& mode, const std::string& level,
                         const std::string& form, std::vector<std::string>* resultPaths,
                         std::vector<std::string>* sourceNames) {
    CHiraganaConverter* converter = gConverter;
    if (!converter || mode == kDoNotConvert) {
        // On this path the two optional lists are left as the caller passed them; they are
        // replaced only after a conversion was tried.
        outPath = source;
        return 1;
    }
    std::vector<std::string> paths, names;
    const bool ok = converter->ConvertFiles(targetFolder, GetHiraganaLevelCode(level),
                                            GetHiraganaFormCode(form), source, paths, names,
                                            IsRomanForm(form));
    // Set after the conversion and then overwritten by each result in turn, so the last one stays,
    // and the source remains when there was none.
    outPath = source;
    if (ok)
        for (const std::string& path : paths)
            if (!path.empty()) outPath = path;
    if (resultPaths) *resultPaths = std::move(paths);
    if (sourceNames) *sourceNames = std::move(names);
    return ok ? 1 : 0;
}

}  // namespace kelva::shell
