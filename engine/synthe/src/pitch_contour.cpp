/*
 * Turns the duration records of one chunk into trapezoid commands and draws those as a pitch value
 * per 8-ms frame. MakePitchCommands sizes the contour, sets the base and, if intonation is on,
 * lets CommandBuilder walk the records once: accent ends yield accent commands, pauses and the
 * chunk end yield phrase commands, and a stop or question end adds the final movement. The walk
 * must follow record order, because an accent phrase's shape can depend on the phrase before it.
 * RasteriseLogF0 draws accents and phrases in separate arrays and adds them, and RasteriseContour
 * reduces the sums to table indices.
 */
#include "pitch_contour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelva::synthe {

namespace {

// onset and endOffset are distances from an anchor on the time axis, negative for earlier; rise
// and fall are lengths.
struct Timing {
    int onset, rise, endOffset, fall;  // ms before scaling
};

// One command can mix two classes: amplitude, onset and rise come from the class of its beginning,
// end offset and fall from the class of its end.
struct AccentClass {
    double amplitude;
    Timing byType[3];  // mora type 0, 1, 2
};

// Accent picks the row by arithmetic, so the order matters: rows 0 to 2 are unaccented phrases at
// the chunk's start, middle and end, 3 to 5 accent 1, 6 to 8 accent 2, 9 to 11 later accents. Rows
// 12 and 13 serve opening unaccented phrases of two and one morae, row 15 a closing phrase with
// more than one mora after a later accent.
constexpr AccentClass kAccentClasses[16] = {
    {0.28, {{-80, 120, -20, 140}, {-140, 180, -20, 140}, {-120, 160, -20, 140}}},
    {0.28, {{-80, 120, -20, 140}, {-140, 180, -20, 140}, {-120, 160, -20, 140}}},
    {0.28, {{-80, 120, -10, 160}, {-140, 180, -10, 160}, {-120, 160, -10, 160}}},
    {0.28, {{-60, 120, -20, 160}, {-100, 160, -40, 200}, {-80, 140, -30, 180}}},
    {0.34, {{-60, 120, -20, 160}, {-100, 160, -40, 200}, {-80, 140, -30, 180}}},
    {0.34, {{-60, 120, -20, 160}, {-100, 160, -40, 200}, {-80, 140, -30, 180}}},
    {0.28, {{-100, 140, 0, 140}, {-140, 180, -30, 180}, {-120, 160, -20, 160}}},
    {0.30, {{-100, 140, 0, 140}, {-140, 180, -30, 180}, {-120, 160, -20, 160}}},
    {0.32, {{-100, 140, 0, 140}, {-140, 180, -30, 180}, {-120, 160, -20, 160}}},
    {0.30, {{-80, 120, -30, 180}, {-120, 180, -80, 180}, {-100, 160, -60, 180}}},
    {0.34, {{-80, 120, -30, 180}, {-120, 160, -80, 180}, {-100, 140, -60, 180}}},
    {0.25, {{-80, 120, -20, 90}, {-120, 160, -100, 120}, {-100, 140, -60, 100}}},
    {0.24, {{-100, 120, -20, 140}, {-100, 120, -20, 140}, {-100, 120, -20, 140}}},
    {0.28, {{-100, 140, -20, 140}, {-160, 200, -20, 140}, {-140, 180, -20, 140}}},
    {0.0, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {0.34, {{-80, 120, -30, 180}, {-120, 160, -80, 180}, {-100, 140, -60, 180}}},
};

// Accent timings of the phrase-insertion path, per class and mora type.
constexpr Timing kTemplateAccentTimings[16][3] = {
    {{-100, 120, -10, 150}, {-120, 120, -10, 150}, {-140, 140, -10, 150}},
    {{-120, 120, -20, 140}, {-140, 140, -20, 140}, {-160, 160, -20, 140}},
    {{-120, 120, -40, 140}, {-140, 140, -40, 140}, {-160, 160, -40, 140}},
    {{-30, 100, 0, 140}, {-50, 100, 0, 140}, {-70, 100, 20, 160}},
    {{-30, 100, 0, 140}, {-50, 100, 0, 140}, {-70, 100, 20, 160}},
    {{-30, 100, 0, 140}, {-50, 100, 0, 140}, {-70, 100, 20, 160}},
    {{-80, 120, 0, 150}, {-80, 120, -20, 150}, {-120, 120, -30, 150}},
    {{-80, 120, 0, 150}, {-80, 120, -20, 150}, {-120, 120, -30, 150}},
    {{-80, 120, 0, 150}, {-80, 120, -20, 150}, {-120, 120, -30, 150}},
    {{-120, 140, -30, 180}, {-120, 140, -30, 180}, {-140, 140, -30, 180}},
    {{-120, 120, -30, 180}, {-120, 120, -30, 180}, {-120, 120, -30, 180}},
    {{-80, 130, -30, 180}, {-80, 130, -30, 180}, {-80, 130, -30, 180}},
    {{-70, 70, -10, 150}, {-70, 70, -10, 150}, {-70, 70, -10, 150}},
    {{-70, 70, -10, 150}, {-70, 70, -10, 150}, {-70, 70, -10, 150}},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {{-120, 120, -20, 90}, {-120, 120, -80, 130}, {-120, 120, -150, 150}},
};
constexpr double kTemplateAmplitude = 0.82;

// Phrase-command rule rows of the phrase-insertion path (onset, rise,
// hold in ms): at the chunk start and after a pause.
constexpr int kTemplatePhraseRows[2][3] = {{-200, 200, 50}, {-100, 200, 50}};

// Onset counts from the end of the breath group's first consonant, rise and hold follow on from
// it, and fallLead is how long before the chunk's end the fall is over.
struct PhraseType {
    int onset, rise, hold, fallLead;
    double amplitude;
};
// At the chunk's start, after "／", after "／／".
constexpr PhraseType kPhraseTypes[3] = {
    {-500, 550, 300, 100, 0.38}, {-100, 170, 300, 100, 0.31}, {-100, 170, 300, 100, 0.32}};

constexpr double kQuestionRiseMs = 140;
constexpr double kQuestionRise[4] = {0.7, 0.4, 0.8, 0.6};
constexpr double kStatementFallMs = 150;
constexpr double kStatementFall = -0.1;

// Floor of x + 0.5 rounds halves upward on both sides of zero, which matters as onsets may lie
// before the chunk: 12 ms gives frame 2, -500 ms gives frame -62.
int NearestFrame(double ms) {
    return static_cast<int>(std::floor(ms / kFrameMs + 0.5));
}

int ToLogUnits(double v) {
    return static_cast<int>(std::lround(v * kLogF0Scale));
}

// Relies on the numeric order of the consonant codes. The result indexes the timing tables, so it
// must stay within 0 to 2.
int MoraType(uint8_t consonant) {
    if (consonant == consonant::kNone) return 0;
    return consonant >= consonant::kF ? 1 : 2;
}

// The angle bit is masked out so that a mark weighs the same with or without it; Accent applies
// the bit's own factor on top.
double MarkWeight(uint8_t accentEnd) {
    switch (accentEnd & ~item_code::kAngleBit) {
        case item_code::kAccentStar:
            return 0.6;
        case item_code::kAccentQuote:
            return 0.25;
        default:
            return 1.0;
    }
}

struct MoraTime {
    uint8_t consonant;
    double consonantMs;
    double vowelStart;
    double vowelMs;
};

struct PreviousPhrase {
    bool exists = false;
    bool accented = false;
    size_t morae = 0;
    int questionClass = 0;
};

class CommandBuilder {
  public:
    // Needs an intonation factor that is set, since it is dereferenced here. The chunk's end is
    // summed before the walk because a phrase command made at the first pause already falls
    // towards it.
    CommandBuilder(const DurationRecords& records, const ContourSettings& s)
        : records_(records),
          g_(7.0 / s.speechRate),
          intonation_(*s.intonationFactor),
          template_(s.phraseTemplate) {
        for (const DurationRecord& r : records) {
            if (IsChunkEnd(Item{r.code, 0})) break;
            // An accent end's value is the accent position, not a time, so it stays out of the
            // sum.
            if (!IsAccentEnd(Item{r.code, 0})) chunkEnd_ += r.value;
        }
    }

    void Run(PitchCommands& out) {
        double t = 0;
        double groupStart = 0;
        // -1 stands for no consonant yet, so that a first consonant of 0 ms is kept and not
        // replaced by a later one.
        double groupFirstConsonant = -1;
        size_t groupMorae = 0;
        int groupType = 0;
        std::vector<MoraTime> phrase;
        std::vector<MoraTime> chunkMorae;
        double phraseStart = 0;
        for (size_t i = 0; i < records_.size(); ++i) {
            const DurationRecord& r = records_[i];
            Item asItem{r.code, 0};
            if (IsConsonantRecord(r)) {
                if (phrase.empty()) phraseStart = t;
                if (groupFirstConsonant < 0) groupFirstConsonant = r.value;
                phrase.push_back({r.code, static_cast<double>(r.value), t + r.value, 0});
                t += r.value;
            } else if (IsVowelRecord(r)) {
                if (!phrase.empty()) phrase.back().vowelMs = r.value;
                // Copied only now that the vowel's length is in, since Final needs it and phrase
                // is emptied at the accent end.
                if (!phrase.empty()) chunkMorae.push_back(phrase.back());
                ++groupMorae;
                t += r.value;
            } else if (IsAccentEnd(asItem)) {
                bool last = i + 1 < records_.size() && IsChunkEnd(Item{records_[i + 1].code, 0});
                if (!phrase.empty()) Accent(out, phrase, phraseStart, t, r, last);
                phrase.clear();
            } else if (IsPause(asItem) || IsChunkEnd(asItem)) {
                bool end = IsChunkEnd(asItem);
                if (groupMorae > 0 && template_) {
                    TemplatePhrase(out, groupType, groupStart, t,
                                   std::max(groupFirstConsonant, 0.0), groupMorae, end);
                } else if (groupMorae > 0) {
                    Phrase(out, groupType, groupStart, std::max(groupFirstConsonant, 0.0),
                           groupMorae, end);
                }
                // Runs after the last Accent, whose question class sets the height of the rise.
                // Chunks that end in another way get no final command.
                if (end && (r.code == item_code::kEndStop || r.code == item_code::kEndQuestion) &&
                    !chunkMorae.empty())
                    Final(out, chunkMorae, r.code == item_code::kEndQuestion);
                phrase.clear();
                t += r.value;
                groupStart = t;
                groupFirstConsonant = -1;
                groupMorae = 0;
                groupType = r.code == item_code::kShortPause  ? 1
                            : r.code == item_code::kLongPause ? 2
                                                              : 0;
                if (end) break;
            }
        }
    }

  private:
    // Settles the accent position, then the classes of the beginning and the end, then the anchors
    // their timings count from. Needs at least one mora in m.
    void Accent(PitchCommands& out, const std::vector<MoraTime>& m, double phraseStart,
                double phraseEnd, const DurationRecord& r, bool last) {
        const size_t k = m.size();
        const size_t p = r.value;
        // An accent on the last mora of a longer phrase sounds as none.
        size_t a = (p == k && k > 1) ? 0 : p;
        // Also drops positions beyond the phrase, such as 5 in three morae, so that m[a] below
        // exists. A single mora keeps accent 1.
        if (a >= 2 && a >= k) a = 0;
        const bool first = !prev_.exists;
        int c1, c2;
        // The chunk's only phrase begins like a first phrase and ends like a last one: three morae
        // with accent 1 take the rise of row 3 and the fall of row 5.
        if (first && last) {
            if (a == 0) {
                c2 = 2;
                c1 = k == 1 ? 13 : k == 2 ? 12 : 0;
            } else if (a == 1) {
                c2 = 5, c1 = 3;
            } else if (a == 2) {
                c2 = 8, c1 = 6;
            } else {
                c2 = 11, c1 = 9;
                if (k != a + 1) c1 = c2 = 15;
            }
        } else {
            // h is the phrase's place, 0 first, 1 middle, 2 last, and is added to the first row of
            // the accent's group: accent 2 in the middle gives row 1 + 6 = 7.
            int h = first ? 0 : last ? 2 : 1;
            if (a == 0) {
                c1 = c2 = h;
                if (h == 0 && k <= 2) c1 = c2 = k == 1 ? 13 : 12;
            } else if (a == 1) {
                c1 = c2 = h + 3;
            } else if (a == 2) {
                c1 = c2 = h + 6;
            } else {
                c1 = c2 = h + 9;
                if (h == 2 && k != a + 1) c1 = c2 = 15;
            }
        }

        double onsetAnchor, endAnchor;
        int onsetType, endType;
        if (a == 0) {
            if (k >= 2) {
                onsetAnchor = m[1].vowelStart;
                onsetType = MoraType(m[1].consonant);
            } else {
                onsetAnchor = phraseStart + m[0].consonantMs;
                onsetType = MoraType(m[0].consonant);
            }
            endAnchor = phraseEnd;
            endType = 0;
        } else if (a == 1) {
            // After an unaccented phrase of two or more morae the rise is placed from the start of
            // the phrase, that is one consonant earlier.
            bool withConsonant = first || prev_.accented || prev_.morae < 2;
            onsetAnchor = phraseStart + (withConsonant ? m[0].consonantMs : 0);
            onsetType = MoraType(m[0].consonant);
            const MoraTime& e = k == 1 ? m[0] : m[1];
            endAnchor = e.vowelStart;
            endType = MoraType(e.consonant);
        } else {
            onsetAnchor = m[1].vowelStart;
            onsetType = MoraType(m[1].consonant);
            // The index counts from 0, so this is the mora after the accented one: with accent 3
            // the fall is placed at the fourth mora's vowel.
            endAnchor = m[a].vowelStart;
            endType = MoraType(m[a].consonant);
        }
        double s = 1.0;
        // This factor multiplies the mark's weight: a star with the angle bit on accent 2 gives
        // 0.6 x 1.75 = 1.05.
        if (r.code & item_code::kAngleBit) s = (a == 1 || a == 2) ? 1.75 : 1.5;
        if (template_) {
            // The template path has one amplitude for all classes, so unaccented phrases are
            // lowered to 0.8 here.
            TemplateAccentCommand(out, c1, c2, onsetType, endType, onsetAnchor, endAnchor,
                                  MarkWeight(r.code) * s * (a == 0 ? 0.8 : 1.0));
        } else {
            const Timing& on = kAccentClasses[c1].byType[onsetType];
            const Timing& off = kAccentClasses[c2].byType[endType];
            // At the normal rate a middle unaccented phrase with a type 2 onset anchored at 300 ms
            // starts at 300 - 120 = 180 ms and peaks at 180 + 160 = 340 ms, frames 23 and 43.
            double onset = onsetAnchor + g_ * on.onset;
            double peak = onset + g_ * on.rise;
            // In a short phrase the end can come before the rise is over; the hold then shrinks to
            // nothing and the fall follows the peak.
            double end = std::max(endAnchor + g_ * off.endOffset, peak);
            double fallEnd = end + g_ * off.fall;
            out.accents.push_back(
                {NearestFrame(onset), NearestFrame(peak), NearestFrame(end), NearestFrame(fallEnd),
                 ToLogUnits(MarkWeight(r.code) * kAccentClasses[c1].amplitude * intonation_ * s)});
        }

        // The class packs two bits and picks one of four question heights. A one-mora phrase moves
        // the previous phrase's low bit up and adds its own accent: unaccented after class 3 gives
        // 2, a rise of 0.8.
        int question;
        if (k == 1) {
            question = ((prev_.questionClass & 1) << 1) + (a > 0 ? 1 : 0);
        } else if (k == 2) {
            question = a == 1 ? 2 : 1;
        } else {
            question = a == 0 ? 3 : a == k - 1 ? 2 : 0;
        }
        // Set last, since the code above still reads the previous phrase.
        prev_ = {true, a > 0, k, question};
    }

    void Phrase(PitchCommands& out, int type, double groupStart, double firstConsonant,
                size_t morae, bool lastGroup) {
        const PhraseType& pt = kPhraseTypes[type];
        // Groups of up to three morae keep the unscaled times at any speech rate.
        double scale = morae >= 4 ? g_ : 1.0;
        double onset = groupStart + firstConsonant + scale * pt.onset;
        double peak = onset + scale * pt.rise;
        double end = peak + scale * pt.hold;
        double fallEnd = chunkEnd_ - scale * pt.fallLead;
        // The fall gets at least 600 ms. For an opening group whose hold ends at 430 ms in a chunk
        // of 1000 ms, 1000 - 100 = 900 leaves 470, so it ends at 1030 ms, beyond the chunk.
        if (fallEnd - end < 600) fallEnd = std::max(end + 600, chunkEnd_);
        int endFrame = NearestFrame(end);
        int fallFrame = NearestFrame(fallEnd);
        int chunkEndFrame = NearestFrame(chunkEnd_);
        if (endFrame >= fallFrame) {
            fallFrame = (endFrame + chunkEndFrame) / 2;
            if (fallFrame <= endFrame + 50) fallFrame = chunkEndFrame;
            if (fallFrame == endFrame) fallFrame = endFrame + 1;
        }
        double amplitude = intonation_ * pt.amplitude;
        if (lastGroup && morae == 1) amplitude *= 0.8;
        out.phrases.push_back(
            {NearestFrame(onset), NearestFrame(peak), endFrame, fallFrame, ToLogUnits(amplitude)});
    }

    // The accent command of a template's accent phrase: the segment's
    // timings where it gives them, else the phrase-insertion class table;
    // the amplitude scaled by the segment's share.
    void TemplateAccentCommand(PitchCommands& out, int c1, int c2, int onsetType, int endType,
                               double onsetAnchor, double endAnchor, double weight) {
        TemplateAccent t;
        if (accentIndex_ < template_->accents.size()) t = template_->accents[accentIndex_];
        // Moves on even past the template's entries, where the defaults apply: full share and the
        // rule's timings.
        ++accentIndex_;
        const Timing& on = kTemplateAccentTimings[c1][onsetType];
        const Timing& off = kTemplateAccentTimings[c2][endType];
        double onset = onsetAnchor + g_ * t.onset.value_or(on.onset);
        double peak = onset + g_ * t.rise.value_or(on.rise);
        double end = std::max(endAnchor + g_ * t.endOffset.value_or(off.endOffset), peak);
        double fallEnd = end + g_ * t.fall.value_or(off.fall);
        // Keeps the frames in order whatever the template says: no start before the previous
        // accent's peak, and a rise and a fall of at least one frame.
        int startFrame = std::max(NearestFrame(onset), lastAccentPeak_);
        int peakFrame = std::max(NearestFrame(peak), startFrame + 1);
        int endFrame = std::max(NearestFrame(end), peakFrame);
        int fallFrame = std::max(NearestFrame(fallEnd), endFrame + 1);
        lastAccentPeak_ = peakFrame;
        double share = std::clamp(t.share, 0.0, 1.0);
        out.accents.push_back({startFrame, peakFrame, endFrame, fallFrame,
                               ToLogUnits(intonation_ * weight * share * kTemplateAmplitude)});
    }

    // The phrase command of a template's breath group: the phrase item's
    // times where it gives them, else the phrase-insertion rule rows.
    void TemplatePhrase(PitchCommands& out, int type, double groupStart, double groupEnd,
                        double firstConsonant, size_t morae, bool lastGroup) {
        TemplateGroup t;
        if (groupIndex_ < template_->groups.size()) t = template_->groups[groupIndex_];
        ++groupIndex_;
        const int* row = kTemplatePhraseRows[type == 0 ? 0 : 1];
        double onset = groupStart + firstConsonant + g_ * t.onset.value_or(row[0]);
        if (onset < lastPhraseEnd_) onset = lastPhraseEnd_;
        double peak = onset + g_ * t.rise.value_or(row[1]);
        double end = peak + g_ * t.hold.value_or(row[2]);
        // The hold stops 50 ms, scaled by the rate, before the chunk's end, but never before the
        // peak.
        end = std::max(std::min(end, chunkEnd_ - 50 * g_), peak);
        if (morae <= 3) end = peak;
        double fallEnd = chunkEnd_;
        // A positive fallLead moves the fall's end later here, in proportion to the group's real
        // length: -100 ms with a reference of 1000 ms and a group of 1500 ms gives -150 ms at the
        // normal rate. Without a positive reference there is no shift, which also keeps the
        // division valid.
        if (t.fallLead && t.referenceMs && *t.referenceMs > 0)
            fallEnd += std::clamp(g_ * *t.fallLead * ((groupEnd - groupStart) / *t.referenceMs),
                                  -10000.0, 10000.0);
        lastPhraseEnd_ = end;
        int endFrame = NearestFrame(end);
        double share = t.share ? std::clamp(*t.share, 0.0, 1.0) * kTemplateAmplitude
                               : kPhraseTypes[type].amplitude;
        double amplitude = intonation_ * share;
        if (lastGroup && morae == 1) amplitude *= 0.8;
        out.phrases.push_back({NearestFrame(onset), NearestFrame(peak), endFrame,
                               std::max(NearestFrame(fallEnd), endFrame + 1),
                               ToLogUnits(amplitude)});
    }

    // Needs at least one mora. The question rise ends with the last vowel and lasts 140 ms at the
    // normal rate, or as long as the vowel if that is shorter; the statement fall starts at the
    // vowel of the last mora but one.
    void Final(PitchCommands& out, const std::vector<MoraTime>& morae, bool question) {
        const MoraTime& lastMora = morae.back();
        double start, end;
        double amplitude;
        if (question) {
            end = lastMora.vowelStart + lastMora.vowelMs;
            start = std::max(lastMora.vowelStart, end - kQuestionRiseMs * g_);
            amplitude = kQuestionRise[prev_.questionClass & 3];
        } else {
            start = morae.size() > 1 ? morae[morae.size() - 2].vowelStart : lastMora.vowelStart;
            end = start + kStatementFallMs * g_;
            amplitude = kStatementFall;
        }
        out.final = FinalCommand{NearestFrame(start), NearestFrame(end),
                                 ToLogUnits(intonation_ * amplitude)};
    }

    const DurationRecords& records_;
    const double g_;
    const double intonation_;
    double chunkEnd_ = 0;  // ms up to the chunk's end record
    PreviousPhrase prev_;
    const TemplateProsody* template_;
    size_t accentIndex_ = 0, groupIndex_ = 0;
    int lastAccentPeak_ = INT32_MIN;  // frame
    double lastPhraseEnd_ = -1e9;     // ms
};

// Writes a trapezoid into contour, keeping the larger value per frame.
// The fall of a phrase command is recomputed exactly every resync frames,
// so that its long integer steps do not drift.
void DrawShape(const ShapeCommand& c, std::vector<int>& contour, int resync) {
    // Drops frames outside the contour, which commands that start before the chunk or fall beyond
    // it do produce.
    auto put = [&](int f, int v) {
        if (f >= 0 && f < static_cast<int>(contour.size())) contour[f] = std::max(contour[f], v);
    };
    if (c.peak > c.start) {
        // Integer division can make the rise end a little low: 1000 units over 30 frames step by
        // 33 and reach 990, and the hold then goes on at 1000.
        int step = c.amplitude / (c.peak - c.start);
        for (int f = c.start + 1; f <= c.peak; ++f) put(f, step * (f - c.start));
    }
    for (int f = c.peak + 1; f <= c.end; ++f) put(f, c.amplitude);
    if (c.fallEnd > c.end) {
        int span = c.fallEnd - c.end;
        int step = c.amplitude / span;
        int v = c.amplitude;
        for (int f = c.end + 1; f <= c.fallEnd; ++f) {
            // With 1000 units falling over 300 frames the step is 3; after 128 frames the steps
            // alone would give 616, while the exact value is 573.
            if (resync > 0 && (f - c.end) % resync == 0) {
                v = static_cast<int>(static_cast<long long>(c.fallEnd - f) * c.amplitude / span);
            } else {
                v -= step;
            }
            put(f, v);
        }
    }
}

}  // namespace

int BaseLogF0(double f0) {
    // The negated test also sends NaN to 0.
    if (!(f0 >= 44.698)) return 0;
    // Just above the threshold the log still rounds to -1; the contour is
    // unsigned.
    return std::max(0, static_cast<int>(std::lround((std::log(f0) - kLogF0Origin) * kLogF0Scale)));
}

PitchCommands MakePitchCommands(const DurationRecords& records, const ContourSettings& settings) {
    PitchCommands out;
    long long total = 0;
    for (const DurationRecord& r : records)
        if (!IsAccentEnd(Item{r.code, 0})) total += r.value;
    // Frames start at 0 ms, so 1000 ms give 126 frames and a chunk without any length still gives
    // one.
    out.frameCount = static_cast<int>(total / kFrameMs + 1);
    out.base = BaseLogF0(settings.baseF0);
    if (settings.intonationFactor) CommandBuilder(records, settings).Run(out);
    return out;
}

std::vector<int> RasteriseLogF0(const PitchCommands& c) {
    const size_t n = static_cast<size_t>(std::max(c.frameCount, 0));
    std::vector<int> accent(n, 0), phrase(n, 0);
    for (const ShapeCommand& a : c.accents) DrawShape(a, accent, 0);
    for (const ShapeCommand& p : c.phrases) DrawShape(p, phrase, 128);
    // Added after drawing, as the larger-value rule of DrawShape would otherwise compare the
    // commands with the base.
    for (int& v : phrase) v += c.base;
    if (c.final) {
        const FinalCommand& f = *c.final;
        for (size_t i = 0; i < n; ++i) {
            int frame = static_cast<int>(i);
            int add = 0;
            if (frame >= f.end) {
                add = f.amplitude;
            } else if (frame > f.start) {
                // Reached only for start < frame < end, so the divisor is positive. A fall of -819
                // over frames 100 to 119 has added -431 at frame 110.
                add = static_cast<int>(static_cast<long long>(f.amplitude) * (frame - f.start) /
                                       (f.end - f.start));
            }
            phrase[i] = std::max(phrase[i] + add, 0);
        }
    }
    std::vector<int> value(n);
    for (size_t i = 0; i < n; ++i)
        value[i] = std::clamp(accent[i], 0, 65535) + std::clamp(phrase[i], 0, 65535);
    return value;
}

// A step is 128 units, or 1/64 in the natural log, and adding 64 rounds to the nearest: 6596 gives
// 6660 / 128 = 52. The modulo keeps the index within 0 to 511 by wrapping.
uint16_t ContourIndex(int logF0) {
    return static_cast<uint16_t>(((logF0 + 64) / 128) % 512);
}

std::vector<uint16_t> RasteriseContour(const PitchCommands& c) {
    std::vector<int> value = RasteriseLogF0(c);
    std::vector<uint16_t> index(value.size());
    for (size_t i = 0; i < value.size(); ++i) index[i] = ContourIndex(value[i]);
    return index;
}

}  // namespace kelva::synthe
