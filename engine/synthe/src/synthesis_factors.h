// The factors the synthesis stages derive from the voice settings, kept
// as tables of doubles.
#pragma once

namespace kelva::synthe {

// Speech-rate value (7.0 is the normal rate). Mode 0: speed 0 to 9 and
// speed rate 0 to 9. Mode 1: speed -10 to 10 and emphasis 0 or 1, clamped
// to 4.0 to 14.0.
double SpeechRateMode0(int speedRate, int speed);
double SpeechRateMode1(int speed, int emphasis);
// Mode-1 pitch factor for pitch -10 to 10 and emphasis 0 or 1.
double PitchFactorMode1(int pitch, int emphasis);
// Intonation 1 to 3 with emphasis 0 or 1; intonation 0 has no factor.
double IntonationFactor(int intonation, int emphasis);
// The part of a mode-1 speed change that the durations cannot take: the
// clamped speech-rate value over the unclamped one.
double TimeScaleFactorMode1(int speed, int emphasis);

}  // namespace kelva::synthe
