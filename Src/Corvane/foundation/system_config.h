// CSystemConfig: the settings installed with the program, "Config.dat" in
// the program folder, read once at start-up under the named mutex
// "mutex_Kelva_ApplicationFile" and never written. Fields are read in
// place by their users. Not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/profile_file.h"
#include "platform/win_types.h"

namespace kelva::foundation {

struct ColorPattern {
    COLORREF text;
    COLORREF link;
    COLORREF activeLink;
    COLORREF visitedLink;
    COLORREF background;
};

class CSystemConfig : public CProfileFile {
  public:
    static constexpr int kSpeechDictionaryCount = 15;
    // More colour sets than anyone can step through; a larger count in the
    // file is cut to this.
    static constexpr int32_t kMaxColorPatterns = 100;

    CSystemConfig();
    ~CSystemConfig() override;

    // Takes the folder (ending in "/"); the file is "Config.dat" in it.
    void SetPath(std::string_view folder) override;
    // Reads every field; a missing file or key gives the defaults. Also
    // sets the trace switch and the default first page. Returns true.
    bool Load();

    // Colour set index; an index below 0 or not below the count gives set 0.
    void GetColorPattern(int32_t index, COLORREF& text, COLORREF& link, COLORREF& activeLink,
                         COLORREF& visitedLink, COLORREF& background) const;
    void AddColorPattern(COLORREF text, COLORREF link, COLORREF activeLink, COLORREF visitedLink,
                         COLORREF background);

    std::string m_sampleSentence;  // "ひらがな表示" / "サンプル文章"
    std::string m_traceSwitch;     // "トレース" / COMMON_DEBUG_TRACE
    // "音声合成ユーザ辞書" / "ユーザ辞書01" … "15"; after Load each is the
    // user data folder + "VoFile/" + the name (just the folder when empty).
    std::array<std::string, kSpeechDictionaryCount> m_speechDictionaries;
    std::string m_firstPage;      // "その他" / "最初のページ"
    // "その他" / "更新サーバ": the update server's folder, checked once at
    // start-up; the default "javascript:void()" checks none.
    std::string m_updateServer;
    int32_t m_colorPatternCount;  // "入力支援" / "定型色指定パターン数"
    std::string m_colorTemplate;  // "入力支援" / "文字色指定フォーマット"
    std::string m_zoomTemplateTextOnly;  // "入力支援" / "拡大率指定フォーマット（文字のみ）"
    std::string m_zoomTemplateAll;  // "入力支援" / "拡大率指定フォーマット（全て）"
    uint32_t m_maxZoom;             // "入力支援" / "最大拡大率"
    uint32_t m_minZoom;             // "入力支援" / "最小拡大率"
    uint32_t m_zoomStep;            // "入力支援" / "拡大増減率"
    std::vector<ColorPattern> m_colorPatterns;

  private:
    std::array<std::string, kSpeechDictionaryCount> m_speechDictionaryNames;
};

// The first page of the configuration loaded last, or the built-in one
// before any load: the default of the user's first-page option.
std::string GetConfiguredFirstPage();

}  // namespace kelva::foundation
