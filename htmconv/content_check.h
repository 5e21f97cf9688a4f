// The content check of a conversion: allowed, prohibited and recorded
// pages from the URL list slots, harmful-word statistics per document and
// per sentence, the rating service asked about each page, a decision by
// the caller's rule, and a plain-text report of flagged pages.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelva::htmconv {

struct UrlListSlots;

// Statuses: not checked or undetermined, clear, hit.
inline constexpr uint8_t kCheckNone = 1;
inline constexpr uint8_t kCheckClear = 2;
inline constexpr uint8_t kCheckHit = 3;

// The six statuses, in their order.
enum CheckStatus { kAllowedList, kProhibitedList, kFrameRating, kPageRating, kContent, kProhibitionRecord };

// Check kinds.
inline constexpr uint8_t kKindUrlLists = 1;
inline constexpr uint8_t kKindContent = 2;
inline constexpr uint8_t kKindRating = 4;
inline constexpr uint8_t kKindRatingDecision = 8;

// What the caller asks of the check.
struct CheckSettings {
    uint32_t kindCount = 0;  // 0 to 8
    uint8_t kinds[8] = {};
    uint8_t decisionMode = 0;
    uint8_t decisionFlag = 0;
    uint8_t resultHandling = 0;
    uint8_t wordHandling = 0;
    std::string reportPath;
};

// Counters by category 0 to 7: count and weighted score at levels 2, 3
// and 1, in that row order.
struct CheckStats {
    int32_t rows[6][8] = {};
    void Count(int level, uint8_t category, int weight);
    void Add(const CheckStats& other, int sign);
    int32_t Count1(int c) const { return rows[4][c]; }
    int32_t Count2(int c) const { return rows[0][c]; }
    int32_t Count3(int c) const { return rows[2][c]; }
    int32_t Score2(int c) const { return rows[1][c]; }
    int32_t Score3(int c) const { return rows[3][c]; }
};

// The weight of a word in a run of the text class.
int ClassWeight(int textClass);
// The report name of a category; empty for an unknown one.
std::string_view CategoryName(uint8_t category);

struct CheckWord {
    uint32_t occurrences = 0;
    uint8_t level = 0, category = 0, secondCategory = 0;
    std::string surface, reading;
    uint8_t code[4] = {};
    std::string replacement, replacementReading;
};

struct CheckSentence {
    std::string text;
    int textClass = 0;
    CheckStats stats;
    std::vector<uint32_t> words;  // word-table numbers, in order
    std::vector<int> classes;
};

struct DocCheck {
    std::string url;
    uint8_t bits = 0;
    uint32_t sentenceCount = 0, wordTotal = 0;
    uint32_t watchedSentences = 0, harmfulTotal = 0;
    CheckStats stats;
    std::vector<CheckWord> words;
    uint8_t status[6] = {kCheckNone, kCheckNone, kCheckNone, kCheckNone, kCheckNone, kCheckNone};
    bool dummyLabel = false;
    void* ratingDetails = nullptr;
    std::vector<CheckSentence> sentences;
    std::unordered_map<std::string, uint32_t> wordIndex;  // word key -> table number
};

// The rating service asked about pages. The default one reports ratings
// switched off, as no rating service exists on this system.
class RatingService {
  public:
    enum Answer { kAllowed, kDenied, kFailed };
    virtual ~RatingService() = default;
    virtual bool Enabled() = 0;
    // May set details to a handle the service frees again.
    virtual Answer CheckAccess(const std::string& url, const char* label, void** details) = 0;
    virtual void FreeDetails(void* details) = 0;
};
RatingService& CurrentRatingService();
// Tests: the service to ask instead; null restores the default.
void SetRatingService(RatingService* service);

// A word occurrence as the word writer counts it.
struct CountedWord {
    std::string_view surface, reading;
    uint8_t category = 0, secondCategory = 0;
    uint8_t code[4] = {};
    std::string_view replacement, replacementReading;
    int level = 0;
    int textClass = 0;
};

class ContentCheck {
  public:
    ~ContentCheck();
    // A new conversion: forgets the last one (its rating details freed);
    // with settings the check is active.
    void SetUp(const CheckSettings* settings);
    bool Active() const { return active_; }
    const CheckSettings& Settings() const { return settings_; }
    bool Listed(uint8_t kind) const;

    // The record stays valid until the next set-up.
    DocCheck& AddDocument(std::string url);
    // A download went to another address.
    void RenameDocument(DocCheck& doc, const std::string& url) { doc.url = url; }
    DocCheck* FindDocument(std::string_view name, bool memoryInput);
    std::deque<DocCheck>& Documents() { return docs_; }

    // Before a page's download: 1 go on, 0 stop (the rating service denied
    // it under decision mode 3).
    int CheckPage(DocCheck& doc, UrlListSlots* lists);
    // A page's declared rating label.
    void FrameRating(DocCheck& doc, const std::string& label);

    void StartSentence(std::string text, int textClass);
    void CountWord(DocCheck& doc, const CountedWord& word);
    void RecordSentence(DocCheck& doc);

    // After the conversion: statistics into statuses (adding hits to slot
    // 3), the check bits, the decision (1 flagged) and, when flagged, the
    // report.
    void EvaluateContent(UrlListSlots* lists);
    int Decide();
    void WriteReport() const;

    uint8_t ResultBits() const { return resultBits_; }
    uint8_t Overall(CheckStatus s) const { return overall_[s]; }
    // The five bytes of the result block and of a document's record.
    void Summary(uint8_t out[5]) const;
    static void DocumentBytes(const DocCheck& doc, uint8_t out[5]);

  private:
    uint8_t Query(DocCheck& doc, const char* label);
    void ReleaseDetails();

    bool active_ = false;
    CheckSettings settings_;
    uint8_t resultBits_ = 0;
    uint8_t overall_[6] = {kCheckNone, kCheckNone, kCheckNone, kCheckNone, kCheckNone, kCheckNone};
    std::deque<DocCheck> docs_;  // records stay where they are as more are added
    CheckSentence sentence_;
};

}  // namespace kelva::htmconv
