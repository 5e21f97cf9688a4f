/*
 * Turns a chunk's unit commands into 16-bit PCM. MakeEvents lays the commands end to end on a time
 * line, MakeJoins fixes how each event passes into the next, and Render adds each event, scaled
 * and windowed, into a shared 32-bit mix. Overlaps work by addition, so the mix starts at zero and
 * is clipped only in Finish, which also filters and time-scales. The steps hand their results on
 * through members and must keep the order they have in Assemble. The output buffer is touched
 * last, so an earlier failure leaves it alone.
 */
#include "waveform_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <numbers>

#include "join_windows.h"
#include "pcm_buffer.h"
#include "time_scaler.h"
#include "voice_dictionary.h"

namespace kelva::synthe {

namespace {

// One row per tone, one column per volume. Each entry is a multiple of 32, so the later division
// by 32 is exact: 46080 becomes 1440.
constexpr std::array<std::array<int, 10>, 2> kVolumeGains = {{
    {2816, 4096, 5632, 8192, 11520, 16384, 23040, 32768, 46080, 65280},
    {3584, 5120, 7168, 10240, 14592, 20480, 29184, 41216, 58112, 65280},
}};

// Each gain step is limited so that its result stays within 16 bits.
constexpr int64_t kScaleLimit = 33553408;

// The periods of a new unit that blend from the old unit's last period.
constexpr int kBlendPeriods = 4;

// The noise floor between sounds at volume 7: uniform within +-18, about
// -70 dBFS, below what a listener hears over the speech but never zero.
constexpr int kNoiseFloor = 18;
// The chunk's sound starts after 2.5 ms and rises over the next 17.5 ms;
// it falls away over its last 20 ms.
constexpr int kLeadInMicroseconds = 2500;
constexpr int kEdgeMicroseconds = 20000;

// The rising edge: 0 at x = 0 to 1 at x = 1, a squared raised cosine,
// which stays below -40 dB through its first sixth.
double EdgeGain(double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    double r = (1 - std::cos(std::numbers::pi * x)) / 2;
    return r * r;
}

// Reads the falling window backwards, so that one table serves both sides of a cross-fade; k must
// be below the window's size.
int Rise(std::span<const uint16_t> falling, size_t k) {
    return falling[falling.size() - 1 - k];
}

// Adding half a unit before the shift rounds to the nearest value, with halves going up: -3 at
// weight 512 gives -1.
int32_t Weighted(int32_t x, int weight) {
    return static_cast<int32_t>((static_cast<int64_t>(x) * weight + kWindowUnity / 2) >> 10);
}

// A run of the recording, from its start, played in a stretch.
struct Range {
    uint32_t from, length;
};

// Cuts, joins or loops a recording of recorded samples to length samples;
// neighbouring ranges overlap by seam samples.
std::vector<Range> StretchRanges(uint32_t recorded, uint32_t length, int seam) {
    std::vector<Range> out;
    if (length <= recorded) return {{0, length}};
    // One seam is enough here, and the recording's own start and end are both kept. 1000 recorded
    // samples stretched to 1500 with a seam of 40 give samples 0 to 769 and 230 to 999: 770 + 770
    // - 40 = 1500.
    if (length + seam <= 2 * recorded) {
        uint32_t head = (length + seam) / 2;
        uint32_t tail = length + seam - head;
        return {{0, head}, {recorded - tail, tail}};
    }
    out.push_back({0, recorded});
    uint64_t rest = length - recorded;
    // Each further pass adds recorded - seam samples, so seam must be below recorded or the loop
    // would not end. With 1000 recorded, length 2500 and seam 40, rest goes from 1500 to 540, and
    // a tail of 580 samples finishes the stretch.
    while (rest + seam > recorded) {
        out.push_back({0, recorded});
        rest -= recorded - seam;
    }
    if (rest > 0) {
        uint32_t tail = static_cast<uint32_t>(rest) + seam;
        out.push_back({recorded - tail, tail});
    }
    return out;
}

}  // namespace

// Volumes outside 0 to 9 take the nearest end of the table, and a tone other than 1 reads as tone
// 0.
int VolumeGain(int volume, int tone) {
    return kVolumeGains.at(tone == 1 ? 1 : 0).at(std::clamp(volume, 0, 9));
}

WaveformOutput::WaveformOutput(const VoiceDictionary& voice)
    : voice_(voice),
      shortJoin_(ShortJoin(voice.SampleRate())),
      toneFilter_(voice.Header().encoding != voice_format::WaveEncoding::MuLawReordered) {}

bool WaveformOutput::MakeEvents(const UnitCommandStream& commands) {
    events_.clear();
    uint64_t time = 0;
    auto add = [&](Event e) {
        // Dropping empty events here means that each entry has at least one sample and starts
        // where the one before it ends.
        if (e.length == 0) return;
        e.start = time;
        time += e.length;
        events_.push_back(e);
    };
    for (const UnitCommand& c : commands.Commands()) {
        Event e;
        // The command counts bytes, the event 16-bit samples.
        e.source = c.waveOffset / 2;
        e.recorded = static_cast<uint32_t>(c.head) + c.tail;
        e.amplitude = c.amplitude;
        e.unit = c.unit;
        switch (c.code) {
            case UnitCommandCode::Silence:
                add({Kind::Silence, 0, c.length});
                break;
            case UnitCommandCode::Stretch:
            case UnitCommandCode::StretchAfterClosure:
                e.kind = Kind::Stretch;
                e.length = c.length;
                add(e);
                break;
            case UnitCommandCode::Period:
                e.kind = Kind::Period;
                e.length = c.length;
                add(e);
                break;
            case UnitCommandCode::Periods:
                e.kind = Kind::Period;
                for (uint16_t period : c.periods) {
                    e.length = period;
                    add(e);
                }
                break;
            default:
                return false;
        }
    }
    return true;
}

void WaveformOutput::MakeJoins() {
    joins_.assign(events_.size(), Join{});
    int risingInside = 0;  // of the current event, from the join before it
    for (size_t i = 0; i + 1 < events_.size(); ++i) {
        const Event& a = events_[i];
        const Event& b = events_[i + 1];
        Join& j = joins_[i];
        // What a fade-in takes at the start of an event is not free for its fade-out: 100 samples
        // that rise over 40 can fall over at most 60. Render relies on this, since its fall
        // overrides its rise.
        int64_t room = static_cast<int64_t>(a.length) - risingInside;
        if (a.Audible() && b.Audible()) {
            // Two periods may cross-fade over the whole of the shorter one; other pairs stay
            // within the short join. The cap by a's length keeps b's lead-in from reaching back
            // past the start of a.
            int64_t limit = a.kind == Kind::Period && b.kind == Kind::Period
                                ? std::min(a.length, b.length)
                                : std::min<int64_t>({shortJoin_, a.length, b.length});
            j = {JoinLength(std::min(limit, room)), true};
        } else if (a.Audible() || b.Audible()) {
            int64_t limit = std::min<int64_t>(shortJoin_, a.Audible() ? room : b.length);
            j = {JoinLength(limit), false};
        }
        // An overlapping join rises before the later event's start, so it takes nothing from that
        // event's own length.
        risingInside = j.overlap ? 0 : j.length;
    }
}

void WaveformOutput::ReadScaled(int64_t first, size_t count, int amplitude, int32_t* out) {
    read_.resize(count);
    voice_.ReadSamples(first, read_);
    for (size_t k = 0; k < count; ++k) {
        // The limit is 32767 * 1024, so both stages end within 16 bits. At volume 9 a sample of
        // 20000 gives 20000 * 2040 = 40800000, is held at the limit and becomes 32767; the
        // amplitude then scales that clipped value.
        int64_t y = std::clamp<int64_t>(static_cast<int64_t>(gain32_) * read_[k], -kScaleLimit,
                                        kScaleLimit) /
                    1024;
        out[k] = static_cast<int32_t>(
            std::clamp<int64_t>(amplitude * y, -kScaleLimit, kScaleLimit) / 1024);
    }
}

void WaveformOutput::ReadCycle(const Event& e, int lead, size_t total, int32_t* out) {
    cycle_.resize(e.recorded);
    ReadScaled(e.source, e.recorded, e.amplitude, cycle_.data());
    // Picks the phase that brings recorded sample 0 to output index lead: with 100 recorded
    // samples and a lead of 130, reading starts at 70. A recorded length of 0 would divide by
    // zero; Render's Audible check rules it out.
    size_t at = (e.recorded - lead % e.recorded) % e.recorded;
    for (size_t k = 0; k < total; ++k) {
        out[k] = cycle_[at];
        if (++at == e.recorded) at = 0;
    }
}

// Adds into out, which must be zero on entry, because neighbouring ranges sum over their seam. The
// recording's start falls on the first lead-in sample, not on the event's start.
void WaveformOutput::RenderStretch(const Event& e, int lead, int32_t* out) {
    const uint32_t length = lead + e.length;
    // The seam is held to half the recording so that the rise and the fall of one range do not
    // meet.
    int seam = JoinLength(std::min<int64_t>(shortJoin_, e.recorded / 2));
    std::vector<Range> ranges = StretchRanges(e.recorded, length, seam);
    std::span<const uint16_t> falling =
        seam > 0 ? FallingWindow(seam) : std::span<const uint16_t>{};
    uint64_t at = 0;
    for (size_t r = 0; r < ranges.size(); ++r) {
        const Range& range = ranges[r];
        other_.resize(range.length);
        ReadScaled(e.source + range.from, range.length, e.amplitude, other_.data());
        for (uint32_t q = 0; q < range.length; ++q) {
            int w = kWindowUnity;
            if (r > 0 && q < static_cast<uint32_t>(seam)) w = Rise(falling, q);
            if (r + 1 < ranges.size() && q + seam >= range.length)
                w = falling[q + seam - range.length];
            out[at + q] += Weighted(other_[q], w);
        }
        at += range.length - (r + 1 < ranges.size() ? seam : 0);
    }
}

void WaveformOutput::Render(size_t index, const Blend* blend) {
    const Event& e = events_[index];
    if (!e.Audible()) return;
    const Join* before = index > 0 ? &joins_[index - 1] : nullptr;
    const Join& after = joins_[index];
    const int lead = before && before->overlap ? before->length : 0;
    // At most one of lead and rising is above 0: an overlapping join adds samples before the
    // event, a plain one fades inside it.
    const int rising = before && !before->overlap ? before->length : 0;
    const size_t total = lead + static_cast<size_t>(e.length);
    signal_.assign(total, 0);
    if (e.kind == Kind::Period) {
        ReadCycle(e, lead, total, signal_.data());
        if (blend) {
            other_.resize(total);
            ReadCycle(blend->from, lead, total, other_.data());
            for (size_t k = 0; k < total; ++k)
                signal_[k] = Weighted(signal_[k], blend->weight) +
                             Weighted(other_[k], kWindowUnity - blend->weight);
        }
    } else {
        RenderStretch(e, lead, signal_.data());
    }
    // The lead-in lands on the earlier event's last samples, which that event's own falling window
    // fades out.
    int32_t* out = mix_.data() + (e.start - lead);
    std::span<const uint16_t> leadIn = lead ? FallingWindow(lead) : std::span<const uint16_t>{};
    std::span<const uint16_t> fadeIn = rising ? FallingWindow(rising) : std::span<const uint16_t>{};
    std::span<const uint16_t> fadeOut =
        after.length ? FallingWindow(after.length) : std::span<const uint16_t>{};
    const size_t fallFrom = total - after.length;
    for (size_t k = 0; k < total; ++k) {
        int w = kWindowUnity;
        if (k < static_cast<size_t>(lead))
            w = Rise(leadIn, k);
        else if (k - lead < static_cast<size_t>(rising))
            w = Rise(fadeIn, k - lead);
        if (k >= fallFrom) w = fadeOut[k - fallFrom];
        out[k] += Weighted(signal_[k], w);
    }
}

void WaveformOutput::ShapeEdges(bool continues) {
    size_t last = events_.size();
    for (size_t i = 0; i < events_.size(); ++i)
        if (events_[i].Audible()) last = i;
    // A chunk without any sound stays at digital zero and gets no noise either.
    if (last == events_.size()) return;
    const uint64_t end = events_[last].start + events_[last].length;
    const uint32_t rate = voice_.SampleRate();
    const uint64_t lead = static_cast<uint64_t>(rate) * kLeadInMicroseconds / 1000000;
    const uint64_t edge = static_cast<uint64_t>(rate) * kEdgeMicroseconds / 1000000;
    // At 16000 Hz the edge is 320 samples, the first 40 of them zero; sample 180 is halfway up the
    // rest, and its gain is 0.25.
    for (uint64_t k = 0; k < std::min<uint64_t>(edge, mix_.size()); ++k) {
        double x =
            k < lead ? 0.0 : static_cast<double>(k - lead) / static_cast<double>(edge - lead);
        mix_[k] = static_cast<int32_t>(std::lround(mix_[k] * EdgeGain(x)));
    }
    for (uint64_t k = end > edge ? end - edge : 0; k < end; ++k) {
        double x = static_cast<double>(end - k) / static_cast<double>(edge);
        mix_[k] = static_cast<int32_t>(std::lround(mix_[k] * EdgeGain(x)));
    }
    // The noise floor, after the edges so that it stays whole: up to the end
    // of the last sound or, when the speech goes on in the next chunk, to the
    // end of this one. A fixed seed: the same chunk always gives the same
    // samples; the floor follows the volume.
    uint32_t state = 0x2545F491u;
    const uint64_t noiseEnd = continues ? mix_.size() : end;
    for (const Event& e : events_) {
        if (e.start >= noiseEnd) break;
        if (e.Audible()) continue;
        for (uint64_t k = e.start; k < std::min<uint64_t>(e.start + e.length, noiseEnd); ++k) {
            // The state wraps at 32 bits and runs on from gap to gap. Its upper 16 bits modulo 37,
            // less 18, give -18 to 18, which volume 9 widens to -35 to 35.
            state = state * 1664525u + 1013904223u;
            int64_t u = static_cast<int64_t>(state >> 16) % (2 * kNoiseFloor + 1) - kNoiseFloor;
            mix_[k] += static_cast<int32_t>(u * gain32_ / 1024);
        }
    }
}

void WaveformOutput::Finish(const SettingsSnapshot& settings) {
    samples_.resize(mix_.size());
    for (size_t k = 0; k < mix_.size(); ++k)
        samples_[k] = static_cast<int16_t>(std::clamp<int32_t>(mix_[k], -32768, 32767));
    if (settings.tone == 1 && toneFilter_) {
        for (int16_t& s : samples_) {
            int32_t x = s;
            // Subtracts about 0.8 of the previous input sample: a steady 1000 falls to 200, while
            // a swing between 1000 and -1000 grows to about 1800. The history holds unfiltered
            // samples and carries over to the next chunk.
            int32_t y = x + ((-1638 * static_cast<int32_t>(toneHistory_)) >> 11);
            toneHistory_ = s;
            s = static_cast<int16_t>(std::clamp<int32_t>(y, -32768, 32767));
        }
    }
    if (settings.timeScale != 1.0 &&
        TimeScale(samples_, settings.timeScale, scaled_) == TimeScaleResult::Scaled)
        samples_.swap(scaled_);
}

bool WaveformOutput::Assemble(const UnitCommandStream& commands, const SettingsSnapshot& settings,
                              PcmBuffer& out, ChunkEdges edges) {
    try {
        if (!MakeEvents(commands)) return false;
        MakeJoins();
        // Must be set before Render and ShapeEdges, which both scale by it.
        gain32_ = VolumeGain(settings.volume, settings.tone) / 32;
        uint64_t total = events_.empty() ? 0 : events_.back().start + events_.back().length;
        mix_.assign(total, 0);
        Blend blend;
        int blended = kBlendPeriods;  // periods of the new unit blended so far
        for (size_t i = 0; i < events_.size(); ++i) {
            const Event& e = events_[i];
            const Event* previous = i > 0 ? &events_[i - 1] : nullptr;
            bool periodic = e.kind == Kind::Period && e.Audible();
            bool afterPeriod = previous && previous->kind == Kind::Period && previous->Audible();
            // A count of kBlendPeriods means that no blend is running; a silence or stretch ends
            // one early.
            if (!periodic || !afterPeriod) {
                blended = kBlendPeriods;
            } else if (e.unit != previous->unit && e.unit >= 0 && previous->unit >= 0) {
                // A unit change in the middle of a blend starts a new one from the period just
                // before it.
                blend.from = *previous;
                blended = 0;
            }
            const Blend* now = nullptr;
            if (blended < kBlendPeriods) {
                // The new unit's weight rises along the short join's window.
                std::span<const uint16_t> falling = FallingWindow(shortJoin_);
                // With a window of 40 entries the steps are 7, 15, 23 and 31, and the fifth period
                // plays unblended. The window needs at least 5 entries, or the first step would
                // fall below 0.
                size_t step = (blended + 1) * falling.size() / (kBlendPeriods + 1) - 1;
                blend.weight = Rise(falling, step);
                now = &blend;
                ++blended;
            }
            Render(i, now);
        }
        if (edges.shape) ShapeEdges(edges.continues);
        Finish(settings);
        return out.Append(samples_);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace kelva::synthe
