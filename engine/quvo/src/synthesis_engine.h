// A speech instance's bridge to the acoustic synthesis: opens it on a
// voice dictionary in the output format asked for, keeps the voice
// parameters the voice starts with, tracks which kind of generation runs
// (plain, with marks, or phrase insertion) and translates pitch levels to
// frequencies.
//
// Thread-safety: every operation takes the adapter's lock; generation
// operations first take the generation lock without waiting (a second
// generating thread gets QUVO_ERR_BUSY), so a synchronous generation and
// the worker's never interleave. Lock order: the generation lock, then
// the adapter's lock. Operations return true, or false with the thread's
// last error set.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "heap.h"
#include "phrase_insertion.h"
#include "qd7msy6.h"
#include "qd7mts6.h"
#include "sync_objects.h"
#include "wave_formats.h"

namespace kelva::quvo {

class SynthesisEngine : public HeapObject {
  public:
    explicit SynthesisEngine(const PhraseInsertionCalls& phrases = PhraseInsertion());
    ~SynthesisEngine() override;

    // Opens the synthesis on the voice at path; format null means the
    // voice's own. acousticFlags is not read.
    virtual bool init(const char* path, int acousticFlags, const WAVEFORMATEX* format);
    // Stops a running generation and sets the parameters kept at init
    // again, those of the current mode.
    virtual bool reapplyParameters();
    virtual bool modeGet(int* mode);
    virtual bool modeSet(int mode);
    // 1 or 2.
    virtual bool getVoiceType(int* type);
    virtual bool getSpeed(int* speed);
    virtual bool getSpeedRate(int* rate);
    virtual bool getPitch(int* pitch);
    virtual bool getVolume(int* volume);
    virtual bool getTone(int* tone);
    virtual bool getEmphasis(int* emphasis);
    virtual bool getIntonation(int* intonation);
    virtual bool setVoiceType(int type);
    virtual bool setSpeed(int speed);
    virtual bool setSpeedRate(int rate);
    virtual bool setPitch(int pitch);
    virtual bool setVolume(int volume);
    virtual bool setTone(int tone);
    virtual bool setEmphasis(int emphasis);
    virtual bool setIntonation(int intonation);
    // A copy of the output format, malloc'd: the caller frees it with free().
    virtual bool getWaveFormat(WAVEFORMATEX** format);

    // kind 0 plain, 1 with marks (marks may be null).
    virtual bool generatePcmStart(const char* text, int length, int kind, LNG_DIVIDEDTEXT* marks);
    // *more: 1 while more follows, 0 at the end. markInfo serves
    // generation with marks only (may be null).
    virtual bool generatePcm(char* buffer, int size, int* written, int* more,
                             SYT_MARKINFO* markInfo);
    virtual bool generatePcmStop();
    // The same for one kind of generation (with marks or not): the other
    // kind running gives QUVO_ERR_WRONG_STATE.
    bool generatePcmOf(bool withMarks, char* buffer, int size, int* written, int* more,
                       SYT_MARKINFO* markInfo);
    bool generatePcmStopOf(bool withMarks);
    // The end of the first paragraph within size bytes and its length;
    // null when there is none.
    virtual const char* getParagraph(const char* text, unsigned* length, unsigned size);
    virtual bool setPhraseDic(const char* path);
    virtual bool generateHmkPcmStart(int phrase, const char* slots, int length);
    virtual bool checkHmkParam(int phrase, const char* slots, int length);

    // Pitch by frequency, mode 0 only (QUVO_ERR_MODE otherwise). 0 sets
    // level 1, 0xFFFF level 5; other frequencies must lie within the
    // voice's range and select the nearest level.
    bool setPitchByFrequency(int frequency);
    // source 0: the frequency last set; 1: that of the current level.
    bool getPitchByFrequency(int* frequency, int source);
    bool getPitchRange(int* low, int* high);

    void end();
    bool initialised() const { return handle_ != nullptr; }
    const std::string& voicePath() const { return path_; }
    MutexHandle& lock() { return lock_; }
    MutexHandle& generationLock() { return generationLock_; }

  private:
    struct Parameters {
        int voiceType = 0, speed = 0, speedRate = 0, pitch = 0, tone = 0, volume = 0,
            intonation = 0;
    };
    bool ready();
    bool status(int code);
    bool readValue(int (*get)(SynthesisInstance*), int* out);
    bool readOut(int (*get)(SynthesisInstance*, int*), int* out);
    bool writeValue(int (*set)(SynthesisInstance*, int), int value);
    bool stopLocked();
    bool readParametersLocked(Parameters& p);
    void rememberLevel(int level);

    const PhraseInsertionCalls& phrases_;
    MutexHandle lock_;
    SynthesisInstance* handle_ = nullptr;
    std::string path_;
    Parameters kept_;
    bool hasFormat_ = false;
    WAVEFORMATEX format_{};
    bool plain_ = false;
    bool marks_ = false;
    MutexHandle generationLock_;
    bool phrase_ = false;
    uint16_t pitchFrequency_ = 0;
    PitchLevels levels_{};
};

}  // namespace kelva::quvo
