/*
 * Fills the program-wide settings in two stages: the constructor gives the fields starting values,
 * and Load reads the file with the current values as fallbacks. SetPath has to run before Load,
 * since it names the file. Load also passes two results outside the object: the trace switch goes
 * to the log module, and the first page to a global behind its own mutex, which
 * GetConfiguredFirstPage reads without needing a CSystemConfig. Colour sets go into a vector that
 * GetColorPattern reads with a checked index.
 */
#include "foundation/system_config.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/logs.h"
#include "platform/named_mutex.h"

namespace kelva::foundation {

namespace {

constexpr char kFileName[] = "Config.dat";
constexpr char kMutexName[] = "mutex_Kelva_ApplicationFile";
constexpr char kSectionSupport[] = "入力支援";
// The program's own start page in the program folder: it shows without a
// network and in Japanese.
std::string BuiltInFirstPage() {
    return FileAddress(ProgramFolder() + "sample/index.html");
}

// Guards gConfiguredFirstPage, which Load writes and GetConfiguredFirstPage reads.
std::mutex gFirstPageMutex;
std::string gConfiguredFirstPage;  // empty: the built-in one

// The order in a row is text, link, active link, visited link, background. The number of rows must
// equal the count that Load sets for the built-in case.
constexpr ColorPattern kBuiltInPatterns[] = {
    {RGB(255, 255, 255), RGB(153, 255, 255), RGB(153, 255, 255), RGB(153, 255, 255), RGB(0, 0, 0)},
    {RGB(0, 0, 0), RGB(0, 0, 140), RGB(0, 0, 140), RGB(0, 0, 140), RGB(255, 255, 255)},
    {RGB(220, 220, 0), RGB(100, 178, 255), RGB(100, 178, 255), RGB(100, 178, 255), RGB(0, 0, 0)},
    {RGB(255, 255, 255), RGB(215, 201, 0), RGB(215, 201, 0), RGB(215, 201, 0), RGB(0, 0, 170)},
    {RGB(0, 0, 0), RGB(0, 87, 255), RGB(150, 122, 0), RGB(150, 122, 0), RGB(255, 255, 255)},
};

// Appends the number without padding: 3 gives the stem followed by "3". A key longer than the
// buffer would be cut.
std::string NumberedKey(const char* stem, long n) {
    char key[128];
    std::snprintf(key, sizeof(key), "%s%ld", stem, n);
    return key;
}

}  // namespace

// The returned copy is made before the lock is released, so a Load running meanwhile cannot change
// it.
std::string GetConfiguredFirstPage() {
    std::lock_guard<std::mutex> lock(gFirstPageMutex);
    return gConfiguredFirstPage.empty() ? BuiltInFirstPage() : gConfiguredFirstPage;
}

// Dictionary names from the third on stay empty. No colour set exists until Load adds some.
CSystemConfig::CSystemConfig()
    : m_sampleSentence("明日の昼頃から、新しくできた博物館と地域福祉センターに出かけましょう。"),
      m_traceSwitch("しない"),
      m_firstPage(BuiltInFirstPage()),
      m_updateServer("javascript:void()"),
      m_colorPatternCount(0),
      m_colorTemplate(
          "*{color:%TEXT_COLOR% !important; background-color:%BACK_COLOR% !important;}"
          "A:LINK,A:LINK *{color:%LINK_COLOR% !important;background-color:%BACK_COLOR% "
          "!important;}"
          "A:ACTIVE,A:ACTIVE *{color:%ALINK_COLOR% !important;background-color:%BACK_COLOR% "
          "!important;}"
          "A:VISITED,A:VISITED *{color:%VLINK_COLOR% !important;background-color:%BACK_COLOR% "
          "!important;}"),
      m_zoomTemplateTextOnly("BODY,FRAME{zoom:%TEXT_ZOOM%%;}IMG,OBJECT{zoom:%IMG_ZOOM%%;}"),
      m_zoomTemplateAll("BODY,FRAME{zoom:%TEXT_ZOOM%%;}"),
      m_maxZoom(600),
      m_minZoom(100),
      m_zoomStep(20) {
    m_speechDictionaryNames[0] = "Kelvasys.lad";
    m_speechDictionaryNames[1] = "Kelvausr.lad";
    // Until Load runs these are bare names without a folder.
    m_speechDictionaries = m_speechDictionaryNames;
}

CSystemConfig::~CSystemConfig() = default;

// The name is simply appended: "/opt/kelva/" gives "/opt/kelva/Config.dat", and without the last
// slash the path would be wrong.
void CSystemConfig::SetPath(std::string_view folder) {
    CProfileFile::SetPath(std::string(folder) + kFileName);
}

bool CSystemConfig::Load() {
    // Locals are destroyed in reverse order, so the named mutex is held until parsed is gone. Keep
    // the lock declared before it.
    platform::NamedMutex mutex(kMutexName);
    platform::NamedMutexLock lock(mutex);
    ParsedOnce parsed(*this);

    m_sampleSentence = ReadString("ひらがな表示", "サンプル文章", m_sampleSentence.c_str());
    m_zoomTemplateAll =
        ReadString(kSectionSupport, "拡大率指定フォーマット（全て）", m_zoomTemplateAll.c_str());
    m_zoomTemplateTextOnly = ReadString(kSectionSupport, "拡大率指定フォーマット（文字のみ）",
                                        m_zoomTemplateTextOnly.c_str());
    m_maxZoom = ReadULong(kSectionSupport, "最大拡大率", m_maxZoom);
    m_minZoom = ReadULong(kSectionSupport, "最小拡大率", m_minZoom);
    m_zoomStep = ReadULong(kSectionSupport, "拡大増減率", m_zoomStep);
    // A zoom of 0 has no meaning (the style sheet divides by it).
    if (m_minZoom == 0) m_minZoom = 1;
    // Runs after the minimum is corrected, so 0 and 0 become 1 and 1, and a minimum of 300 with a
    // maximum of 200 gives 300 for both.
    if (m_maxZoom < m_minZoom) m_maxZoom = m_minZoom;

    // The count is cut to a sane size: a hand-edited huge number would
    // otherwise read millions of keys at start-up.
    uint32_t count = ReadULong(kSectionSupport, "定型色指定パターン数", 0);
    // The comparison is unsigned and comes before the cast: 4294967295 becomes 100, where casting
    // first would give -1.
    m_colorPatternCount = static_cast<int32_t>(std::min<uint32_t>(count, kMaxColorPatterns));
    // Without this a second Load would append its sets behind the old ones.
    m_colorPatterns.clear();
    if (m_colorPatternCount == 0) {
        // GenColorStyle compares the user's colour number with this count, so it has to match the
        // sets added below.
        m_colorPatternCount = 5;
        TraceLog("*** m_lColorStyleSize=%d\n", m_colorPatternCount);
        for (const ColorPattern& p : kBuiltInPatterns)
            AddColorPattern(p.text, p.link, p.activeLink, p.visitedLink, p.background);
    } else {
        const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
        // Keys count from 1 but sets from 0: the colours under keys ending in 1 become set 0. A
        // missing colour falls back to white, or to black for the background.
        for (long n = 1; n <= m_colorPatternCount; ++n) {
            COLORREF text =
                ReadColor(kSectionSupport, NumberedKey("定型色指定（文字色）", n).c_str(), white);
            COLORREF link =
                ReadColor(kSectionSupport, NumberedKey("定型色指定（LINK）", n).c_str(), white);
            COLORREF alink =
                ReadColor(kSectionSupport, NumberedKey("定型色指定（ALINK）", n).c_str(), white);
            COLORREF vlink =
                ReadColor(kSectionSupport, NumberedKey("定型色指定（VLINK）", n).c_str(), white);
            COLORREF back =
                ReadColor(kSectionSupport, NumberedKey("定型色指定（背景色）", n).c_str(), black);
            AddColorPattern(text, link, alink, vlink, back);
        }
    }

    m_colorTemplate =
        ReadString(kSectionSupport, "文字色指定フォーマット", m_colorTemplate.c_str());
    m_firstPage = ReadString("その他", "最初のページ", m_firstPage.c_str());
    m_updateServer = ReadString("その他", "更新サーバ", m_updateServer.c_str());

    const std::string speechFolder = UserDataFolder() + "VoFile/";
    for (int i = 0; i < kSpeechDictionaryCount; ++i) {
        char key[64];
        // Two digits, unlike NumberedKey: i = 0 gives "ユーザ辞書01" and i = 14 gives "ユーザ辞書15".
        std::snprintf(key, sizeof(key), "%s%02d", "ユーザ辞書", i + 1);
        // The bare name is kept apart from the full path so that a second Load falls back to the
        // name alone and does not put the folder in front twice.
        m_speechDictionaryNames[i] =
            ReadString("音声合成ユーザ辞書", key, m_speechDictionaryNames[i].c_str());
        m_speechDictionaries[i] = speechFolder + m_speechDictionaryNames[i];
    }

    m_traceSwitch = ReadString("トレース", "COMMON_DEBUG_TRACE", m_traceSwitch.c_str());
    // Takes effect only from here: the trace call for the built-in colour sets above still follows
    // the earlier switch.
    SetTraceSwitch(m_traceSwitch);
    {
        std::lock_guard<std::mutex> firstPageLock(gFirstPageMutex);
        // If this is empty, GetConfiguredFirstPage answers with the built-in page, although
        // m_firstPage itself stays empty.
        gConfiguredFirstPage = m_firstPage;
    }
    return true;
}

void CSystemConfig::GetColorPattern(int32_t index, COLORREF& text, COLORREF& link,
                                    COLORREF& activeLink, COLORREF& visitedLink,
                                    COLORREF& background) const {
    // Before Load there is not even a set 0 to fall back on, so all five colours are black.
    if (m_colorPatterns.empty()) {
        text = link = activeLink = visitedLink = background = RGB(0, 0, 0);
        return;
    }
    // Checks against the vector and not the public m_colorPatternCount, so the access stays in
    // range even if the two differ.
    if (index < 0 || index >= static_cast<int32_t>(m_colorPatterns.size())) index = 0;
    const ColorPattern& p = m_colorPatterns[static_cast<size_t>(index)];
    text = p.text;
    link = p.link;
    activeLink = p.activeLink;
    visitedLink = p.visitedLink;
    background = p.background;
}

void CSystemConfig::AddColorPattern(COLORREF text, COLORREF link, COLORREF activeLink,
                                    COLORREF visitedLink, COLORREF background) {
    // Does not change m_colorPatternCount; Load sets that itself.
    m_colorPatterns.push_back({text, link, activeLink, visitedLink, background});
}

}  // namespace kelva::foundation
