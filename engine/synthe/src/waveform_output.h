// The waveform stage of a synthesis instance: plays a chunk's unit
// commands from the voice's recordings and appends the chunk's PCM.
//
// Every command is laid on the chunk's time line at the length the plan
// gave it, so the chunk lasts exactly what its commands add up to. Pitch
// periods are placed their target length apart; each is its recorded
// period repeated from its start on, and neighbouring periods are
// cross-faded over the end of the earlier one, where the later one rises
// with the end of its own recorded period. Stretches are cut, or joined from their start and end,
// or looped through, to reach their target length. Where the recording changes from one unit to
// another between periods, the first periods of the new unit are blended from the old unit's last
// period. Closures and pauses inside the chunk hold a faint noise, as a room
// does, so speech never drops to digital zero between its sounds; the chunk's
// first sound fades in after a short lead-in and its last fades out.
// Volume and the unit's amplitude scale every sample; tone 1 adds a high-frequency lift; in
// mode 1 the chunk is time-scaled once, as a whole. One per instance; not
// thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "synthesis_settings.h"
#include "unit_commands.h"

namespace kelva::synthe {

class PcmBuffer;
class VoiceDictionary;

// The volume gain in 1/32768 for volume 0 to 9 and tone 0 or 1: volume 7
// with tone 0 leaves the level unchanged, each step is about 3 dB.
int VolumeGain(int volume, int tone);

// How a command stream stands in the speech.
struct ChunkEdges {
    bool shape = false;      // it is a chunk of speech: shape its edges
    bool continues = false;  // the speech goes on in the next chunk
};

class WaveformOutput {
  public:
    explicit WaveformOutput(const VoiceDictionary& voice);

    // Renders the commands at the chunk's settings (volume, tone, time-scale
    // factor) and appends the samples to out. False when a command is
    // unknown or memory runs out; out then holds nothing of the chunk.
    bool Assemble(const UnitCommandStream& commands, const SettingsSnapshot& settings,
                  PcmBuffer& out, ChunkEdges edges = {});

  private:
    // One silence, stretch or period on the chunk's time line.
    struct Event {
        enum class Kind : uint8_t { Silence, Stretch, Period } kind = Kind::Silence;
        uint64_t start = 0;   // output sample
        uint32_t length = 0;  // output samples
        int64_t source = 0;   // sample index of the recording in the waveform data
        uint32_t recorded = 0;
        int amplitude = 0;  // 1/1024
        int32_t unit = -1;
        bool Audible() const { return kind != Kind::Silence && amplitude != 0 && recorded > 0; }
    };
    using Kind = Event::Kind;
    // How an event passes into the next one.
    struct Join {
        int length = 0;
        // Both sound: the later one's lead-in, read from just before its
        // recording, rises while the earlier one falls over its last samples.
        // Otherwise the one that sounds fades within its own length.
        bool overlap = false;
    };
    // The old unit's last period that a new unit's first periods blend from.
    struct Blend {
        Event from;
        int weight = 0;  // of the new unit, 1/1024
    };
    bool MakeEvents(const UnitCommandStream& commands);
    void MakeJoins();
    void Render(size_t index, const Blend* blend);
    void ReadScaled(int64_t first, size_t count, int amplitude, int32_t* out);
    // The event's recorded period, repeated, for total samples from lead
    // samples before its start: joins never read another recording.
    void ReadCycle(const Event& e, int lead, size_t total, int32_t* out);
    // The stretch cut, joined or looped to lead samples plus its length.
    void RenderStretch(const Event& e, int lead, int32_t* out);
    // Up to the chunk's last sound (to its end when the speech continues),
    // silences and silent periods get a faint noise floor instead of digital
    // zero; the chunk rises after a short lead-in and its last sound falls
    // away.
    void ShapeEdges(bool continues);
    void Finish(const SettingsSnapshot& settings);

    const VoiceDictionary& voice_;
    const int shortJoin_;
    const bool toneFilter_;  // the voice's encoding allows it
    int gain32_ = 1024;      // the volume gain / 32 of the chunk
    int16_t toneHistory_ = 0;
    // Work areas kept from chunk to chunk.
    std::vector<Event> events_;
    std::vector<Join> joins_;
    std::vector<int32_t> mix_;
    std::vector<int32_t> signal_, other_, cycle_;
    std::vector<int16_t> read_, samples_, scaled_;
};

}  // namespace kelva::synthe
