// The six option groups: plain value classes, one per page of the options
// sheet, with their built-in defaults and equality tests. COptionData
// stores them in "Option.dat"; the key of each stored field is beside it.
// Yes/no fields hold "する" or "しない". Not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/win_types.h"

namespace kelva::foundation {

class CSystemConfig;

// Section "色と大きさ".
class CCvOptionColorSizeData {
  public:
    CCvOptionColorSizeData() { SetDefaults(); }
    virtual ~CCvOptionColorSizeData() = default;
    void SetDefaults();
    // Equal use flag, colours and zoom mode (not the colour-set number or
    // the zoom percent).
    bool IsEqual(const CCvOptionColorSizeData& other) const;
    // True when the use flag or one of the three colours differs.
    bool IsChanged(const CCvOptionColorSizeData& other) const;

    // Zoom by the configuration's step, kept within its minimum and maximum.
    void ZoomIn(const CSystemConfig& config);
    void ZoomOut(const CSystemConfig& config);
    // -1 (no colours), 0 … n-1 (preset sets), n (the user's colours), -1, …
    void NextColorNumber(const CSystemConfig& config);
    // Stores the number; below -1 or above n gives -1.
    void SetColorNumber(const CSystemConfig& config, int32_t number);
    int32_t GetColorNumber() const { return m_colorNumber; }
    int32_t GetColorPatternCount(const CSystemConfig& config) const;
    void GetUserColors(COLORREF& text, COLORREF& link, COLORREF& background) const;

    // The style sheet injected into pages (style_sheet.cpp): the zoom rule
    // (empty at 100 %) followed by the colour rule (empty for number -1),
    // from the configuration's templates.
    std::string GenZoomStyle(const CSystemConfig& config) const;
    std::string GenColorStyle(const CSystemConfig& config) const;
    std::string GenStyleSheet(const CSystemConfig& config) const;

    std::string m_useColorSize;  // "色と大きさの使用", yes/no
    COLORREF m_linkColor;        // "リンク色"
    COLORREF m_textColor;        // "文字色"
    COLORREF m_backColor;        // "背景色"
    // "文字と図の拡縮": "文字と図を大きくする" zooms text and images, any
    // other text (the options page offers "文字を大きくする") text only.
    std::string m_zoomMode;
    int32_t m_colorNumber;  // "色番号"
    uint32_t m_zoom;        // "拡大率", percent
};

// Section "ひらがな表示".
class CCvOptionHiraganaData {
  public:
    CCvOptionHiraganaData() { SetDefaults(); }
    virtual ~CCvOptionHiraganaData() = default;
    void SetDefaults();
    // Equal level and form (not the display switch).
    bool IsEqual(const CCvOptionHiraganaData& other) const;

    std::string m_display;  // "表示", yes/no
    std::string m_level;  // "変換レベル": "全てひらがな", "小学１年" … "高校生"
    std::string m_form;  // "表示形式": "ひらがなのみ", "分かち書き", … "ローマ字ルビ"
};

// Section "読み上げ".
class CCvOptionSpeechData {
  public:
    CCvOptionSpeechData() { SetDefaults(); }
    virtual ~CCvOptionSpeechData() = default;
    void SetDefaults();
    bool IsEqual(const CCvOptionSpeechData& other) const;  // every field

    uint32_t m_speed;  // "読み上げ速度"
    int32_t m_speedRate;
    int32_t m_pitch;
    int32_t m_intonation;
    uint32_t m_volume;  // "音量"
    int32_t m_tone;
    std::string m_voiceDictionary;  // file name in the speech data folder
    int32_t m_separateMode;
    int32_t m_numericMode;
    int32_t m_signMode;
    int32_t m_textCommandMode;
    std::string m_bodyVoice;           // "本文の声の種類"
    std::string m_linkVoice;           // "リンク部分の声の種類"
    std::string m_pauseAtParagraph;    // "段落で読みの間隔をあける", yes/no
    int32_t m_pauseUnits;              // "段落で読みの間隔をあける単位"
    std::string m_showReadingContent;  // "読み上げ内容表示領域の表示", yes/no
};

// Section "入力支援".
class CCvOptionSupportData {
  public:
    CCvOptionSupportData() { SetDefaults(); }
    virtual ~CCvOptionSupportData() = default;
    void SetDefaults();
    bool IsEqual(const CCvOptionSupportData& other) const;  // every field

    COLORREF m_focusColor;       // "フォーカス枠の色"
    int32_t m_focusWidth;        // "フォーカス枠の太さ", pixels
    std::string m_focusPattern;  // "フォーカス枠のパターン": "点線" or "実線"
    std::string m_autoScan;      // "オートスキャン", yes/no
    int32_t m_autoScanInterval;  // "オートスキャン間隔", seconds
    int32_t m_returnFocus;       // "文字決定後フォーカスを戻るに移行"
    std::string m_autoKeyboard;  // "ソフトウェアキーボードの自動表示", yes/no
    std::string m_dwellClick;    // "マウスの自動クリック", yes/no
    int32_t m_dwellTime;         // "マウスの自動クリックまでの時間", seconds
    std::string m_dwellCountdown;  // "マウスの自動クリック時のカウントダウン", yes/no
    std::string m_dwellSound;  // "マウスの自動クリック時のサウンド再生", yes/no
};

// Section "メニュー".
class CCvOptionMenuData {
  public:
    static constexpr int kButtonCount = 16;

    CCvOptionMenuData() { SetDefaults(); }
    virtual ~CCvOptionMenuData() = default;
    void SetDefaults();
    // Equal flags, position and pattern (not the scroll speed).
    bool IsEqual(const CCvOptionMenuData& other) const;
    // Sets the 16 button flags from the pattern (compared without regard
    // to letter case): "パターン２" all shown; "パターン３" all but 1, 2, 8,
    // 14 and 15; anything else all but 1 and 2.
    void SetFlagsFromPattern();

    // Button n+1 of the menu bar (up, down, back, forward, stop, refresh,
    // home, favourites, read, hiragana, smaller, larger, colour, print,
    // options, exit); not stored.
    std::array<std::string, kButtonCount> m_buttonFlags;
    std::string m_position;  // "メニューの表示位置": "下" bottom, else top
    std::string m_pattern;   // "メニューのパターン"
    uint32_t m_scrollSpeed;  // "上へ／下へのスクロール速度", 1 … 100
};

// Section "その他".
class CCvOptionEtcData {
  public:
    CCvOptionEtcData() { SetDefaults(); }
    virtual ~CCvOptionEtcData() = default;
    // The first page comes from the system configuration loaded last.
    void SetDefaults();
    bool IsEqual(const CCvOptionEtcData& other) const;  // every field

    std::string m_firstPage;   // "最初のページ"
    std::string m_maximize;    // "画面の最大化", yes/no
    std::string m_topmost;     // "常に手前に表示", yes/no
    std::string m_newWindow;   // "新しいウィンドウを開く", yes/no
    std::string m_rightClick;  // "右クリック", yes/no
    std::string m_windowMode;  // "操作部あり" or "操作部なし"; not stored
};

// A frame window's own colour, zoom and hiragana settings; never stored.
class CCvFrameOptionData {
  public:
    CCvFrameOptionData() = default;
    virtual ~CCvFrameOptionData() = default;

    CCvOptionColorSizeData m_colorSize;
    CCvOptionHiraganaData m_hiragana;
    // The hiragana display value kept while the frame has switched the
    // accessibility functions off.
    std::string m_savedHiraganaDisplay;
};

}  // namespace kelva::foundation
