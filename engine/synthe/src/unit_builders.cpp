/*
 * Lays out planned phonemes as unit commands along one running output clock. BuildUnits keeps a
 * single BuildClock for the chunk and hands it to a fresh Builder for each phoneme; Run picks a
 * layout by segment kind, and the layout writes silences, stretches and periods. Whatever is
 * written moves clock.time by the same number of samples, because the pitch lookup and the room
 * left are both read from that time. The clock also carries voicing and amplitude into the next
 * phoneme, so phonemes must be built in order.
 */
#include "unit_builders.h"

#include <algorithm>
#include <cmath>

namespace kelva::synthe {

using namespace phoneme;
using voice_format::PartKind;

// Only the sizes are compared, so a smooth contour of another length is ignored and the rounded
// one is used. The contour in use must hold at least one frame.
bool BuildClock::Smooth() const {
    return smoothF0 && smoothF0->size() == f0->size();
}

double BuildClock::ExactPeriodAt(uint64_t t) const {
    if (!Smooth()) return PeriodAt(t);
    const std::vector<double>& hz = *smoothF0;
    // Between the centres of the two frames around t.
    double at = static_cast<double>(t) / std::max<uint32_t>(frame, 1) - 0.5;
    double logF0;
    // Before the first centre and after the last there is nothing to blend with, so the edge value
    // holds. With 128-sample frames t = 160 gives at = 0.75: a quarter of frame 0 and three
    // quarters of frame 1, weighted in log F0, so halfway from 100 to 200 Hz is about 141 Hz.
    if (at <= 0 || hz.size() == 1) {
        logF0 = std::log(hz.front());
    } else if (at >= static_cast<double>(hz.size() - 1)) {
        logF0 = std::log(hz.back());
    } else {
        size_t f = static_cast<size_t>(at);
        double w = at - static_cast<double>(f);
        logF0 = (1 - w) * std::log(hz[f]) + w * std::log(hz[f + 1]);
    }
    // The lower bound keeps loops that add up periods moving; the upper one keeps the value within
    // uint16_t.
    return std::clamp(rate / std::exp(logF0), 1.0, 65535.0);
}

// The smooth path rounds, the per-frame path drops the fraction: at rate 16000, 150 Hz gives 107
// on the first and 106 on the second.
uint16_t BuildClock::PeriodAt(uint64_t t) const {
    if (Smooth()) return static_cast<uint16_t>(std::lround(ExactPeriodAt(t)));
    size_t frames = f0->size();
    // Times past the contour use its last frame.
    size_t f = std::min<uint64_t>(t / std::max<uint32_t>(frame, 1), frames - 1);
    // An F0 of zero or below counts as 1 Hz, which avoids a division by zero.
    int hz = std::max((*f0)[f], 1);
    return static_cast<uint16_t>(std::clamp<uint32_t>(rate / hz, 1, 0xFFFF));
}

// Reads the pitch ahead of the clock but does not move it; whoever writes the periods advances
// time. A length of 0 gives no periods.
std::vector<uint16_t> BuildClock::Generate(uint64_t length) const {
    std::vector<uint16_t> out;
    uint64_t sum = 0;
    double exact = 0;
    const bool smooth = Smooth();
    while (sum < length) {
        uint16_t p;
        if (smooth) {
            // Rounding the running end, not each period, keeps the error from piling up: at rate
            // 16000 a steady 150 Hz ends at 106.67, 213.33 and 320, giving periods of 107, 106 and
            // 107.
            exact += ExactPeriodAt(time + sum);
            p = static_cast<uint16_t>(
                std::clamp<int64_t>(std::llround(exact) - static_cast<int64_t>(sum), 1, 0xFFFF));
        } else {
            p = PeriodAt(time + sum);
        }
        out.push_back(p);
        sum += p;
    }
    // The last period goes when it overshoots by more than the sum would fall short without it:
    // for 240 samples at periods of 100, 300 is 60 over and 200 is 40 under, so two remain. A lone
    // period stays, so any length above 0 yields at least one.
    if (out.size() > 1 && sum - length > length - (sum - out.back())) out.pop_back();
    return out;
}

// Each period is read at the sample just before the one already counted after it. A count of 0 or
// less gives 0, and positions before time 0 are read at 0, so the sum can exceed end.
uint64_t BuildClock::SumBackwards(uint64_t end, int count) const {
    uint64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        uint64_t at = end > sum ? end - sum : 0;
        sum += PeriodAt(at > 0 ? at - 1 : 0);
    }
    return sum;
}

// At rate 16000 this is 64 to 8000 samples. Zero or negative requests also become 64, so a stretch
// with no room left still writes 4 ms and may run past its phoneme.
uint32_t BuildClock::LimitStretch(int64_t samples) const {
    int64_t low = rate / 250, high = static_cast<int64_t>(rate) * 500 / 1000;
    return static_cast<uint32_t>(std::clamp(samples, low, high));
}

namespace {

// The recorded periods a run is spread over. Of 10 recorded, SkipFirstFifth starts at index 2 and
// FirstEightyPercent at 0, both spreading over 8.
enum class Mapping { Whole, SkipFirstFifth, FirstEightyPercent };

// nth counts from 0 among parts of this kind only, since it is lowered just on a match: 1 on
// periods, stretch, periods finds the third part. The result points into s, and is null when there
// is no such part.
const SegmentPart* PartOf(const Segment& s, PartKind kind, int nth = 0) {
    for (int i = 0; i < s.partCount; ++i)
        if (s.parts[i].kind == kind && nth-- == 0) return &s.parts[i];
    return nullptr;
}

bool OpensWithPeriods(const PlannedPhoneme& p) {
    return !p.asSilence && !p.leftOut && p.first.unit >= 0 && p.first.recording.partCount > 0 &&
           p.first.recording.parts[0].kind == PartKind::Periods;
}

// Writes one phoneme.
class Builder {
  public:
    // Takes the phoneme's start and end from the clock as it stands, so it must be made when the
    // phoneme before is finished. It keeps a reference into plan.phonemes, which must not be
    // resized meanwhile.
    Builder(BuildClock& clock, UnitCommandStream& out, const UnitPlan& plan, size_t index,
            uint64_t target)
        : c_(clock),
          out_(out),
          ph_(plan.phonemes[index]),
          index_(index),
          start_(clock.time),
          end_(clock.time + target),
          a_(static_cast<int64_t>(target)) {
        const auto& all = plan.phonemes;
        // Voicing has to be closed here unless the next phoneme carries it on with periods of its
        // own.
        closes_ = index + 1 >= all.size() || !OpensWithPeriods(all[index + 1]);
        uint8_t prev = index > 0 ? all[index - 1].code : kSil;
        // The range test depends on the numeric order of the phoneme codes, so a code added
        // between kR and kNgy joins the 10 ms group. The first phoneme is treated as following
        // kSil and gets 20 ms.
        bool softOnset = (prev >= kR && prev <= kNgy && prev != kM && prev != kMy) || prev == kB ||
                         prev == kD || prev == kDy || prev == kG || prev == kGy;
        transition_ = c_.Ms(softOnset ? 10 : 20);
    }

    void Run() {
        // Nothing is written and the clock stays, so the time falls to the next phoneme.
        if (ph_.leftOut) return;
        out_.SetUnit(ph_.asSilence ? -1 : ph_.first.unit);
        if (ph_.asSilence) return Silent();
        // A second recording takes precedence over the kind.
        if (ph_.second) return Joined();
        const Segment& s = ph_.first.recording;
        double ratio = ph_.first.ratio;
        // Kind 54 is binary 11 01 10: two parts, the last of class 1 and the first of class 3, so
        // periods and then a burst. A new layout needs its case here, or its phonemes write
        // nothing.
        switch (ph_.kind) {
            case 1:
                return;
            case 5:
                return Burst(s, ratio);
            case 9:
            case 133:
                Stretch(UnitCommandCode::Stretch,
                        PartOf(s, ph_.kind == 133 ? PartKind::Stretch1 : PartKind::Stretch2), a_,
                        ratio);
                return;
            case 13:
                return Periodic(s, ratio);
            case 141:
                return PeriodsThenSilence(s, ratio);
            case 6:
                return StopBurst(s, ratio);
            case 30:
            case 31:
                return BurstThenPeriods(s, ratio);
            case 158:
                return ShortBurstThenPeriods(s, ratio);
            case 46:
                return NoiseThenPeriods(s, ratio);
            case 54:
            case 58:
                return PeriodsThenStretch(s, ratio);
            case 223:
            case 239:
                return PeriodsStretchPeriods(s, ratio);
            default:
                return;  // no builder for this kind
        }
    }

  private:
    // Signed, because whole periods and the 4 ms minimum of a stretch can carry the clock past
    // end_.
    int64_t Left() const { return static_cast<int64_t>(end_) - static_cast<int64_t>(c_.time); }

    // Ignoring zero and negative lengths lets callers pass a computed gap unchecked. Voicing is
    // left as it was, so a caller that ends voicing must say so itself.
    void Silence(int64_t n) {
        if (n <= 0) return;
        out_.Silence(static_cast<uint64_t>(n));
        c_.time += static_cast<uint64_t>(n);
    }

    // One target period of zero amplitude with no recording behind it. Clearing voicing stops
    // Close from writing a second one and the next phoneme from blending its level.
    void ZeroPeriod() {
        uint16_t e = c_.PeriodAt(c_.time);
        out_.Period(0, 0, 0, e);
        c_.time += e;
        c_.voicing = false;
    }

    // The length written can differ from target because of LimitStretch, so the clock moves by the
    // limited length. Amplitude stops at twice unity, 2048. A missing part writes nothing.
    void Stretch(UnitCommandCode code, const SegmentPart* part, int64_t target, double ratio) {
        if (!part) return;
        uint32_t length = c_.LimitStretch(target);
        auto amplitude = static_cast<uint16_t>(std::lround(std::min(ratio, 2.0) * kUnityAmplitude));
        out_.Stretch(code, amplitude, part->waveOffset, c_.LimitStretch(part->length), length);
        c_.time += length;
        c_.voicing = false;
    }

    // Writes targets as periods of the recorded part, recorded period i of
    // n taken by index; the last as an open Periods command when more are
    // to be appended.
    void Periods(const SegmentPart* part, const std::vector<uint16_t>& targets, double ratio,
                 Mapping mapping = Mapping::Whole, bool open = false, bool oneEach = false) {
        if (!part || part->periodCount == 0 || targets.empty()) return;
        const int count = part->periodCount;
        const int n = static_cast<int>(targets.size());
        int from = 0, usable = count;
        if (mapping == Mapping::SkipFirstFifth) from = count / 5, usable = count - from;
        if (mapping == Mapping::FirstEightyPercent) usable = std::max(1, count * 4 / 5);
        // Byte offsets of the recorded periods, two bytes a sample: lengths 100 and 110 from
        // offset 1000 start at 1000 and 1200.
        std::vector<uint32_t> offsets(count + 1, part->waveOffset);
        for (int k = 0; k < count; ++k) offsets[k + 1] = offsets[k] + 2u * part->PeriodLength(k);
        auto amplitude =
            static_cast<uint16_t>(std::min(std::lround(ratio * kUnityAmplitude), 0xFFFFl));
        // Coming from voicing at another level, the first periods blend over.
        bool blend = c_.voicing && c_.amplitude != amplitude && a_ > 4 * transition_;
        // The blend runs over the first transition_ samples of the phoneme, and only in phonemes
        // longer than four times that. From 1024 to 512 over 160 samples, a period starting at 80
        // gets 768. c_.amplitude must keep the old level until the loop ends.
        for (int i = 0; i < n; ++i) {
            // With 10 recorded periods and 5 targets, Whole picks 0, 1, 3, 5 and 7; with more
            // targets than periods, indices repeat. oneEach takes them in step and then holds the
            // last.
            int k = oneEach ? std::min(i, count - 1) : from + i * std::max(usable - 1, 0) / n;
            if (k >= count) k = count - 1;
            uint16_t level = amplitude;
            uint64_t passed = c_.time - start_;
            if (blend && passed < transition_)
                level = static_cast<uint16_t>(c_.amplitude +
                                              (static_cast<int64_t>(amplitude) - c_.amplitude) *
                                                  static_cast<int64_t>(passed) / transition_);
            uint32_t recorded = part->PeriodLength(k);
            if (open && i == n - 1)
                out_.Periods(level, offsets[k], recorded, {targets[i]});
            else
                out_.Period(level, offsets[k], recorded, targets[i]);
            c_.time += targets[i];
        }
        c_.voicing = true;
        c_.amplitude = amplitude;
    }

    uint64_t Sum(const std::vector<uint16_t>& v) const {
        uint64_t s = 0;
        for (uint16_t x : v) s += x;
        return s;
    }

    // The periods that fill what is left of the phoneme, leaving room for
    // the closing zero-amplitude period when the voicing ends here.
    std::vector<uint16_t> Fill(int64_t reserve = 0) const {
        // Any room at all yields at least one whole period, so the fill can run over slightly.
        int64_t want = Left() - reserve;
        return want > 0 ? c_.Generate(static_cast<uint64_t>(want)) : std::vector<uint16_t>{};
    }

    // An estimate read at the phoneme's last sample; ZeroPeriod later reads the pitch where it is
    // really written, so the two can differ a little.
    int64_t Closing() const { return closes_ ? c_.PeriodAt(end_ > 0 ? end_ - 1 : 0) : 0; }

    // Must follow the periods, since it depends on the voicing they set.
    void Close() {
        if (closes_ && c_.voicing) ZeroPeriod();
    }

    // Forward sum of count periods from the current time.
    uint64_t Forward(int count) const {
        BuildClock at = c_;
        uint64_t sum = 0;
        for (int i = 0; i < count; ++i) sum += at.PeriodAt(at.time + sum);
        return sum;
    }

    void Silent() {
        uint16_t e = c_.PeriodAt(c_.time);
        int zeros = index_ > 0 ? 2 : 1;
        // Needs at least one sample of silence between the zero periods: with e = 100 after
        // another phoneme, 201 samples are framed and 200 become plain silence. The first phoneme
        // has no voice before it and gets only the closing one.
        if (a_ < zeros * static_cast<int64_t>(e) + 1) {
            Silence(a_);
            c_.voicing = false;
            return;
        }
        if (index_ > 0) ZeroPeriod();
        Silence(Left() - e);
        ZeroPeriod();
    }

    void Burst(const Segment& s, double ratio) {
        const SegmentPart* burst = PartOf(s, PartKind::Stretch1);
        int64_t b = c_.LimitStretch(burst->length);
        // Right after the chunk's first phoneme the closure is plain silence with no zero period:
        // of 1000 samples with a 400-sample burst, 600 are silent.
        if (index_ == 1) {
            if (b < a_) Silence(a_ - b);
            Stretch(UnitCommandCode::StretchAfterClosure, burst, std::min(a_, b), ratio);
            return;
        }
        ZeroPeriod();
        int64_t rest = Left();
        // The burst sits at the end. At rate 16000, 900 samples left with a burst of 400 give 500
        // quiet; 400 left give the minimum 80, and the burst is cut to 320.
        int64_t quiet = rest > b + c_.Ms(5) ? rest - b : c_.Ms(5);
        Silence(quiet);
        Stretch(UnitCommandCode::StretchAfterClosure, burst, Left(), ratio);
    }

    // Lays out closure and burst much as Burst does, but with the zero period at every index.
    void StopBurst(const Segment& s, double ratio) {
        const SegmentPart* burst = PartOf(s, PartKind::Stretch1);
        int64_t b = c_.LimitStretch(burst->length);
        ZeroPeriod();
        int64_t rest = Left();
        // The closure is what the burst leaves, at least 5 ms.
        Silence(rest - b >= c_.Ms(5) ? rest - b : c_.Ms(5));
        Stretch(UnitCommandCode::StretchAfterClosure, burst, Left(), ratio);
    }

    void Periodic(const Segment& s, double ratio) {
        const SegmentPart* part = PartOf(s, PartKind::Periods);
        if (!part) return;
        // Holds recorded period 0 for the transition while keeping 10 ms for the rest: at rate
        // 16000 a target of 400 with a transition of 320 leads for about 240.
        if (ph_.leadingTransition && a_ >= c_.Ms(10)) {
            int64_t span = std::min<int64_t>(transition_, a_ - c_.Ms(10));
            if (span > 0) {
                auto lead = c_.Generate(static_cast<uint64_t>(span));
                out_.Periods(static_cast<uint16_t>(std::lround(ratio * kUnityAmplitude)),
                             part->waveOffset, part->PeriodLength(0), lead);
                c_.time += Sum(lead);
                c_.voicing = true;
                // Storing the lead's level means the main run finds no difference and does not
                // blend again.
                c_.amplitude = static_cast<uint16_t>(std::lround(ratio * kUnityAmplitude));
            }
        }
        int64_t tail = 0;
        // The tail is 20 ms where the main run can keep 10 ms. At rate 16000, 1000 samples left
        // split into 680 and 320, 400 into 160 and 240, and 100 leave no tail.
        if (ph_.trailingTransition) {
            int64_t main = std::min(std::max(Left() - c_.Ms(20), int64_t{c_.Ms(10)}), Left());
            tail = Left() - main;
        }
        Mapping mapping = ph_.leadingTransition    ? Mapping::SkipFirstFifth
                          : ph_.trailingTransition ? Mapping::FirstEightyPercent
                                                   : Mapping::Whole;
        // The last period stays open so that the tail can go on repeating that same recorded
        // period.
        Periods(part, Fill(tail + Closing()), ratio, mapping, ph_.trailingTransition);
        if (ph_.trailingTransition) {
            // Measured afresh after the main run, so its rounding is taken up by the tail.
            auto more = Fill(Closing());
            c_.time += out_.AppendPeriods(more);
        }
        Close();
    }

    void PeriodsThenSilence(const Segment& s, double ratio) {
        const SegmentPart* part = PartOf(s, PartKind::Periods);
        if (!part) return;
        int n = part->periodCount;
        // After the chunk's first phoneme the silence comes first, and the periods are placed to
        // end with the phoneme.
        if (index_ == 1) {
            uint64_t p = c_.SumBackwards(end_, std::max(n - 1, 1));
            if (static_cast<int64_t>(p) < a_) Silence(a_ - static_cast<int64_t>(p));
            Periods(part, Fill(Closing()), ratio);
            Close();
            return;
        }
        // Forward while at least half of the next period fits, at most
        // twice the recording.
        std::vector<uint16_t> periods;
        // With room for 360 samples and periods of 100, four are taken: at 300 half of the next
        // still fits.
        uint64_t sum = 0;
        while (static_cast<int>(periods.size()) < 2 * n) {
            uint16_t p = c_.PeriodAt(c_.time + sum);
            if (static_cast<int64_t>(sum + p / 2) > a_ - Closing()) break;
            periods.push_back(p);
            sum += p;
        }
        Periods(part, periods, ratio);
        Close();
        Silence(Left());
    }

    void BurstThenPeriods(const Segment& s, double ratio) {
        const SegmentPart* burst = PartOf(s, PartKind::Stretch1);
        const SegmentPart* part = PartOf(s, PartKind::Periods);
        if (!burst || !part) return;
        int n = part->periodCount;
        int64_t b = c_.LimitStretch(burst->length);
        ZeroPeriod();
        // Taken after the zero period, so the pitch is read from where the closure starts.
        int64_t h = static_cast<int64_t>(Forward(n - 1));
        int64_t rest = Left();
        if (rest - h - b > c_.Ms(5)) {
            Silence(rest - h - b);
            Stretch(UnitCommandCode::StretchAfterClosure, burst, b, ratio);
            Periods(part, Fill(Closing()), ratio, Mapping::Whole, false, true);
        } else {
            // Short: the burst and the periods share what the closure leaves.
            Silence(c_.Ms(5));
            // Split in proportion to natural lengths: 650 samples with b = 400 and h = 900 give
            // the burst 200 and leave 450 for the periods.
            int64_t share = Left();
            int64_t burstShare = h + b > 0 ? share * b / (b + h) : share;
            Stretch(UnitCommandCode::StretchAfterClosure, burst, burstShare, ratio);
            Periods(part, Fill(Closing()), ratio);
        }
        Close();
    }

    void ShortBurstThenPeriods(const Segment& s, double ratio) {
        const SegmentPart* burst = PartOf(s, PartKind::Stretch1);
        const SegmentPart* part = PartOf(s, PartKind::Periods);
        if (!burst || !part) return;
        int64_t b = c_.LimitStretch(burst->length);
        // Too short for the whole burst: it is cut and no periods follow.
        if (a_ < b) {
            Stretch(UnitCommandCode::StretchAfterClosure, burst, a_, ratio);
            return;
        }
        Stretch(UnitCommandCode::StretchAfterClosure, burst, b, ratio);
        // With time to spare every recorded period is still used, repeated
        // in order, so the phoneme keeps its length.
        Periods(part, Fill(Closing()), ratio);
        Close();
    }

    void NoiseThenPeriods(const Segment& s, double ratio) {
        const SegmentPart* noise = PartOf(s, PartKind::Stretch2);
        const SegmentPart* part = PartOf(s, PartKind::Periods);
        if (!noise || !part) return;
        int64_t l = c_.LimitStretch(noise->length);
        int64_t h = static_cast<int64_t>(c_.SumBackwards(end_, part->periodCount - 1));
        // Spare time first lets the periods grow to twice h, then lengthens the noise. With l =
        // 1000 and h = 500, a target of 2500 gives 1500 of noise, 1800 gives 1000, 1200 is shared
        // as 800 and 400, and 900 is all noise.
        int64_t stretch;
        if (l + 2 * h < a_)
            stretch = a_ - 2 * h;
        else if (l + h < a_)
            stretch = l;
        else if (a_ >= l)
            stretch = l + h > 0 ? a_ * l / (l + h) : a_;
        else
            stretch = a_;
        Stretch(UnitCommandCode::Stretch, noise, stretch, ratio);
        Periods(part, Fill(Closing()), ratio);
        Close();
    }

    void PeriodsThenStretch(const Segment& s, double ratio) {
        const SegmentPart* part = PartOf(s, PartKind::Periods);
        bool second = ph_.kind == 58;
        const SegmentPart* stretch = PartOf(s, second ? PartKind::Stretch2 : PartKind::Stretch1);
        if (!part || !stretch) return;
        int64_t b = c_.LimitStretch(stretch->length);
        int64_t periods = a_ - b;
        // Kind 54 keeps the burst's length and gives the periods the rest. Kind 58 caps the
        // periods at 2p and shares when short: with b = 1000 and p = 500, a target of 2500 gives
        // them 1000 and 1200 gives them 400.
        if (second) {
            int64_t p = static_cast<int64_t>(Forward(part->periodCount - 1));
            if (b + 2 * p < a_)
                periods = 2 * p;
            else if (b + p >= a_)
                periods = b + p > 0 ? a_ * p / (b + p) : 0;
        }
        if (periods > 0) Periods(part, c_.Generate(static_cast<uint64_t>(periods)), ratio);
        // Taking Left() lets the stretch absorb the rounding of the periods, so the phoneme still
        // ends on time.
        Stretch(second ? UnitCommandCode::Stretch : UnitCommandCode::StretchAfterClosure, stretch,
                Left(), ratio);
    }

    void PeriodsStretchPeriods(const Segment& s, double ratio) {
        const SegmentPart* lead = PartOf(s, PartKind::Periods, 0);
        const SegmentPart* trail = PartOf(s, PartKind::Periods, 1);
        bool second = ph_.kind == 239;
        const SegmentPart* stretch = PartOf(s, second ? PartKind::Stretch2 : PartKind::Stretch1);
        if (!lead || !trail || !stretch) return;
        // A target shorter than the recorded stretch cuts it.
        int64_t b = c_.LimitStretch(std::min<int64_t>(stretch->length, a_));
        int64_t r1 = lead->length, r2 = trail->length;
        int64_t t2 = static_cast<int64_t>(c_.SumBackwards(end_, trail->periodCount - 1));
        // With room, the stretch and the trailing periods keep their lengths and the lead takes
        // the rest. Otherwise what b leaves is shared by recorded length: a target of 1200 with b
        // = 400 and r1 = r2 gives the lead 400.
        int64_t leading;
        if (a_ >= b + t2 + r1)
            leading = a_ - b - t2;
        else
            leading = r1 + r2 > 0 ? std::max<int64_t>(a_ - b, 0) * r1 / (r1 + r2) : 0;
        if (leading > 0) Periods(lead, c_.Generate(static_cast<uint64_t>(leading)), ratio);
        Stretch(second ? UnitCommandCode::Stretch : UnitCommandCode::StretchAfterClosure, stretch,
                b, ratio);
        Periods(trail, Fill(Closing()), ratio);
        Close();
    }

    // A phoneme whose recording changes from one unit to another inside it.
    void Joined() {
        const ChosenSegment& one = ph_.first;
        const ChosenSegment& two = *ph_.second;
        uint8_t k1 = one.recording.Descriptor(), k2 = two.recording.Descriptor();
        // Kinds 46 and 58 hold periods as well, but a join plays only their noise part. Pairs that
        // match neither branch write nothing, and their time passes to the next phoneme.
        auto noise = [](uint8_t k) { return k == 9 || k == 46 || k == 58; };
        if (k1 == 13 && k2 == 13) {
            const SegmentPart* p1 = PartOf(one.recording, PartKind::Periods);
            const SegmentPart* p2 = PartOf(two.recording, PartKind::Periods);
            auto periods = Fill(Closing());
            int need = static_cast<int>(periods.size());
            int c1 = p1->periodCount, c2 = p2->periodCount;
            int share = need / 2;
            // Half each, unless one recording has fewer than half the periods needed: for 20 with
            // 5 and 15 recorded, the first gives 5. It then gives at least 2, or all when fewer
            // are needed.
            if (2 * c1 < need || 2 * c2 < need) share = c1 + c2 > 0 ? need * c1 / (c1 + c2) : 0;
            share = std::min(std::max(share, 2), need);
            out_.SetUnit(one.unit);
            Periods(p1, {periods.begin(), periods.begin() + share}, one.ratio);
            out_.SetUnit(two.unit);
            Periods(p2, {periods.begin() + share, periods.end()}, two.ratio);
            Close();
        } else if (noise(k1) && noise(k2)) {
            const SegmentPart* s1 = PartOf(one.recording, PartKind::Stretch2);
            const SegmentPart* s2 = PartOf(two.recording, PartKind::Stretch2);
            int64_t l1 = c_.LimitStretch(s1->length), l2 = c_.LimitStretch(s2->length);
            // Shared by recorded length: 1000 and 3000 samples over a target of 2000 give the
            // first 500.
            int64_t first = a_ * l1 / (l1 + l2);
            out_.SetUnit(one.unit);
            Stretch(UnitCommandCode::Stretch, s1, first, one.ratio);
            out_.SetUnit(two.unit);
            // The second recording goes on from where the first left off.
            uint32_t skip = static_cast<uint32_t>(
                std::clamp<int64_t>(std::min<int64_t>(first, s2->length) - 15, 0, s2->length / 2));
            // Works on a copy because the plan is const. With first = 500 and 3000 recorded
            // samples, 485 are skipped, which is 970 bytes; skip never passes half the recording,
            // so something is left to stretch.
            SegmentPart rest = *s2;
            rest.waveOffset += 2 * skip;
            rest.length -= skip;
            Stretch(UnitCommandCode::Stretch, &rest, Left(), two.ratio);
        }
    }

    BuildClock& c_;
    UnitCommandStream& out_;
    const PlannedPhoneme& ph_;
    size_t index_;
    uint64_t start_, end_;
    // The target of the whole phoneme; Left() gives what remains of it.
    int64_t a_;
    bool closes_ = false;
    uint32_t transition_ = 0;
};

}  // namespace

// The return value can be above or below target, so callers must go by it or by the clock.
uint64_t BuildPhoneme(BuildClock& clock, UnitCommandStream& out, const UnitPlan& plan, size_t index,
                      uint64_t target) {
    uint64_t before = clock.time;
    Builder(clock, out, plan, index, target).Run();
    return clock.time - before;
}

// Commands are added after whatever plan.commands already holds. The clock points at the plan's
// contours, which must stay in place during the loop.
void BuildUnits(UnitPlan& plan, uint32_t rate) {
    BuildClock clock;
    clock.rate = rate;
    clock.frame = rate * 8 / 1000;
    clock.f0 = &plan.frameF0;
    clock.smoothF0 = &plan.smoothF0;
    uint64_t plannedEnd = 0;
    for (size_t i = 0; i < plan.phonemes.size(); ++i) {
        plannedEnd += plan.phonemes[i].length;
        // Aims at the planned end, not the planned length: with two phonemes of 1000, if the first
        // came out as 1040 the second gets 960. A clock already past the end gives a target of 0.
        uint64_t target = plannedEnd > clock.time ? plannedEnd - clock.time : 0;
        plan.phonemes[i].built = BuildPhoneme(clock, plan.commands, plan, i, target);
    }
}

}  // namespace kelva::synthe
