// The voice parameters of one synthesis instance, with their ranges per
// mode, and the factors the synthesis stages derive from them. Every read
// and write takes the settings' own lock, so a setter may run on another
// thread while PCM is generated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

namespace kelva::synthe {

// The settings as the stages of one chunk see them.
struct SettingsSnapshot {
    int mode = 0;
    int voiceType = 1;
    int pitch = 3;  // of the current mode
    int speed = 6;  // of the current mode
    int speedRate = 0;
    int intonation = 2;
    int volume = 7;
    int tone = 0;
    int emphasis = 0;
    double speechRate = 7.0;                 // 7.0 is the normal rate
    double pitchFactor = 1.0;                // mode 1; 1.0 in mode 0
    std::optional<double> intonationFactor;  // none at intonation 0
    double timeScale = 1.0;                  // 1.0 in mode 0
};

class SynthesisSettings {
  public:
    // Defaults for a voice file with these voice bits; throws
    // std::invalid_argument for voice bits 0 and 3, which no voice type has.
    explicit SynthesisSettings(int voiceBits);

    // Each setter returns 0, -3 for a value out of range or -13 for a
    // setting the current mode lacks; a refused value changes nothing.
    int SetMode(int mode);
    int Mode() const;
    int SetVoiceType(int type);
    int VoiceType() const;
    int SetPitch(int pitch);
    int Pitch() const;
    int SetSpeed(int speed);
    int Speed() const;
    int SetSpeedRate(int rate);
    int SpeedRate() const;  // the value or -13
    int SetEmphasis(int emphasis);
    int Emphasis() const;  // the value or -13
    int SetIntonation(int intonation);
    int Intonation() const;
    int SetVolume(int volume);
    int Volume() const;
    int SetTone(int tone);
    int Tone() const;

    // A voice command of the phonetic string ('F', 'M', 'S', 'L', 'I', 'T'
    // or 'V' with its digit). A command that the mode, the voice file or
    // the range does not allow changes nothing.
    void ApplyVoiceCommand(char letter, int digit);

    SettingsSnapshot Snapshot() const;

  private:
    int SetInRange(int& field, int value, int lo, int hi);
    int Read(const int& field) const;

    mutable std::mutex mutex_;
    const int voiceBits_;
    int mode_ = 0;
    int voiceType_;
    int pitch0_ = 3;
    int speed0_ = 6;
    int speedRate_ = 0;
    int intonation_ = 2;
    int volume_ = 7;
    int tone_ = 0;
    int pitch1_ = 0;
    int speed1_ = 0;
    int emphasis_ = 0;
};

// Applies the voice commands ("Ｓ５" and the like, up to a "　" or a
// sentence mark) at the start of codes to settings, which keep them after
// the chunk. Returns the index of the first code after the commands and
// their spaces: 0 when the chunk does not start with a command.
size_t ApplyVoiceCommands(std::span<const uint16_t> codes, SynthesisSettings& settings);

}  // namespace kelva::synthe
