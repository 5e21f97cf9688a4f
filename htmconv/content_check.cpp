/*
 * Gathers evidence about each document of a conversion and turns it into one decision. SetUp
 * starts a conversion; CheckPage and FrameRating fill statuses from the address lists and the
 * rating service, while CountWord adds a word to both the open sentence and its document.
 * EvaluateContent turns the counts into the content status and has to run before Decide, which
 * folds the documents' statuses into bits, overall statuses and the answer. The open sentence is
 * shared, so words must be counted one document after another.
 */
#include "content_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "list_functions.h"

namespace kelva::htmconv {

namespace {

constexpr uint8_t kWatched[] = {1, 2, 3, 4, 5};
constexpr size_t kWindow = 10;

// No rating service exists here: ratings are switched off.
class SwitchedOffRatings final : public RatingService {
  public:
    bool Enabled() override { return false; }
    Answer CheckAccess(const std::string&, const char*, void**) override { return kFailed; }
    void FreeDetails(void*) override {}
};

SwitchedOffRatings gSwitchedOff;
RatingService* gRatings = &gSwitchedOff;

const char* StatusText(bool done, bool hit) {
    return !done ? "実施せず" : hit ? "該当" : "該当せず";
}

// The zero bytes keep the parts apart: without them surface "ab" with reading "c" and surface "a"
// with reading "bc" would share a key. Level, category and replacement are not in the key, so the
// first occurrence supplies them for the table.
std::string WordKey(const CountedWord& w) {
    std::string key(w.surface);
    key += '\0';
    key += w.reading;
    key += '\0';
    key.append(reinterpret_cast<const char*>(w.code), 4);
    return key;
}

}  // namespace

RatingService& CurrentRatingService() {
    return *gRatings;
}

// The service is not owned and has to outlive its use here. Details are freed through whichever
// service is set at that time, so it should stay set until those it gave are released.
void SetRatingService(RatingService* service) {
    gRatings = service ? service : &gSwitchedOff;
}

// A level takes two rows, the count and after it the weighted score: level 3, category 2, weight
// 15 adds 1 to rows[2][2] and 15 to rows[3][2]. Other levels are ignored.
void CheckStats::Count(int level, uint8_t category, int weight) {
    if (category > 7) return;  // no row holds it
    const int row = level == 1 ? 4 : level == 2 ? 0 : level == 3 ? 2 : -1;
    if (row < 0) return;
    rows[row][category] += 1;
    rows[row + 1][category] += weight;
}

void CheckStats::Add(const CheckStats& other, int sign) {
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) rows[r][c] += sign * other.rows[r][c];
}

// Weights let few words pass the score limits of EvaluateContent: two level 3 words of class 1
// score 40 in a window, over the limit of 30, though the count limit of 3 is not reached.
int ClassWeight(int textClass) {
    switch (textClass) {
    case 1:
        return 20;
    case 2:
        return 15;
    case 3:
        return 12;
    case 4:
    case 5:
        return 30;
    default:
        return 10;
    }
}

std::string_view CategoryName(uint8_t category) {
    switch (category) {
    case 1:
        return "性的表現";
    case 2:
        return "犯罪など";
    case 3:
        return "言語";
    case 4:
        return "遊戯関連";
    case 5:
        return "その他";
    default:
        return {};
    }
}

ContentCheck::~ContentCheck() {
    ReleaseDetails();
}

// The rating details of the last conversion's documents, kept for its
// results until the next conversion or the end of the session.
void ContentCheck::ReleaseDetails() {
    for (DocCheck& d : docs_) {
        if (d.ratingDetails) CurrentRatingService().FreeDetails(d.ratingDetails);
        d.ratingDetails = nullptr;
    }
}

void ContentCheck::SetUp(const CheckSettings* settings) {
    // Comes before the records are cleared, which would lose the handles.
    ReleaseDetails();
    docs_.clear();
    sentence_ = CheckSentence{};
    resultBits_ = 0;
    std::fill(std::begin(overall_), std::end(overall_), kCheckNone);
    active_ = settings != nullptr;
    settings_ = settings ? *settings : CheckSettings{};
    if (settings_.kindCount > 8) settings_.kindCount = 8;
}

bool ContentCheck::Listed(uint8_t kind) const {
    for (uint32_t i = 0; i < settings_.kindCount; ++i)
        if (settings_.kinds[i] == kind) return true;
    return false;
}

DocCheck& ContentCheck::AddDocument(std::string url) {
    docs_.emplace_back();
    docs_.back().url = std::move(url);
    return docs_.back();
}

DocCheck* ContentCheck::FindDocument(std::string_view name, bool memoryInput) {
    // Memory input has a single record under a made-up name, so the name is not compared.
    if (memoryInput) return docs_.empty() ? nullptr : &docs_.front();
    for (DocCheck& d : docs_)
        if (d.url == name) return &d;
    return nullptr;
}

// Asks the service once and keeps the details of this answer only, freeing those of the question
// before. A service that is off or fails leaves the status undetermined, not clear.
uint8_t ContentCheck::Query(DocCheck& doc, const char* label) {
    RatingService& service = CurrentRatingService();
    if (!service.Enabled()) return kCheckNone;
    if (doc.ratingDetails) service.FreeDetails(doc.ratingDetails);
    doc.ratingDetails = nullptr;
    switch (service.CheckAccess(doc.url, label, &doc.ratingDetails)) {
    case RatingService::kAllowed:
        return kCheckClear;
    case RatingService::kDenied:
        return kCheckHit;
    default:
        return kCheckNone;
    }
}

// Slot 1 is read for allowed pages, slot 2 for prohibited ones and slot 3 for those
// EvaluateContent has recorded. An allowed page is not looked up among the prohibited.
int ContentCheck::CheckPage(DocCheck& doc, UrlListSlots* lists) {
    if (!active_) return 1;
    if (lists && Listed(kKindContent) && PageInSlot(*lists, 3, doc.url, false))
        doc.status[kProhibitionRecord] = kCheckHit;
    if (lists && Listed(kKindUrlLists)) {
        if (PageInSlot(*lists, 1, doc.url, false))
            doc.status[kAllowedList] = kCheckClear;
        else if (PageInSlot(*lists, 2, doc.url, true))
            doc.status[kProhibitedList] = kCheckHit;
    }
    if (Listed(kKindRating)) {
        // The service is first asked with a dummy label. If that gives no verdict, a clear answer
        // for the page itself is not believed and becomes undetermined, while a denial stands.
        doc.dummyLabel = Query(doc, " dummy ") == kCheckNone;
        uint8_t page = Query(doc, nullptr);
        if (page == kCheckClear && doc.dummyLabel) page = kCheckNone;
        doc.status[kPageRating] = page;
    }
    return settings_.decisionMode == 3 && doc.status[kPageRating] == kCheckHit ? 0 : 1;
}

void ContentCheck::FrameRating(DocCheck& doc, const std::string& label) {
    if (active_ && Listed(kKindRating)) doc.status[kFrameRating] = Query(doc, label.c_str());
}

void ContentCheck::StartSentence(std::string text, int textClass) {
    sentence_ = CheckSentence{};
    sentence_.text = std::move(text);
    sentence_.textClass = textClass;
}

// The word table holds each key once, and the sentence lists table numbers: a first word gets
// number 0, and when it returns, its occurrences become 2 and the sentence lists 0 again. Levels
// outside 1 to 3 are not counted.
void ContentCheck::CountWord(DocCheck& doc, const CountedWord& w) {
    if (!active_ || w.level < 1 || w.level > 3) return;
    const std::string key = WordKey(w);
    auto [it, added] = doc.wordIndex.emplace(key, uint32_t(doc.words.size()));
    if (added) {
        CheckWord word;
        word.level = uint8_t(w.level);
        word.category = w.category;
        word.secondCategory = w.secondCategory;
        word.surface = std::string(w.surface);
        word.reading = std::string(w.reading);
        std::memcpy(word.code, w.code, 4);
        word.replacement = std::string(w.replacement);
        word.replacementReading = std::string(w.replacementReading);
        doc.words.push_back(std::move(word));
    }
    doc.words[it->second].occurrences += 1;
    const int weight = ClassWeight(w.textClass);
    sentence_.words.push_back(it->second);
    sentence_.classes.push_back(w.textClass);
    sentence_.stats.Count(w.level, w.category, weight);
    doc.stats.Count(w.level, w.category, weight);
}

void ContentCheck::RecordSentence(DocCheck& doc) {
    if (!active_ || sentence_.words.empty()) return;
    doc.sentenceCount += 1;
    doc.wordTotal += uint32_t(sentence_.words.size());
    doc.sentences.push_back(std::move(sentence_));
    // The counters are a plain array that a move leaves filled, so without this reset they could
    // be recorded twice.
    sentence_ = CheckSentence{};
}

void ContentCheck::EvaluateContent(UrlListSlots* lists) {
    if (!active_ || !Listed(kKindContent)) return;
    for (DocCheck& d : docs_) {
        d.status[kContent] = kCheckClear;
        for (uint8_t c : kWatched) {
            // The limits hold per category for the whole document. Ten level 2 or 3 words of
            // weight 10 give 10 and 100 and stay within them; an eleventh makes a hit, as do four
            // words of weight 30 with a score of 120.
            if (d.stats.Count1(c) > 0 || d.stats.Count2(c) + d.stats.Count3(c) > 10 ||
                d.stats.Score2(c) + d.stats.Score3(c) > 100) {
                d.status[kContent] = kCheckHit;
                d.harmfulTotal += uint32_t(d.stats.Count1(c) + d.stats.Count3(c) + d.stats.Count2(c));
            }
        }
        // Ten recorded sentences at a time.
        CheckStats window;
        for (size_t i = 0; i < d.sentences.size(); ++i) {
            // At sentence 10 the counts of sentence 0 are taken out before those of 10 go in, so
            // the window covers 1 to 10.
            if (i >= kWindow) window.Add(d.sentences[i - kWindow].stats, -1);
            const CheckStats& s = d.sentences[i].stats;
            window.Add(s, 1);
            bool watched = false;
            for (uint8_t c : kWatched) {
                if (s.Count1(c) > 0 || s.Count2(c) > 0 || s.Count3(c) > 0) watched = true;
                if (window.Count3(c) > 3 || window.Score3(c) > 30) d.status[kContent] = kCheckHit;
            }
            if (watched) d.watchedSentences += 1;
        }
        // This is the slot that CheckPage reads for the prohibition record.
        if (d.status[kContent] == kCheckHit && lists) AddPageToSlot(*lists, 3, d.url);
    }
}

int ContentCheck::Decide() {
    if (!active_) return 0;
    std::fill(std::begin(overall_), std::end(overall_), kCheckNone);
    int clears = 0, hits = 0;
    for (DocCheck& d : docs_) {
        const uint8_t* s = d.status;
        d.bits = 0;
        if (s[kAllowedList] != kCheckClear && s[kProhibitedList] == kCheckHit) d.bits |= 1;
        if (s[kContent] == kCheckHit || s[kProhibitionRecord] == kCheckHit) d.bits |= 2;
        // A clear page rating outranks a denied frame label; an undetermined one does not.
        if (s[kPageRating] == kCheckHit || (s[kPageRating] != kCheckClear && s[kFrameRating] == kCheckHit))
            d.bits |= 4;
        resultBits_ |= d.bits;
        if (s[kAllowedList] == kCheckClear) overall_[kAllowedList] = kCheckClear, ++clears;
        if (s[kProhibitedList] == kCheckHit) overall_[kProhibitedList] = kCheckHit, ++hits;
        if (s[kFrameRating] == kCheckHit) {
            overall_[kFrameRating] = kCheckHit;
        } else if (s[kFrameRating] == kCheckClear) {
            if (overall_[kFrameRating] != kCheckHit) overall_[kFrameRating] = kCheckClear;
            ++clears;
        }
        for (CheckStatus k : {kPageRating, kContent}) {
            if (s[k] == kCheckHit) {
                overall_[k] = kCheckHit;
                ++hits;
            } else if (s[k] == kCheckClear) {
                if (overall_[k] != kCheckHit) overall_[k] = kCheckClear;
                ++clears;
            }
        }
        if (s[kProhibitionRecord] == kCheckHit) overall_[kProhibitionRecord] = kCheckHit, ++hits;
    }
    int decision = 0;
    const uint8_t flag = settings_.decisionFlag;
    if (settings_.decisionMode == 2) {
        // Flagged unless something was clear; with flag 1 it also takes a hit, so a check that
        // found nothing gives 0 under flag 1 and 1 under the other flags.
        decision = clears == 0 && !(flag == 1 && hits == 0);
    } else if (settings_.decisionMode == 3) {
        decision = hits > 0 || (flag == 2 && clears == 0);
    } else {
        // The kinds are tried in the caller's order and the first with a verdict decides: with
        // kinds 1 then 2, an allowed page gives 0 even if its content is a hit. Flag 2 ends the
        // loop at the first kind, turning no verdict into 1; otherwise no verdict at all gives 0.
        decision = -1;
        for (int i = 0; i < 8 && decision < 0; ++i) {
            const uint8_t kind = uint32_t(i) < settings_.kindCount ? settings_.kinds[i] : 0;
            const uint8_t* o = overall_;
            if (kind == kKindUrlLists) {
                if (o[kAllowedList] == kCheckClear) decision = 0;
                else if (o[kProhibitedList] == kCheckHit) decision = 1;
            } else if (kind == kKindContent) {
                if (o[kContent] == kCheckClear) decision = 0;
                else if (o[kContent] == kCheckHit || o[kProhibitionRecord] == kCheckHit) decision = 1;
            } else if (kind == kKindRating || kind == kKindRatingDecision) {
                if (o[kPageRating] == kCheckClear) decision = 0;
                else if (o[kPageRating] == kCheckHit) decision = 1;
                else if (o[kFrameRating] == kCheckClear) decision = 0;
                else if (o[kFrameRating] == kCheckHit) decision = 1;
            }
            if (decision < 0 && flag == 2) decision = 1;
        }
        if (decision < 0) decision = 0;
    }
    if (decision == 1 && !settings_.reportPath.empty()) WriteReport();
    return decision;
}

// Appends, so reports of earlier conversions stay in the file; if it cannot be opened, the
// decision stands without a report.
void ContentCheck::WriteReport() const {
    std::FILE* f = std::fopen(settings_.reportPath.c_str(), "a+");
    if (!f) return;
    const bool urlLists = Listed(kKindUrlLists), content = Listed(kKindContent), rating = Listed(kKindRating);
    for (const DocCheck& d : docs_) {
        const uint8_t* s = d.status;
        for (int i = 0; i < 38; ++i) std::fputs("＝", f);
        std::fputs("\n", f);
        std::fprintf(f, "URL     : %s\n", d.url.c_str());
        std::fputs("《チェック項目》\n", f);
        std::fprintf(f, "　コンテンツアドバイザ　: %s\n",
                     StatusText(rating, s[kFrameRating] == kCheckHit || s[kPageRating] == kCheckHit));
        std::fprintf(f, "　アクセス禁止ＵＲＬ　　: %s\n",
                     StatusText(urlLists, !(s[kAllowedList] == kCheckClear || s[kProhibitedList] != kCheckHit)));
        std::fprintf(f, "　禁止記録のあるＵＲＬ　: %s\n", StatusText(content, s[kProhibitionRecord] == kCheckHit));
        std::fprintf(f, "　文書内容　　　　　　　: %s\n", StatusText(content, s[kContent] == kCheckHit));
        std::fputs("\n", f);
        std::fputs("－－－－－文書内容詳細－－－－－－－－－－－－－－－－－－－－－－－－－－－\n", f);
        std::fprintf(f, "有害単語を含む文数＝　%u\n", unsigned(d.watchedSentences));
        std::fprintf(f, "延べ有害単語数　　＝　%u\n", unsigned(d.harmfulTotal));
        for (const CheckSentence& sentence : d.sentences) {
            if (sentence.words.empty()) continue;
            std::fputs("【文】", f);
            std::fprintf(f, "%s\n", sentence.text.c_str());
            std::fputs("【単語】\n", f);
            for (uint32_t n : sentence.words) {
                const CheckWord& w = d.words[n];
                std::fprintf(f, w.level == 1 ? "  \t%s●" : "  \t%s", w.surface.c_str());
                std::fprintf(f, "：%s\n", std::string(CategoryName(w.category)).c_str());
            }
        }
    }
    std::fclose(f);
}

void ContentCheck::Summary(uint8_t out[5]) const {
    const uint8_t* o = overall_;
    out[0] = resultBits_;
    out[1] = o[kAllowedList] != kCheckClear && o[kProhibitedList] == kCheckHit ? kCheckHit : o[kAllowedList];
    // 4 stands for a prohibition record and takes precedence over the content status.
    out[2] = o[kProhibitionRecord] == kCheckHit ? 4 : o[kContent];
    out[3] = o[kFrameRating];
    out[4] = o[kPageRating];
}

// Unlike in Summary, a prohibition record shows only in the bits of the first byte; the third byte
// is the content status alone.
void ContentCheck::DocumentBytes(const DocCheck& d, uint8_t out[5]) {
    const uint8_t* s = d.status;
    out[0] = d.bits;
    out[1] = s[kAllowedList] != kCheckClear && s[kProhibitedList] == kCheckHit ? kCheckHit : s[kAllowedList];
    out[2] = s[kContent];
    out[3] = s[kFrameRating];
    out[4] = s[kPageRating];
}

}  // namespace kelva::htmconv
