/*
 * Keeps the voice parameters behind one mutex and derives the synthesis factors from them. Pitch
 * and speed are stored once per mode, and mode_ picks the pair in use, so switching modes brings
 * back the values last set there. Setters and voice commands from the text write the same fields.
 * Snapshot copies them under a single lock, so a chunk works with values that belong together.
 */
#include "synthesis_settings.h"

#include <stdexcept>

#include "phonetic/chunk_parser.h"
#include "qd7msy6.h"
#include "synthesis_factors.h"

namespace kelva::synthe {

namespace {

using Lock = std::lock_guard<std::mutex>;

bool InRange(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// Voice bits 1 hold voice type 2 (female), voice bits 2 voice type 1 (male).
int VoiceTypeOfBits(int bits) {
    if (bits == 1) return 2;
    if (bits == 2) return 1;
    throw std::invalid_argument("the voice file holds no usable voice type");
}

}  // namespace

SynthesisSettings::SynthesisSettings(int voiceBits)
    : voiceBits_(voiceBits), voiceType_(VoiceTypeOfBits(voiceBits)) {}

int SynthesisSettings::SetMode(int mode) {
    return SetInRange(mode_, mode, 0, 1);
}
int SynthesisSettings::Mode() const {
    return Read(mode_);
}

int SynthesisSettings::SetVoiceType(int type) {
    // Accepts just the one type the voice file holds. voiceBits_ is const, so it needs no lock,
    // and the constructor has already ruled out the bits that throw.
    if (type != VoiceTypeOfBits(voiceBits_)) return SYT_ERR_PARAMETER;
    Lock lock(mutex_);
    voiceType_ = type;
    return SYT_OK;
}

int SynthesisSettings::VoiceType() const {
    return Read(voiceType_);
}

int SynthesisSettings::SetPitch(int pitch) {
    Lock lock(mutex_);
    // The range depends on mode_, so the check and the write share one lock; otherwise a mode
    // change could slip in between. Pitch 7 is refused in mode 0 but accepted in mode 1.
    if (mode_ == 0 ? !InRange(pitch, 1, 5) : !InRange(pitch, -10, 10)) return SYT_ERR_PARAMETER;
    (mode_ == 0 ? pitch0_ : pitch1_) = pitch;
    return SYT_OK;
}

int SynthesisSettings::Pitch() const {
    Lock lock(mutex_);
    return mode_ == 0 ? pitch0_ : pitch1_;
}

int SynthesisSettings::SetSpeed(int speed) {
    Lock lock(mutex_);
    if (mode_ == 0 ? !InRange(speed, 0, 9) : !InRange(speed, -10, 10)) return SYT_ERR_PARAMETER;
    (mode_ == 0 ? speed0_ : speed1_) = speed;
    return SYT_OK;
}

int SynthesisSettings::Speed() const {
    Lock lock(mutex_);
    return mode_ == 0 ? speed0_ : speed1_;
}

int SynthesisSettings::SetSpeedRate(int rate) {
    Lock lock(mutex_);
    // The mode is tested before the range, so rate 12 in mode 1 gives the mode error.
    if (mode_ != 0) return SYT_ERR_MODE;
    if (!InRange(rate, 0, 9)) return SYT_ERR_PARAMETER;
    speedRate_ = rate;
    return SYT_OK;
}

int SynthesisSettings::SpeedRate() const {
    Lock lock(mutex_);
    return mode_ != 0 ? SYT_ERR_MODE : speedRate_;
}

int SynthesisSettings::SetEmphasis(int emphasis) {
    Lock lock(mutex_);
    if (mode_ != 1) return SYT_ERR_MODE;
    if (!InRange(emphasis, 0, 1)) return SYT_ERR_PARAMETER;
    emphasis_ = emphasis;
    return SYT_OK;
}

int SynthesisSettings::Emphasis() const {
    Lock lock(mutex_);
    return mode_ != 1 ? SYT_ERR_MODE : emphasis_;
}

// Takes the lock itself and the mutex is not recursive, so a caller must not hold it already.
int SynthesisSettings::SetInRange(int& field, int value, int lo, int hi) {
    if (!InRange(value, lo, hi)) return SYT_ERR_PARAMETER;
    Lock lock(mutex_);
    field = value;
    return SYT_OK;
}

// The field comes by reference so that it is read after the lock is taken; passed by value, it
// would be read before.
int SynthesisSettings::Read(const int& field) const {
    Lock lock(mutex_);
    return field;
}

int SynthesisSettings::SetIntonation(int intonation) {
    return SetInRange(intonation_, intonation, 0, 3);
}
int SynthesisSettings::Intonation() const {
    return Read(intonation_);
}
int SynthesisSettings::SetVolume(int volume) {
    return SetInRange(volume_, volume, 0, 9);
}
int SynthesisSettings::Volume() const {
    return Read(volume_);
}
int SynthesisSettings::SetTone(int tone) {
    return SetInRange(tone_, tone, 0, 1);
}
int SynthesisSettings::Tone() const {
    return Read(tone_);
}

void SynthesisSettings::ApplyVoiceCommand(char letter, int digit) {
    Lock lock(mutex_);
    switch (letter) {
        case 'F':  // female voice
        case 'M':  // male voice
            // Voice type and pitch change together or not at all. With voice bits 1, F4 sets type
            // 2 and pitch 4, while M4 is ignored.
            if (mode_ == 0 && InRange(digit, 1, 5) && voiceBits_ == (letter == 'F' ? 1 : 2)) {
                voiceType_ = letter == 'F' ? 2 : 1;
                pitch0_ = digit;
            }
            break;
        case 'S':
            if (mode_ == 0 && InRange(digit, 0, 9)) speed0_ = digit;
            break;
        case 'L':
            if (mode_ == 0 && InRange(digit, 0, 9)) speedRate_ = digit;
            break;
        case 'I':
            // Intonation, tone and volume have no mode test because both modes share these fields.
            if (InRange(digit, 0, 3)) intonation_ = digit;
            break;
        case 'T':
            if (InRange(digit, 0, 1)) tone_ = digit;
            break;
        case 'V':
            if (InRange(digit, 0, 9)) volume_ = digit;
            break;
        default:
            break;
    }
}

SettingsSnapshot SynthesisSettings::Snapshot() const {
    Lock lock(mutex_);
    SettingsSnapshot s;
    s.mode = mode_;
    s.voiceType = voiceType_;
    s.speedRate = speedRate_;
    s.intonation = intonation_;
    s.volume = volume_;
    s.tone = tone_;
    // Emphasis exists only in mode 1; in mode 0 it acts as off.
    s.emphasis = mode_ == 1 ? emphasis_ : 0;
    if (mode_ == 0) {
        s.pitch = pitch0_;
        s.speed = speed0_;
        s.speechRate = SpeechRateMode0(speedRate_, speed0_);
    } else {
        s.pitch = pitch1_;
        s.speed = speed1_;
        s.speechRate = SpeechRateMode1(speed1_, s.emphasis);
        s.pitchFactor = PitchFactorMode1(pitch1_, s.emphasis);
        s.timeScale = TimeScaleFactorMode1(speed1_, s.emphasis);
    }
    // At intonation 0 the factor stays empty. This uses s.emphasis, which must be settled first so
    // that mode 0 passes 0.
    if (intonation_ > 0) s.intonationFactor = IntonationFactor(intonation_, s.emphasis);
    return s;
}

size_t ApplyVoiceCommands(std::span<const uint16_t> codes, SynthesisSettings& settings) {
    // The lock is taken per command, so a snapshot on another thread can see the first of several
    // commands without the rest.
    return phonetic::ReadVoiceCommands(
        codes, [&settings](char letter, int digit) { settings.ApplyVoiceCommand(letter, digit); });
}

}  // namespace kelva::synthe
