#include "unit_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <tuple>

#include "phonetic/mora_items.h"
#include "pitch_contour.h"
#include "unit_builders.h"
#include "voice_file.h"

namespace kelva::synthe {

using namespace phoneme;

namespace {

constexpr size_t kMaxListRecords = 1000;
constexpr size_t kKeptDepths = 5;
constexpr size_t kKeptPerDepth = 5;
constexpr size_t kDedupAbove = 1000;
// A phoneme that no chain of units reaches is silenced; the path takes
// that only where nothing else joins.
constexpr int64_t kSilencedScore = -100000;
constexpr int kDepthBonus = 20;
constexpr int kCandidateBase = -1000;
constexpr int kFallbackBase = -960;
// The lowest context score, for a stand-in whose neighbours the context
// tables do not rate.
constexpr int kWorstContext = -500;

uint8_t PhonemeOfVowelRecord(uint8_t v) {
    switch (v) {
        case vowel::kN:
            return kN;
        case vowel::kDevoicedI:
            return kDevI;
        case vowel::kDevoicedU:
            return kDevU;
        case vowel::kQ:
            return kQ;
        default:
            return static_cast<uint8_t>(kA + (v - vowel::kA));
    }
}

// The phoneme a consonant, vowel, pause or chunk-end record is spoken as.
// Kept out of line: GCC 12 at -O1 merged consonants into the silence
// before them when this choice was inlined into the loop that joins quiet
// records (its jump threading skipped the test of the record's own code).
[[gnu::noinline]] uint8_t PhonemeOfRecord(const DurationRecord& r) {
    if (IsConsonantRecord(r)) return FromConsonant(r.code);
    if (IsVowelRecord(r)) return PhonemeOfVowelRecord(r.code);
    return kSil;
}

bool IsQuiet(uint8_t code) {
    return code == kSil || code == kQ;
}

// The left-context score of target phoneme x whose left neighbour is t
// where the unit has u; none when the unit cannot stand there.
std::optional<int> ContextScore(uint8_t x, uint8_t t, uint8_t u) {
    auto level = [](uint8_t c) { return c == kEnd ? kSil : c; };
    t = level(t);
    u = level(u);
    if (IsVowelAO(x)) {
        if (t == u) return 200;
        if (IsPalatalised(t)) return IsPalatalised(u) ? 100 : u == kY ? 80 : -200;
        return IsPalatalised(u) ? -500 : -200;
    }
    if (IsDevoicedVowel(x) || x == kQ || x == kY || x == kZ) return t == u ? 100 : -200;
    if (x == kN || x == kW || x == kM) return t == u ? 100 : -500;
    if (t < kSil || t > kQ || u < kSil || u > kQ) return std::nullopt;
    ContextTable table = (x == kF || x == kH || x == kS || x == kSh) ? ContextTable::Fricative
                         : IsVoicelessStop(x)                        ? ContextTable::Stop
                                                                     : ContextTable::Other;
    return ContextSimilarity(table, t, u);
}

// What the joined builder can share between two recordings of one phoneme:
// periods with periods, noise with noise.
enum class JoinClass : uint8_t { None, Any, Periodic, Noise };

JoinClass JoinClassOf(uint8_t target, const Segment& s) {
    if (IsSilence(target) || target == kQ) return JoinClass::Any;
    switch (s.Descriptor()) {
        case 13:
            return JoinClass::Periodic;
        case 9:
        case 46:
        case 58:
            return JoinClass::Noise;
        default:
            return JoinClass::None;
    }
}

}  // namespace

struct UnitPlanner::Candidate {
    enum class Kind : uint8_t { Unit, Start, Silence, Gap } kind = Kind::Unit;
    int unit = -1;
    int unitAtFirst = 0;  // the unit's position aligned with the first covered phoneme
    int first = 0, last = 0;
    int depth = 0;
    int cost = 0;  // context and substitution
    int64_t score = 0;
    bool matched = false, right = false, fallback = false;
    // Path search.
    int64_t path = std::numeric_limits<int64_t>::min();
    int back = -1;

    bool StartLike() const { return kind != Kind::Unit; }
    int UnitPos(int p) const { return unitAtFirst + (p - first); }
};

UnitPlanner::UnitPlanner(const VoiceFile& voice) : voice_(voice), rate_(voice.Header().sampleRate) {
    const uint8_t model[] = {kA, kI, kU, kE, kO, kDevI, kDevU, kN};
    for (size_t i = 0; i < amplitude_.size(); ++i) amplitude_[i] = BuiltInAmplitude(model[i]);
    // The header may give the intercept and slope of a, i, u, e, o and N in
    // steps of 20; 0 keeps the built-in value.
    const VoiceHeader& h = voice.Header();
    const size_t headerClass[] = {0, 1, 2, 3, 4, 7};
    for (size_t k = 0; k < 6; ++k) {
        if (h.amplitudeIntercepts[k])
            amplitude_[headerClass[k]].intercept = h.amplitudeIntercepts[k] * 20.0;
        if (h.amplitudeSlopes[k]) amplitude_[headerClass[k]].slope = h.amplitudeSlopes[k] * 20.0;
    }
}

void UnitPlanner::BuildPhonemes(const DurationRecords& durations, UnitPlan& plan) const {
    struct Entry {
        uint8_t code = kSil;
        uint64_t startMs = 0, endMs = 0;
    };
    std::vector<Entry> entries(1);
    uint64_t now = 0;
    uint8_t lastRecord = 0;
    for (const DurationRecord& r : durations) {
        if (IsAccentEnd(Item{r.code, r.second}) || r.code == consonant::kNone) continue;
        if (!IsConsonantRecord(r) && !IsVowelRecord(r)) {
            lastRecord = r.code;
            // A short pause without length only parts breath groups.
            if (r.code == item_code::kShortPause && r.value == 0) continue;
        }
        const uint8_t code = PhonemeOfRecord(r);
        uint64_t end = now + r.value;
        if (IsQuiet(code) && IsQuiet(entries.back().code)) {
            entries.back().endMs = end;
            if (code == kSil) entries.back().code = kSil;
        } else {
            entries.push_back(Entry{code, now, end});
        }
        now = end;
    }
    if (entries.back().code == kSil && lastRecord == item_code::kEndStop && entries.size() > 1)
        entries.back().code = kEnd;
    if (!IsSilence(entries.back().code)) entries.push_back({kSil, now, now});

    plan.phonemes.clear();
    for (const Entry& e : entries) {
        PlannedPhoneme p;
        p.code = e.code;
        // Lengths from the rounded boundaries, so that they sum to the chunk.
        auto at = [&](uint64_t ms) { return (rate_ * ms + 500) / 1000; };
        p.length = static_cast<uint32_t>(at(e.endMs) - at(e.startMs));
        p.firstFrame = static_cast<int>(e.startMs / kFrameMs);
        p.lastFrame = static_cast<int>(e.endMs / kFrameMs);
        plan.phonemes.push_back(p);
    }
}

namespace {

// The contour's ramps start and stop at its commands' frames with a kink, and
// a voice's pitch never does: the corners are rounded on the log scale by a
// zero-phase low-pass (a one-pole filter of 15 ms run forwards and backwards,
// twice), which leaves ramps, holds and the level where they last.
void RoundCorners(std::vector<double>& hz) {
    if (hz.size() < 3) return;
    const double keep = std::exp(-static_cast<double>(kFrameMs) / 15.0);
    std::vector<double> l(hz.size());
    for (size_t f = 0; f < l.size(); ++f) l[f] = std::log(hz[f]);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t f = 1; f < l.size(); ++f) l[f] = keep * l[f - 1] + (1 - keep) * l[f];
        for (size_t f = l.size() - 1; f-- > 0;) l[f] = keep * l[f + 1] + (1 - keep) * l[f];
    }
    for (size_t f = 0; f < l.size(); ++f) hz[f] = std::exp(l[f]);
}

}  // namespace

bool UnitPlanner::FrameF0(const std::vector<uint16_t>& contour, const std::vector<int>* logF0,
                          UnitPlan& plan) const {
    bool family8000 = rate_ == 8000 || rate_ == 16000;
    plan.frameF0.assign(contour.size(), 0);
    plan.smoothF0.assign(contour.size(), 0.0);
    const bool fine = logF0 && logF0->size() == contour.size();
    // The table's steps are a quarter semitone apart and its integer F0
    // coarser still: the scores use them, the periods use the contour as it
    // is, within the same limit.
    const int highest = (kPitchSteps - 1) * 128;
    for (size_t f = 0; f < contour.size(); ++f) {
        int i = std::min<int>(contour[f], kPitchSteps - 1);
        plan.frameF0[f] = family8000 ? 8000 / PeriodStep(false, i) : 11025 / PeriodStep(true, i);
        int value = i * 128;
        if (fine && ContourIndex((*logF0)[f]) == contour[f]) value = std::min((*logF0)[f], highest);
        plan.smoothF0[f] = std::exp(kLogF0Origin + value / kLogF0Scale);
    }
    if (plan.frameF0.empty()) {
        plan.frameF0.push_back(family8000 ? 8000 / PeriodStep(false, 0)
                                          : 11025 / PeriodStep(true, 0));
        plan.smoothF0.push_back(std::exp(kLogF0Origin));
    }
    RoundCorners(plan.smoothF0);
    // Silences need no periods of their own, so only spoken phonemes are
    // held to the frame limit.
    for (const PlannedPhoneme& p : plan.phonemes)
        if (!IsSilence(p.code) && p.lastFrame - p.firstFrame > kMaxFramesPerPhoneme) return false;
    return true;
}

int UnitPlanner::Prosody(const UnitPlan& plan, const Candidate& c) const {
    const VoiceUnits& units = voice_.Units();
    int shortness = 0, voiced = 0, fricatives = 0;
    double squares = 0;
    int64_t fricativeLength = 0;
    for (int p = c.first; p <= c.last; ++p) {
        const PlannedPhoneme& target = plan.phonemes[p];
        if (IsVoiced(target.code)) {
            Segment s = units.ReadSegment(c.unit, c.UnitPos(p));
            int n = s.PeriodCount();
            int frames = target.lastFrame - target.firstFrame;
            if (3 * n < frames)
                shortness += 2;
            else if (2 * n < frames)
                shortness += 1;
            int middle = std::clamp<int>((target.firstFrame + target.lastFrame) / 2, 0,
                                         static_cast<int>(plan.frameF0.size()) - 1);
            double want = static_cast<double>(rate_) / plan.frameF0[middle];
            double diff = s.MiddlePeriodLength() - want;
            squares += diff * diff;
            ++voiced;
        } else if (IsVoicelessFricative(target.code)) {
            int64_t len = units.ReadSegment(c.unit, c.UnitPos(p)).TotalLength();
            fricativeLength += std::max<int64_t>(len, 0);
            ++fricatives;
        }
    }
    int pitchCost = voiced ? static_cast<int>(std::lround(squares / voiced + 0.5) * 0.8) : 0;
    int lengthTerm = 0;
    if (fricatives)
        lengthTerm = -static_cast<int>(std::lround(static_cast<double>(fricatives) * rate_ * 5 /
                                                       std::max<int64_t>(fricativeLength, 1) +
                                                   0.5));
    return lengthTerm - 1000 * shortness - pitchCost;
}

void UnitPlanner::ScanList(const UnitPlan& plan, size_t j, uint16_t list, bool fallback,
                           std::vector<Candidate>& out) const {
    const ContextIndex& index = voice_.Index();
    const VoiceUnits& units = voice_.Units();
    const auto& ph = plan.phonemes;
    const int n = static_cast<int>(ph.size());
    auto target = [&](int p) { return p < n ? ph[p].code : kEnd; };
    CandidateRange range = index.List(list);
    if (range.count > kMaxListRecords) return;
    // A fallback list matches the phoneme and its right neighbour only.
    const int matchedRight = fallback ? 1 : 2;
    std::vector<Candidate> records;
    for (uint32_t i = range.start; i < range.start + range.count; ++i) {
        int u = index.CandidateUnit(i);
        int e = index.CandidatePosition(i);
        int segs = static_cast<int>(units.SegmentCount(u));
        auto unitAt = [&](int k) -> std::optional<uint8_t> {
            if (k < 0 || k >= segs) return std::nullopt;
            return units.PhonemeCode(u, k);
        };
        // A unit that ends before the key does (found through the
        // silence-for-end column) cannot speak it.
        if (e + matchedRight >= segs) continue;
        int ahead = matchedRight + 1;  // the first phoneme past the matched ones
        uint8_t near = target(static_cast<int>(j) + matchedRight);
        uint8_t want = target(static_cast<int>(j) + ahead);
        auto have = unitAt(e + ahead);
        bool right = IsSilence(near) || (have && *have == want);
        int substitution = IsSilence(near) ? 0 : !have ? -100 : SubstitutionScore(*have, want);
        for (int d = 0;; ++d) {
            int g = static_cast<int>(j) - d;
            Candidate c;
            c.unit = u;
            c.first = g;
            c.last = static_cast<int>(j) + matchedRight;
            c.unitAtFirst = e - d;
            c.depth = d;
            c.right = right;
            c.fallback = fallback;
            if (g < 0 || e - d < 0) break;
            if (IsSilence(ph[g].code)) {
                c.cost = substitution;
                c.matched = true;
                records.push_back(c);
                break;
            }
            // A unit that does not start with silence ends the walk here.
            auto unitLeft = unitAt(e - d - 1);
            if (!unitLeft || g == 0) break;
            uint8_t targetLeft = ph[g - 1].code;
            auto context = ContextScore(ph[g].code, targetLeft, *unitLeft);
            bool same = targetLeft == *unitLeft;
            if (context) {
                c.cost = *context + substitution;
                c.matched = same;
                records.push_back(c);
            }
            if (!same) break;
        }
    }
    // The best few at the shallowest and the deepest depths reached.
    std::map<int, std::vector<Candidate>> byDepth;
    for (Candidate& c : records) {
        c.score = c.cost + Prosody(plan, c) + kDepthBonus * (c.depth + 3) +
                  (fallback ? kFallbackBase : kCandidateBase);
        byDepth[c.depth].push_back(c);
    }
    size_t rank = 0;
    for (auto& [depth, list] : byDepth) {
        if (rank >= kKeptDepths && rank + kKeptDepths < byDepth.size()) {
            ++rank;
            continue;
        }
        ++rank;
        std::stable_sort(list.begin(), list.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        if (list.size() > kKeptPerDepth) list.resize(kKeptPerDepth);
        out.insert(out.end(), list.begin(), list.end());
    }
}

std::vector<UnitPlanner::Candidate> UnitPlanner::FindCandidates(const UnitPlan& plan) const {
    const ContextIndex& index = voice_.Index();
    const auto& ph = plan.phonemes;
    const int n = static_cast<int>(ph.size());
    auto target = [&](int p) { return p < n ? ph[p].code : kEnd; };
    std::vector<Candidate> out;
    Candidate start;
    start.kind = Candidate::Kind::Start;
    out.push_back(start);
    for (int j = 0; j + 2 < n; ++j) {
        uint8_t third = target(j + 3);
        if (!IsVowelClass(third) && !IsSilence(third)) continue;
        if (auto list = index.Lookup(ph[j].code, ph[j + 1].code, ph[j + 2].code))
            ScanList(plan, j, *list, false, out);
    }
    std::vector<bool> covered(n, false);
    covered[0] = true;
    for (const Candidate& c : out)
        for (int p = c.first; p <= c.last && p < n; ++p) covered[p] = true;
    // Uncovered phonemes: any unit with the phoneme and its right
    // neighbour, else with its left neighbour and the phoneme.
    for (int p = 1; p + 1 < n; ++p) {
        if (covered[p] || IsSilence(ph[p].code)) continue;
        size_t before = out.size();
        // Units list a phoneme before silence under silence, also at the end.
        uint8_t next = IsSilence(ph[p + 1].code) ? kSil : ph[p + 1].code;
        for (uint16_t list : index.ListsUnder(ph[p].code, next)) ScanList(plan, p, list, true, out);
        if (out.size() == before)
            for (uint16_t list : index.ListsUnder(ph[p - 1].code, ph[p].code))
                ScanList(plan, p - 1, list, true, out);
    }
    // Every silence can start a new chain; any other phoneme may be
    // silenced when no chain reaches past it.
    for (int p = 1; p < n; ++p) {
        Candidate c;
        c.kind = IsSilence(ph[p].code) ? Candidate::Kind::Silence : Candidate::Kind::Gap;
        c.first = c.last = p;
        c.score = c.kind == Candidate::Kind::Gap ? kSilencedScore : 0;
        out.push_back(c);
    }
    Order(out);
    return out;
}

void UnitPlanner::Order(std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return std::tie(a.first, a.last) < std::tie(b.first, b.last);
                     });
    if (candidates.size() > kDedupAbove) {
        auto same = [](const Candidate& a, const Candidate& b) {
            return a.kind == Candidate::Kind::Unit && b.kind == Candidate::Kind::Unit &&
                   a.unit == b.unit && a.first == b.first && a.last == b.last;
        };
        candidates.erase(std::unique(candidates.begin(), candidates.end(), same),
                         candidates.end());
    }
}

bool UnitPlanner::AddStandIns(const UnitPlan& plan, int p, std::vector<Candidate>& out) const {
    const ContextIndex& index = voice_.Index();
    const VoiceUnits& units = voice_.Units();
    const auto& ph = plan.phonemes;
    const int n = static_cast<int>(ph.size());
    const uint8_t x = ph[p].code;
    const uint8_t left = ph[p - 1].code;
    const uint8_t right = p + 1 < n ? ph[p + 1].code : kEnd;
    // Recordings of x before the target's right neighbour, else after its
    // left neighbour, else anywhere; `shift` is x's place after the list's
    // first phoneme.
    struct Source {
        std::vector<uint16_t> lists;
        int shift;
    };
    std::vector<Source> sources;
    sources.push_back({index.ListsUnder(x, IsSilence(right) ? kSil : right), 0});
    sources.push_back({index.ListsUnder(left, x), 1});
    Source anywhere{{}, 0};
    for (uint8_t q = kSil; q <= kEnd; ++q)
        for (uint16_t list : index.ListsUnder(x, q)) anywhere.lists.push_back(list);
    sources.push_back(anywhere);

    std::vector<Candidate> found;
    for (const Source& source : sources) {
        for (uint16_t list : source.lists) {
            CandidateRange range = index.List(list);
            if (range.count > kMaxListRecords) continue;
            for (uint32_t i = range.start; i < range.start + range.count; ++i) {
                int u = index.CandidateUnit(i);
                int e = index.CandidatePosition(i) + source.shift;
                int segs = static_cast<int>(units.SegmentCount(u));
                if (e < 1 || e + 1 >= segs || units.PhonemeCode(u, e) != x) continue;
                uint8_t unitLeft = units.PhonemeCode(u, e - 1);
                uint8_t unitRight = units.PhonemeCode(u, e + 1);
                Candidate c;
                c.unit = u;
                c.first = c.last = p;
                c.unitAtFirst = e;
                c.fallback = true;
                c.matched = unitLeft == left;
                c.right = IsSilence(right) ? IsSilence(unitRight) : unitRight == right;
                int substitution = IsSilence(right) ? 0 : SubstitutionScore(unitRight, right);
                c.cost = ContextScore(x, left, unitLeft).value_or(kWorstContext) + substitution;
                c.score = c.cost + Prosody(plan, c) + kDepthBonus * 3 + kFallbackBase;
                found.push_back(c);
            }
        }
        if (!found.empty()) break;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    if (found.size() > kKeptPerDepth) found.resize(kKeptPerDepth);
    out.insert(out.end(), found.begin(), found.end());
    return !found.empty();
}

std::optional<std::vector<UnitPlanner::Candidate>> UnitPlanner::BestPath(
    const UnitPlan& plan, const std::vector<Candidate>& candidates) const {
    const VoiceUnits& units = voice_.Units();
    const auto& ph = plan.phonemes;
    const int n = static_cast<int>(ph.size());
    auto unitPhoneme = [&](const Candidate& c, int p) -> uint8_t {
        if (c.StartLike()) return kSil;
        int k = c.UnitPos(p);
        if (k < 0 || k >= static_cast<int>(units.SegmentCount(c.unit))) return kSil;
        return units.PhonemeCode(c.unit, k);
    };
    // The best path so far ending at each phoneme, kept per property of the
    // predecessor that the join scores read, so that each candidate looks
    // at a handful of entries instead of every earlier candidate.
    enum Ending : uint8_t { kStartLike, kVowel, kQOrN, kOther, kEndings };
    struct Best {
        int64_t path = std::numeric_limits<int64_t>::min();
        int index = -1;
    };
    std::vector<std::array<Best, kEndings>> between(n);
    // Inside a phoneme: by the predecessor's phonemes before and after the
    // join and what its recording of the phoneme can be joined with.
    using InnerKey = std::tuple<uint8_t, uint8_t, JoinClass>;
    std::vector<std::map<InnerKey, Best>> inner(n);

    std::vector<Candidate> work(candidates);
    auto offer = [](Best& b, int64_t path, int index) {
        if (path > b.path) b = {path, index};
    };
    for (int ci = 0; ci < static_cast<int>(work.size()); ++ci) {
        Candidate& c = work[ci];
        if (c.kind == Candidate::Kind::Start) {
            c.path = c.score;
        } else {
            const int p = c.first;
            const uint8_t x = ph[p].code;
            // Joins between phonemes.
            if (p > 0) {
                for (int k = 0; k < kEndings; ++k) {
                    const Best& b = between[p - 1][k];
                    if (b.index < 0) continue;
                    int join = 0;
                    if (k != kStartLike && !c.StartLike()) {
                        if (IsVowelAO(x))
                            join = k == kVowel ? -1000 : -2000;
                        else if (x == kN || x == kR || x == kW || x == kY || x == kCN || x == kM ||
                                 x == kNg || x == kZ || x == kJ || x == kD || x == kHy || x == kH)
                            join = -1000;
                        if (k == kQOrN) join -= 1000;
                    }
                    int64_t total = b.path + join + c.score;
                    if (total > c.path) {
                        c.path = total;
                        c.back = b.index;
                    }
                }
            }
            // Joins inside the phoneme, for what the joined builder can share.
            if (c.kind != Candidate::Kind::Gap) {
                JoinClass mine = c.StartLike()
                                     ? JoinClass::Any
                                     : JoinClassOf(x, units.ReadSegment(c.unit, c.UnitPos(p)));
                uint8_t prevMine = unitPhoneme(c, p - 1);
                uint8_t next = unitPhoneme(c, p + 1);
                uint8_t afterNext = unitPhoneme(c, p + 2);
                for (const auto& [key, b] : inner[p]) {
                    auto [prevTheirs, nextTheirs, theirs] = key;
                    bool fits =
                        mine == JoinClass::Any || theirs == JoinClass::Any || mine == theirs;
                    if (!fits || mine == JoinClass::None || theirs == JoinClass::None) continue;
                    int join = 0;
                    const Candidate& pred = work[b.index];
                    if (!pred.StartLike() && !c.StartLike()) {
                        if (x == kQ && (next == kF || next == kS || next == kSh)) join -= 1000;
                        if (IsDevoicedVowel(x)) join -= 1000;
                        if (prevTheirs != prevMine) {
                            if (IsPalatalised(prevTheirs) && IsPalatalised(prevMine)) join -= 100;
                            if (x == kN) join -= 2000;
                        }
                        if (nextTheirs == kN && nextTheirs != next) join -= 1000;
                        if (IsVoicelessStop(next)) join -= 1000;
                        if (next == kQ && IsVoicelessStop(afterNext)) join -= 1000;
                    }
                    int64_t total = b.path + join + c.score;
                    if (total > c.path) {
                        c.path = total;
                        c.back = b.index;
                    }
                }
            }
            if (c.back < 0) continue;  // nothing reaches it
        }
        // Offer it to the candidates that start after it or inside its last phoneme.
        const int q = c.last;
        uint8_t atJoin = unitPhoneme(c, q);
        Ending ending = c.StartLike()                    ? kStartLike
                        : IsVowelAO(atJoin)              ? kVowel
                        : (atJoin == kQ || atJoin == kN) ? kQOrN
                                                         : kOther;
        offer(between[q][ending], c.path, ci);
        if (c.kind != Candidate::Kind::Gap) {
            JoinClass theirs =
                c.StartLike() ? JoinClass::Any
                              : JoinClassOf(ph[q].code, units.ReadSegment(c.unit, c.UnitPos(q)));
            offer(inner[q][{unitPhoneme(c, q - 1), unitPhoneme(c, q + 1), theirs}], c.path, ci);
        }
    }
    int best = -1;
    for (int ci = 0; ci < static_cast<int>(work.size()); ++ci)
        if (work[ci].last == n - 1 && work[ci].back >= 0 &&
            (best < 0 || work[ci].path > work[best].path))
            best = ci;
    if (best < 0) return std::nullopt;
    std::vector<Candidate> path;
    size_t unitsOnPath = 0;
    for (int ci = best; ci >= 0; ci = work[ci].back) {
        path.push_back(work[ci]);
        if (!work[ci].StartLike() && ++unitsOnPath > kMaxPathUnits) return std::nullopt;
        if (work[ci].kind == Candidate::Kind::Start) break;
    }
    std::reverse(path.begin(), path.end());
    if (path.front().kind != Candidate::Kind::Start) return std::nullopt;
    return path;
}

void UnitPlanner::ReadSegments(const std::vector<Candidate>& path, UnitPlan& plan) const {
    const VoiceUnits& units = voice_.Units();
    auto& ph = plan.phonemes;
    const int n = static_cast<int>(ph.size());
    for (const Candidate& c : path) {
        for (int p = c.first; p <= c.last && p < n; ++p) {
            PlannedPhoneme& t = ph[p];
            if (c.kind == Candidate::Kind::Gap) t.silenced = true;
            if (c.StartLike()) continue;
            ChosenSegment s;
            s.unit = c.unit;
            s.segment = c.UnitPos(p);
            s.recording = units.ReadSegment(c.unit, s.segment);
            s.amplitude = units.Amplitude(c.unit, s.segment);
            if (t.first.unit < 0)
                t.first = s;
            else
                t.second = s;
        }
    }
    auto unitCode = [&](const ChosenSegment& s, int offset) -> uint8_t {
        int k = s.segment + offset;
        if (s.unit < 0 || k < 0 || k >= static_cast<int>(units.SegmentCount(s.unit))) return kSil;
        return units.PhonemeCode(s.unit, k);
    };
    for (int p = 0; p < n; ++p) {
        PlannedPhoneme& t = ph[p];
        const uint8_t x = t.code;
        if (t.first.unit < 0) t.silenced = !IsSilence(x);
        if (IsSilence(x) || t.silenced) {
            t.asSilence = true;
            continue;
        }
        uint8_t mine = unitCode(t.first, 0);
        t.matchesPhoneme = mine == x || (IsSilence(mine) && IsSilence(x)) ||
                           (IsVoicelessStop(mine) && IsVoicelessStop(x));
        t.matchesLeft = p > 0 && unitCode(t.first, -1) == ph[p - 1].code;
        if (x == kQ) {
            uint8_t next = p + 1 < n ? ph[p + 1].code : kEnd;
            if (IsSilence(next) || IsVowelClass(next) || IsVoicelessStop(next)) {
                t.asSilence = true;
                continue;
            }
            if (unitCode(t.first, 1) != next) {
                if (next == kZ || next == kJ || next == kB || next == kD || next == kG ||
                    next == kH)
                    t.asSilence = true;
                else
                    t.leftOut = true;
                continue;
            }
        }
        uint8_t kind = t.first.recording.Descriptor();
        bool first = p == 1;
        if (kind == 5 && !first &&
            (x == kZ || x == kJ || x == kF || x == kHy || x == kH || x == kS || x == kSh))
            kind = 133;
        else if (kind == 13 && (x == kZ || x == kJ || x == kB || x == kD || x == kG || x == kH))
            kind = 141;
        else if (kind == 30 && !first && (x == kB || x == kD || x == kG || x == kGy))
            kind = 158;
        t.kind = kind;
    }
    // Transitions where the chosen unit changes between two phonemes.
    using voice_format::PartKind;
    for (int p = 0; p + 1 < n; ++p) {
        PlannedPhoneme& a = ph[p];
        PlannedPhoneme& b = ph[p + 1];
        if (a.asSilence || a.leftOut || b.leftOut || a.first.unit < 0) continue;
        const ChosenSegment& before = a.second ? *a.second : a.first;
        if (!b.asSilence && before.unit == b.first.unit && before.segment + 1 == b.first.segment)
            continue;
        const Segment& r = before.recording;
        bool endsPeriods = r.partCount > 0 && r.parts[r.partCount - 1].kind == PartKind::Periods;
        if (!endsPeriods) continue;
        if (!b.asSilence && b.first.unit >= 0) {
            PartKind opens = b.first.recording.parts[0].kind;
            if (opens == PartKind::Periods) {
                if (!(b.code == kJ && b.first.recording.Descriptor() == 13)) {
                    a.trailingTransition = true;
                    b.leadingTransition = true;
                }
                continue;
            }
        }
        if (!IsVowelAO(a.code) && a.code != kN) continue;
        bool bOpensQuiet = b.asSilence || b.first.unit < 0 ||
                           b.first.recording.parts[0].kind == PartKind::Closure ||
                           b.first.recording.parts[0].kind == PartKind::Stretch1;
        uint8_t theirs = unitCode(before, 1);
        bool targetStops = IsSilence(b.code) || IsVoicelessStop(b.code);
        bool unitStops = IsSilence(theirs) || IsVoicelessStop(theirs);
        if (bOpensQuiet && targetStops && !unitStops) a.trailingTransition = true;
    }
}

void UnitPlanner::SetAmplitudes(double baseF0, bool emphasis, UnitPlan& plan) const {
    auto& ph = plan.phonemes;
    const double logBase = baseF0 > 0 ? std::log(baseF0) : 0.0;
    auto ratioFor = [&](const ChosenSegment& s, double target) {
        double ratio = s.amplitude ? target / s.amplitude : 5.0;
        if (emphasis) ratio *= 1.5;
        return std::min(ratio, 5.0);
    };
    for (PlannedPhoneme& t : ph) {
        if (!IsVowelClass(t.code) || t.first.unit < 0) continue;
        int from = std::clamp(t.firstFrame, 0, static_cast<int>(plan.frameF0.size()) - 1);
        int to = std::clamp(t.lastFrame, from + 1, static_cast<int>(plan.frameF0.size()));
        double sum = 0;
        for (int f = from; f < to; ++f) sum += std::log(static_cast<double>(plan.frameF0[f]));
        double mean = sum / (to - from);
        const AmplitudeClass& m = amplitude_[t.code - kA];
        double target = baseF0 > 0 ? (mean - logBase) * m.slope + m.intercept : m.intercept;
        target = std::clamp(target, m.lower, m.upper);
        t.first.ratio = ratioFor(t.first, target);
        if (t.second) t.second->ratio = ratioFor(*t.second, target);
    }
    // A consonant before a vowel class is spoken at the vowel's level: the
    // ratio corrects the level of the vowel's recording, so it is the one of
    // the consonant's own recording that counts. A part of the consonant
    // from another unit than the vowel's takes the ratio of the vowel before
    // it when that is of its unit (the next unit's ratio raised a loud
    // recording's nasal by up to 11 dB over its neighbours). A devoiced
    // vowel's ratio lifts a whisper: a consonant before it takes it only
    // within the limit its noise has (2.0), or the voicing that runs into the
    // consonant would jump out by up to 14 dB.
    for (size_t p = 0; p + 1 < ph.size(); ++p) {
        if (IsVowelClass(ph[p].code) || !IsVowelClass(ph[p + 1].code)) continue;
        if (ph[p + 1].first.unit < 0) continue;
        double next = ph[p + 1].first.ratio;
        if (IsDevoicedVowel(ph[p + 1].code)) next = std::min(next, 2.0);
        const ChosenSegment* before = nullptr;
        if (p > 0 && IsVowelClass(ph[p - 1].code) && !IsDevoicedVowel(ph[p - 1].code))
            before = ph[p - 1].second ? &*ph[p - 1].second : &ph[p - 1].first;
        auto ratioOf = [&](const ChosenSegment& part) {
            if (part.unit != ph[p + 1].first.unit && before && before->unit == part.unit)
                return before->ratio;
            return next;
        };
        ph[p].first.ratio = ratioOf(ph[p].first);
        if (ph[p].second) ph[p].second->ratio = ratioOf(*ph[p].second);
    }
}

PlanResult UnitPlanner::Plan(const DurationRecords& durations, const std::vector<uint16_t>& contour,
                             double baseF0, bool emphasis, UnitPlan& plan,
                             const std::vector<int>* logF0) const {
    try {
        plan.commands.Reset();
        BuildPhonemes(durations, plan);
        if (plan.phonemes.size() > kMaxPlannedPhonemes) return PlanResult::NoPlan;
        if (!FrameF0(contour, logF0, plan)) return PlanResult::NoPlan;
        if (plan.phonemes.size() > 2) {
            std::vector<Candidate> candidates = FindCandidates(plan);
            auto path = BestPath(plan, candidates);
            // A phoneme that no chain of units reaches past is spoken by a
            // recording of itself from another context, joined on both
            // sides; silence only when the voice has none.
            std::vector<bool> tried(plan.phonemes.size(), false);
            while (path) {
                bool added = false;
                for (const Candidate& c : *path)
                    if (c.kind == Candidate::Kind::Gap && !tried[c.first]) {
                        tried[c.first] = true;
                        added = AddStandIns(plan, c.first, candidates) || added;
                    }
                if (!added) break;
                Order(candidates);
                path = BestPath(plan, candidates);
            }
            if (!path) return PlanResult::NoPlan;
            ReadSegments(*path, plan);
            SetAmplitudes(baseF0, emphasis, plan);
        } else {
            for (PlannedPhoneme& p : plan.phonemes) p.asSilence = true;
        }
        BuildUnits(plan, rate_);
        return plan.commands.Empty() ? PlanResult::NoPlan : PlanResult::Planned;
    } catch (const std::bad_alloc&) {
        return PlanResult::OutOfMemory;
    } catch (const std::exception&) {
        return PlanResult::NoPlan;  // a voice whose tables disagree: the chunk is passed over
    }
}

}  // namespace kelva::synthe
