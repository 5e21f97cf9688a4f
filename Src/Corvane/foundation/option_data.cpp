/*
 * Moves the user's options between the six groups in memory and the profile file. One template
 * lists every stored field with its section, key, default and range; Load runs it with a reader
 * and Save with a writer, so both keep to the same list. Each holds the named mutex for its whole
 * run. Load then repairs what the ranges cannot express and rebuilds the menu flags, which are not
 * stored.
 */
#include "foundation/option_data.h"

#include <cstdint>

#include "foundation/app_folders.h"
#include "platform/named_mutex.h"

namespace kelva::foundation {

namespace {

constexpr char kFileName[] = "Option.dat";
constexpr char kMutexName[] = "mutex_Kelva_OptionFile";

constexpr char kHiragana[] = "ひらがな表示";
constexpr char kColorSize[] = "色と大きさ";
constexpr char kMenu[] = "メニュー";
constexpr char kSpeech[] = "読み上げ";
constexpr char kSupport[] = "入力支援";
constexpr char kEtc[] = "その他";
constexpr char kScrollSpeedKey[] = "上へ／下へのスクロール速度";

// Unlike the ranges below, these bounds do not clamp: Load swaps a speed outside them for the
// default.
constexpr uint32_t kMinScrollSpeed = 1;
constexpr uint32_t kMaxScrollSpeed = 100;

// The values a numeric option may take; a stored value outside is moved to
// the nearer end, text that is no number gives the default.
struct Range {
    // 64 bits hold both negative int32_t bounds and UINT32_MAX in one type.
    int64_t min, max;
};
constexpr Range kAnyInt{INT32_MIN, INT32_MAX};
constexpr Range kAnyULong{0, UINT32_MAX};
// A stored 12 is read as 9.
constexpr Range kSliderStep{0, 9};            // speed and volume sliders
// Has no real upper bound, because the number of preset sets comes from the system configuration,
// which is not consulted here.
constexpr Range kColorNumber{-1, INT32_MAX};  // above the preset sets: the user's colours
constexpr Range kFocusWidth{1, 20};           // pixels; the frame is drawn line by line
constexpr Range kAutoScanInterval{2, 60};     // seconds, as the options page allows
constexpr Range kDwellTime{3, 60};            // seconds, as the options page allows

// Every stored field in file order, each with the same field of the object
// that holds its default. The visitor has Text, Color, Int and ULong.
template <typename Options, typename Visitor>
void VisitStoredFields(Options& o, const COptionData& d, Visitor& v) {
    // A field added to this list is both loaded and saved. The section and key texts are what the
    // file holds, so changing one makes Load miss values already stored and fall back to the
    // default. Options is deduced as const when saving, so the writer cannot alter the fields.
    v.Text(kHiragana, "表示", o.m_hiragana.m_display, d.m_hiragana.m_display);
    v.Text(kHiragana, "変換レベル", o.m_hiragana.m_level, d.m_hiragana.m_level);
    v.Text(kHiragana, "表示形式", o.m_hiragana.m_form, d.m_hiragana.m_form);

    v.Text(kColorSize, "色と大きさの使用", o.m_colorSize.m_useColorSize,
           d.m_colorSize.m_useColorSize);
    v.Color(kColorSize, "文字色", o.m_colorSize.m_textColor, d.m_colorSize.m_textColor);
    v.Color(kColorSize, "背景色", o.m_colorSize.m_backColor, d.m_colorSize.m_backColor);
    v.Color(kColorSize, "リンク色", o.m_colorSize.m_linkColor, d.m_colorSize.m_linkColor);
    v.Text(kColorSize, "文字と図の拡縮", o.m_colorSize.m_zoomMode, d.m_colorSize.m_zoomMode);
    // Any value passes here, but Load replaces 0 afterwards. A stored -5 is first raised to 0 and
    // so ends as the default 100.
    v.ULong(kColorSize, "拡大率", o.m_colorSize.m_zoom, d.m_colorSize.m_zoom, kAnyULong);
    v.Int(kColorSize, "色番号", o.m_colorSize.m_colorNumber, d.m_colorSize.m_colorNumber,
          kColorNumber);

    v.Text(kMenu, "メニューの表示位置", o.m_menu.m_position, d.m_menu.m_position);
    v.Text(kMenu, "メニューのパターン", o.m_menu.m_pattern, d.m_menu.m_pattern);
    // The full range is deliberate for the check in Load: a stored 150 must arrive as 150 to be
    // replaced by the default 10, where a range of 1 to 100 would turn it into 100.
    v.ULong(kMenu, kScrollSpeedKey, o.m_menu.m_scrollSpeed, d.m_menu.m_scrollSpeed, kAnyULong);

    // Pitch, tone, intonation and the other speech fields not listed here are never stored, so
    // Load leaves them as they are.
    v.ULong(kSpeech, "読み上げ速度", o.m_speech.m_speed, d.m_speech.m_speed, kSliderStep);
    v.ULong(kSpeech, "音量", o.m_speech.m_volume, d.m_speech.m_volume, kSliderStep);
    v.Text(kSpeech, "本文の声の種類", o.m_speech.m_bodyVoice, d.m_speech.m_bodyVoice);
    v.Text(kSpeech, "リンク部分の声の種類", o.m_speech.m_linkVoice, d.m_speech.m_linkVoice);
    v.Text(kSpeech, "段落で読みの間隔をあける", o.m_speech.m_pauseAtParagraph,
           d.m_speech.m_pauseAtParagraph);
    v.Int(kSpeech, "段落で読みの間隔をあける単位", o.m_speech.m_pauseUnits, d.m_speech.m_pauseUnits,
          kAnyInt);
    v.Text(kSpeech, "読み上げ内容表示領域の表示", o.m_speech.m_showReadingContent,
           d.m_speech.m_showReadingContent);

    v.Color(kSupport, "フォーカス枠の色", o.m_support.m_focusColor, d.m_support.m_focusColor);
    v.Int(kSupport, "フォーカス枠の太さ", o.m_support.m_focusWidth, d.m_support.m_focusWidth,
          kFocusWidth);
    v.Text(kSupport, "フォーカス枠のパターン", o.m_support.m_focusPattern,
           d.m_support.m_focusPattern);
    v.Text(kSupport, "オートスキャン", o.m_support.m_autoScan, d.m_support.m_autoScan);
    v.Int(kSupport, "オートスキャン間隔", o.m_support.m_autoScanInterval,
          d.m_support.m_autoScanInterval, kAutoScanInterval);
    v.Int(kSupport, "文字決定後フォーカスを戻るに移行", o.m_support.m_returnFocus,
          d.m_support.m_returnFocus, kAnyInt);
    v.Text(kSupport, "ソフトウェアキーボードの自動表示", o.m_support.m_autoKeyboard,
           d.m_support.m_autoKeyboard);
    v.Text(kSupport, "マウスの自動クリック", o.m_support.m_dwellClick, d.m_support.m_dwellClick);
    v.Int(kSupport, "マウスの自動クリックまでの時間", o.m_support.m_dwellTime,
          d.m_support.m_dwellTime, kDwellTime);
    v.Text(kSupport, "マウスの自動クリック時のカウントダウン", o.m_support.m_dwellCountdown,
           d.m_support.m_dwellCountdown);
    v.Text(kSupport, "マウスの自動クリック時のサウンド再生", o.m_support.m_dwellSound,
           d.m_support.m_dwellSound);

    // The default here is the configured first page at the time Load builds its defaults, so a
    // missing key follows the configuration.
    v.Text(kEtc, "最初のページ", o.m_etc.m_firstPage, d.m_etc.m_firstPage);
    v.Text(kEtc, "画面の最大化", o.m_etc.m_maximize, d.m_etc.m_maximize);
    v.Text(kEtc, "常に手前に表示", o.m_etc.m_topmost, d.m_etc.m_topmost);
    v.Text(kEtc, "新しいウィンドウを開く", o.m_etc.m_newWindow, d.m_etc.m_newWindow);
    v.Text(kEtc, "右クリック", o.m_etc.m_rightClick, d.m_etc.m_rightClick);
}

// Fills each field from the file, passing the default on for a key that is missing.
struct FieldReader {
    const CProfileFile& file;
    void Text(const char* s, const char* k, std::string& field, const std::string& def) {
        field = file.ReadString(s, k, def.c_str());
    }
    void Color(const char* s, const char* k, COLORREF& field, COLORREF def) {
        field = file.ReadColor(s, k, def);
    }
    void Int(const char* s, const char* k, int32_t& field, int32_t def, Range range) {
        // The cast loses nothing, since every range used with Int lies within int32_t.
        field = static_cast<int32_t>(file.ReadNumber(s, k, def, range.min, range.max));
    }
    void ULong(const char* s, const char* k, uint32_t& field, uint32_t def, Range range) {
        field = static_cast<uint32_t>(file.ReadNumber(s, k, def, range.min, range.max));
    }
};

// Takes the same arguments as the reader so that one list serves both, but ignores defaults and
// ranges. A field equal to its default is written too, so a later change of the built-in default
// does not reach a file already saved.
struct FieldWriter {
    CProfileFile& file;
    bool ok = true;
    void Text(const char* s, const char* k, const std::string& field, const std::string&) {
        // The write stands before "&& ok" so that it still runs after an earlier failure; the
        // other way round, one failure would skip all later fields.
        ok = file.WriteString(s, k, field.c_str()) && ok;
    }
    void Color(const char* s, const char* k, COLORREF field, COLORREF) {
        ok = file.WriteColor(s, k, field) && ok;
    }
    void Int(const char* s, const char* k, int32_t field, int32_t, Range) {
        ok = file.WriteInt(s, k, field) && ok;
    }
    void ULong(const char* s, const char* k, uint32_t field, uint32_t, Range) {
        // A scroll speed from 0 to 100 already in the file stays (the file
        // may hold a 0 that Load replaces by the default).
        if (std::string_view(k) == kScrollSpeedKey) {
            // -1 is the fallback for a missing key and lies outside the test below, so a new file
            // does get its speed.
            int32_t stored = file.ReadInt(s, k, -1);
            if (stored >= 0 && stored <= 100) return;
        }
        ok = file.WriteULong(s, k, field) && ok;
    }
};

}  // namespace

void COptionData::SetPath(std::string_view folder) {
    // The base class must be named, or this override would call itself without end. No separator
    // is added after the folder.
    CProfileFile::SetPath(std::string(folder) + kFileName);
}

// Changes only the groups in memory; the file keeps its values until Save.
void COptionData::SetDefaults() {
    m_colorSize.SetDefaults();
    m_hiragana.SetDefaults();
    m_speech.SetDefaults();
    m_support.SetDefaults();
    m_menu.SetDefaults();
    m_etc.SetDefaults();
}

bool COptionData::Load() {
    platform::NamedMutex mutex(kMutexName);
    // Locals go in reverse order: the parsed state ends while the lock is still held, and the lock
    // ends before its mutex.
    platform::NamedMutexLock lock(mutex);

    ParsedOnce parsed(*this);
    // Fresh groups give the defaults, so a missing key never keeps a value
    // held before.
    const COptionData defaults;
    FieldReader reader{*this};
    VisitStoredFields(*this, defaults, reader);

    // Must follow the visit, because the flags derive from the pattern just read.
    m_menu.SetFlagsFromPattern();
    if (m_menu.m_scrollSpeed < kMinScrollSpeed || m_menu.m_scrollSpeed > kMaxScrollSpeed)
        m_menu.m_scrollSpeed = defaults.m_menu.m_scrollSpeed;
    // A zoom of 0 has no meaning and would divide by zero in the style sheet.
    if (m_colorSize.m_zoom == 0) m_colorSize.m_zoom = defaults.m_colorSize.m_zoom;
    return true;
}

bool COptionData::Save() {
    platform::NamedMutex mutex(kMutexName);
    platform::NamedMutexLock lock(mutex);

    FieldWriter writer{*this};
    // The object stands in for the defaults as well, since the writer does not look at them.
    VisitStoredFields(static_cast<const COptionData&>(*this), *this, writer);
    // Flush comes first so that it runs even when a field failed; the result is true only if both
    // went well.
    bool ok = Flush() && writer.ok;
    SetFileAccess(m_path, ProgramFolder());
    return ok;
}

}  // namespace kelva::foundation
