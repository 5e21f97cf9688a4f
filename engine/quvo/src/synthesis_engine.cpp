/*
 * Wraps one handle of the SYT synthesis so that calls from several threads reach it one at a time
 * and its codes become last errors. init opens the handle and keeps the starting parameters; a
 * generation then runs as start, repeated generatePcm and stop, with plain_, marks_ and phrase_
 * carrying its kind from call to call. Getters and setters pass through a few shared helpers that
 * take the lock and check the handle. Public operations call one another with lock_ held, which
 * works because the mutex is recursive. The voice's five pitch levels are held in levels_ and tie
 * pitch numbers to frequencies.
 */
#include "synthesis_engine.h"

#include <cstdlib>

#include "error_maps.h"
#include "last_error.h"

namespace kelva::quvo {

namespace {

constexpr int kPitchLevelCount = 5;
constexpr int kHighestFrequency = 0xFFFF;

}  // namespace

SynthesisEngine::SynthesisEngine(const PhraseInsertionCalls& phrases) : phrases_(phrases) {}

SynthesisEngine::~SynthesisEngine() {
    end();
}

bool SynthesisEngine::ready() {
    return handle_ ? true : Fail(QUVO_ERR_NOT_READY);
}

// Zero and positive codes count as success; only negative ones are mapped to an error.
bool SynthesisEngine::status(int code) {
    return code >= 0 ? true : Fail(MapSytError(code));
}

bool SynthesisEngine::init(const char* path, int, const WAVEFORMATEX* requested) {
    MutexLock guard(lock_);
    if (!guard) return false;
    // The previous voice is closed before the arguments are looked at, so a failed init, even one
    // with a null path, leaves the adapter not ready.
    end();
    // Used for failures after the first state is stored: end() clears the format and closes the
    // handle if it was opened, so no half-opened voice remains.
    auto failed = [this] {
        end();
        return false;
    };
    if (!path) return Fail(QUVO_ERR_ARGUMENT);
    QUVO_WAVEDICINFO info;
    bool littleEndian = false;
    if (!ReadVoiceHeader(path, info, &levels_, &littleEndian)) return failed();
    // The synthesis reads little-endian voices only: a big-endian one is a
    // header it cannot use, not a file it cannot open.
    if (!littleEndian) {
        Fail(QUVO_ERR_WAVEDIC_HEADER);
        return failed();
    }
    // Without a requested format the voice's own is used, with cbSize 0.
    format_ = requested ? *requested : info.format;
    format_.cbSize = requested ? requested->cbSize : 0;
    hasFormat_ = true;
    if (!CheckFormat(path, &format_)) return failed();
    // PCM asks the synthesis for 16-bit output and mu-law does not; any other format tag is
    // refused before the handle is opened.
    int use16Bit;
    if (format_.wFormatTag == WAVE_FORMAT_PCM) {
        use16Bit = 1;
    } else if (format_.wFormatTag == WAVE_FORMAT_MULAW) {
        use16Bit = 0;
    } else {
        Fail(QUVO_ERR_WAVE_FORMAT);
        return failed();
    }
    const std::string description = DescribeVoice(info);
    int error = 0;
    handle_ = SYT_syntheInit(path, static_cast<int>(info.voiceFlags), use16Bit, &error,
                             description.c_str());
    if (!handle_) {
        // When the call returns no handle but leaves error at 0, -5 is mapped in its place, so the
        // failure is still reported with a code.
        Fail(MapSytError(error ? error : -5));
        return failed();
    }
    path_ = path;
    // The handle is open by now, so a parameter that cannot be read closes it again;
    // reapplyParameters relies on kept_ being complete.
    if (!readParametersLocked(kept_)) return failed();
    rememberLevel(kept_.pitch);
    return true;
}

// Stops at the first getter that fails, leaving the rest of p as it was. Emphasis is not read, so
// reapplyParameters does not restore it.
bool SynthesisEngine::readParametersLocked(Parameters& p) {
    return getVoiceType(&p.voiceType) && getSpeed(&p.speed) && getSpeedRate(&p.speedRate) &&
           getPitch(&p.pitch) && getTone(&p.tone) && getVolume(&p.volume) &&
           getIntonation(&p.intonation);
}

// Levels count from 1 and the table from 0: level 3 stores levels_[2]. A level outside 1 to 5
// leaves the frequency unchanged.
void SynthesisEngine::rememberLevel(int level) {
    if (level >= 1 && level <= kPitchLevelCount) pitchFrequency_ = levels_[level - 1];
}

// May be called repeatedly or before init, since a null handle is skipped. levels_ keeps its old
// values, so its readers depend on a check that the voice is open.
void SynthesisEngine::end() {
    MutexLock guard(lock_);
    if (handle_) SYT_syntheEnd(handle_);
    handle_ = nullptr;
    path_.clear();
    hasFormat_ = false;
    format_ = WAVEFORMATEX{};
    kept_ = Parameters{};
    plain_ = marks_ = phrase_ = false;
    pitchFrequency_ = 0;
}

bool SynthesisEngine::reapplyParameters() {
    MutexLock guard(lock_);
    if (!guard || !ready()) return false;
    // The generation has to end first; if the synthesis refuses to stop, no parameter is touched.
    // Later, the first setter that fails ends the chain, and those before it stay applied.
    if (!stopLocked()) return false;
    int mode = 0;
    if (!modeGet(&mode)) return false;
    bool ok = setVoiceType(kept_.voiceType) && setTone(kept_.tone) && setVolume(kept_.volume) &&
              setIntonation(kept_.intonation);
    // The speed, speed rate and pitch kept are those of mode 0, in which
    // the voice starts; mode 1 has its own speed and pitch and no speed
    // rate, which stay as they are.
    if (ok && mode == 0)
        ok = setSpeed(kept_.speed) && setSpeedRate(kept_.speedRate) && setPitch(kept_.pitch);
    return ok;
}

// For SYT getters that return the value itself, where a negative result is an error code. out is
// written only on success.
bool SynthesisEngine::readValue(int (*get)(SynthesisInstance*), int* out) {
    MutexLock guard(lock_);
    if (!guard || !ready()) return false;
    if (!out) return Fail(QUVO_ERR_ARGUMENT);
    int value = get(handle_);
    if (value < 0) return Fail(MapSytError(value));
    *out = value;
    return true;
}

// For SYT getters that return a code and deliver the value through the pointer.
bool SynthesisEngine::readOut(int (*get)(SynthesisInstance*, int*), int* out) {
    MutexLock guard(lock_);
    if (!guard || !ready()) return false;
    if (!out) return Fail(QUVO_ERR_ARGUMENT);
    return status(get(handle_, out));
}

bool SynthesisEngine::writeValue(int (*set)(SynthesisInstance*, int), int value) {
    MutexLock guard(lock_);
    if (!guard || !ready()) return false;
    return status(set(handle_, value));
}

bool SynthesisEngine::modeGet(int* mode) {
    return readOut(SYT_ModeGet, mode);
}
bool SynthesisEngine::modeSet(int mode) {
    return writeValue(SYT_ModeSet, mode);
}

bool SynthesisEngine::getVoiceType(int* type) {
    // Read into a local first, so the caller's variable is not touched on failure. Any value other
    // than 1 is reported as 2.
    int value = 0;
    // A refusal of the synthesis is an error, never a voice type.
    if (!readValue(SYT_getVoiceType, &value)) return false;
    if (!type) return Fail(QUVO_ERR_ARGUMENT);
    *type = value == 1 ? 1 : 2;
    return true;
}

bool SynthesisEngine::getSpeed(int* speed) {
    return readOut(SYT_SpeedGet, speed);
}
bool SynthesisEngine::getSpeedRate(int* rate) {
    return readValue(SYT_getSpeedRate, rate);
}
bool SynthesisEngine::getPitch(int* pitch) {
    return readOut(SYT_PitchGet, pitch);
}
bool SynthesisEngine::getVolume(int* volume) {
    return readValue(SYT_getVolume, volume);
}
bool SynthesisEngine::getTone(int* tone) {
    return readValue(SYT_getTone, tone);
}
bool SynthesisEngine::getEmphasis(int* emphasis) {
    return readValue(SYT_EmphasisGet, emphasis);
}
bool SynthesisEngine::getIntonation(int* intonation) {
    return readValue(SYT_getIntonation, intonation);
}

bool SynthesisEngine::setVoiceType(int type) {
    if (type != 1 && type != 2) return Fail(QUVO_ERR_ARGUMENT);
    return writeValue(SYT_setVoiceType, type);
}
bool SynthesisEngine::setSpeed(int speed) {
    return writeValue(SYT_SpeedSet, speed);
}
bool SynthesisEngine::setSpeedRate(int rate) {
    return writeValue(SYT_setSpeedRate, rate);
}
bool SynthesisEngine::setPitch(int pitch) {
    // Held across the write and the bookkeeping, so no other thread sees the new level with the
    // old frequency; writeValue takes the same lock again.
    MutexLock guard(lock_);
    if (!guard || !writeValue(SYT_PitchSet, pitch)) return false;
    rememberLevel(pitch);
    return true;
}
bool SynthesisEngine::setVolume(int volume) {
    return writeValue(SYT_setVolume, volume);
}
bool SynthesisEngine::setTone(int tone) {
    return writeValue(SYT_setTone, tone);
}
bool SynthesisEngine::setEmphasis(int emphasis) {
    return writeValue(SYT_EmphasisSet, emphasis);
}
bool SynthesisEngine::setIntonation(int intonation) {
    return writeValue(SYT_setIntonation, intonation);
}

bool SynthesisEngine::getWaveFormat(WAVEFORMATEX** format) {
    MutexLock guard(lock_);
    if (!guard) return false;
    if (!format) return Fail(QUVO_ERR_ARGUMENT);
    // hasFormat_ is true only while a voice is open, because end() clears it.
    if (!hasFormat_) return Fail(QUVO_ERR_NOT_READY);
    auto* copy = static_cast<WAVEFORMATEX*>(ProcessHeap().allocate(sizeof(WAVEFORMATEX), true));
    if (!copy) return Fail(QUVO_ERR_MEMORY);
    *copy = format_;
    *format = copy;
    return true;
}

bool SynthesisEngine::generatePcmStart(const char* text, int length, int kind,
                                       LNG_DIVIDEDTEXT* marks) {
    if (kind != 0 && kind != 1) return Fail(QUVO_ERR_ARGUMENT);
    if (!text) return Fail(QUVO_ERR_ARGUMENT);
    // The generation lock is held for this call only. Between calls the flags show that a
    // generation is running, unless a caller holds generationLock() itself for the whole run.
    MutexLock generating(generationLock_, 0);
    if (!generating) return false;
    MutexLock guard(lock_);
    if (!guard || !ready()) return false;
    if (plain_ || marks_) return Fail(QUVO_ERR_WRONG_STATE);
    int code = kind == 0 ? SYT_generatePcmStart(handle_, text, length)
                         : SYT_PcmGenerateStart(handle_, text, length, marks);
    // The flags change only after the synthesis has accepted the start, so a refused start needs
    // no stop.
    if (!status(code)) return false;
    (kind == 0 ? plain_ : marks_) = true;
    phrase_ = false;
    return true;
}

bool SynthesisEngine::generateHmkPcmStart(int phrase, const char* slots, int length) {
    if (!slots) return Fail(QUVO_ERR_ARGUMENT);
    // Checked before the generation lock is taken: checkHmkParam takes and releases lock_, which
    // must not be held when the generation lock is requested. Phrase -1 skips the check.
    if (phrase != -1 && !checkHmkParam(phrase, slots, length)) return false;
    MutexLock generating(generationLock_, 0);
    if (!generating) return false;
    MutexLock guard(lock_);
    if (!guard || !ready()) return false;
    if (plain_ || marks_) return Fail(QUVO_ERR_WRONG_STATE);
    if (!status(phrases_.generatePcmStart(handle_, phrase, slots, length))) return false;
    // Phrase insertion counts as a plain generation with phrase_ as a qualifier, so generatePcmOf
    // and generatePcmStopOf accept it when withMarks is false.
    plain_ = phrase_ = true;
    return true;
}

bool SynthesisEngine::checkHmkParam(int phrase, const char* slots, int length) {
    MutexLock guard(lock_);
    if (!guard || !ready()) return false;
    return status(phrases_.checkParam(handle_, phrase, slots, length));
}

bool SynthesisEngine::generatePcm(char* buffer, int size, int* written, int* more,
                                  SYT_MARKINFO* markInfo) {
    if (!buffer || size <= 0 || !written || !more) return Fail(QUVO_ERR_ARGUMENT);
    MutexLock generating(generationLock_, 0);
    if (!generating) return false;
    MutexLock guard(lock_);
    if (!guard || !ready()) return false;
    int result;
    if (plain_) {
        result = phrase_ ? phrases_.generatePcm(handle_, buffer, size, written)
                         : SYT_generatePcm(handle_, buffer, size, written);
    } else if (marks_) {
        result = SYT_PcmGenerate(handle_, buffer, size, written, markInfo);
    } else {
        return Fail(QUVO_ERR_WRONG_STATE);
    }
    // Stricter than status(): only 0 and 1 are valid here, so a positive code such as 2 is an
    // error too. A result of 0 does not clear the flags; the generation must still be stopped
    // before another can start.
    if (result != 0 && result != 1) return Fail(MapSytError(result));
    *more = result;
    return true;
}

bool SynthesisEngine::generatePcmStop() {
    MutexLock generating(generationLock_, 0);
    if (!generating) return false;
    MutexLock guard(lock_);
    if (!guard) return false;
    // With nothing running this succeeds, even before init.
    return stopLocked();
}

bool SynthesisEngine::generatePcmOf(bool withMarks, char* buffer, int size, int* written,
                                    int* more, SYT_MARKINFO* markInfo) {
    {
        MutexLock guard(lock_);
        if (!guard || !ready()) return false;
        // Only the other kind is refused here. When neither runs, generatePcm itself reports the
        // wrong state. The inner scope releases lock_ first, because generatePcm takes the
        // generation lock and then lock_.
        if (withMarks ? plain_ : marks_) return Fail(QUVO_ERR_WRONG_STATE);
    }
    return generatePcm(buffer, size, written, more, markInfo);
}

bool SynthesisEngine::generatePcmStopOf(bool withMarks) {
    {
        MutexLock guard(lock_);
        if (!guard || !ready()) return false;
        // Unlike generatePcmOf, this succeeds when neither kind is running, since there is then
        // nothing to stop.
        if (withMarks ? plain_ : marks_) return Fail(QUVO_ERR_WRONG_STATE);
    }
    return generatePcmStop();
}

// Needs lock_ held. If the synthesis refuses, the flags stay set: the generation still counts as
// running and the stop can be tried again.
bool SynthesisEngine::stopLocked() {
    if (plain_) {
        int code = phrase_ ? phrases_.generatePcmStop(handle_) : SYT_generatePcmStop(handle_);
        if (!status(code)) return false;
        plain_ = phrase_ = false;
    } else if (marks_) {
        if (!status(SYT_PcmGenerateStop(handle_))) return false;
        marks_ = false;
    }
    return true;
}

const char* SynthesisEngine::getParagraph(const char* text, unsigned* length, unsigned size) {
    // Uses neither the handle nor a lock, so it works before init; a null result sets no last
    // error here.
    return SYT_getParagraph(text, length, size);
}

bool SynthesisEngine::setPhraseDic(const char* path) {
    if (!path) return Fail(QUVO_ERR_ARGUMENT);
    MutexLock guard(lock_);
    if (!guard || !ready()) return false;
    // The phrase dictionary cannot change during a phrase generation; an ordinary plain or marked
    // one does not prevent it.
    if (phrase_) return Fail(QUVO_ERR_WRONG_STATE);
    return status(phrases_.setPhraseDic(handle_, path));
}

bool SynthesisEngine::setPitchByFrequency(int frequency) {
    MutexLock guard(lock_);
    if (!guard) return false;
    int mode = 0;
    if (!modeGet(&mode)) return false;
    if (mode != 0) return Fail(QUVO_ERR_MODE);
    if (frequency < 0 || frequency > kHighestFrequency) return Fail(QUVO_ERR_ARGUMENT);
    int level;
    if (frequency == 0) {
        level = 1;
    } else if (frequency == kHighestFrequency) {
        level = kPitchLevelCount;
    } else {
        if (frequency < levels_[0] || frequency > levels_[kPitchLevelCount - 1])
            return Fail(QUVO_ERR_ARGUMENT);
        level = 1;
        for (int i = 0; i + 1 < kPitchLevelCount; ++i) {
            // Counts the midpoints below the frequency, which needs levels in ascending order.
            // With levels 100, 120, 140, 160 and 180 the midpoints are 110, 130, 150 and 170: 135
            // passes two and gives level 3, while 130 passes only one and gives level 2, so a tie
            // goes to the lower level.
            if ((levels_[i] + levels_[i + 1]) / 2 < frequency) ++level;
        }
    }
    if (!setPitch(level)) return false;
    // setPitch has just stored the level's own frequency; the requested one replaces it, so source
    // 0 later returns 135 where source 1 returns 140. For 0 and 0xFFFF the level's frequency
    // stays.
    if (frequency != 0 && frequency != kHighestFrequency)
        pitchFrequency_ = static_cast<uint16_t>(frequency);
    return true;
}

bool SynthesisEngine::getPitchByFrequency(int* frequency, int source) {
    MutexLock guard(lock_);
    if (!guard) return false;
    if (!frequency) return Fail(QUVO_ERR_ARGUMENT);
    int mode = 0;
    if (!modeGet(&mode)) return false;
    if (mode != 0) return Fail(QUVO_ERR_MODE);
    if (source == 0) {
        *frequency = pitchFrequency_;
        return true;
    }
    if (source != 1) return Fail(QUVO_ERR_ARGUMENT);
    int level = 0;
    if (!getPitch(&level)) return false;
    // Guards the table index against a level outside 1 to 5 coming from the synthesis.
    if (level < 1 || level > kPitchLevelCount) return Fail(QUVO_ERR_SYT_OTHER);
    *frequency = levels_[level - 1];
    return true;
}

bool SynthesisEngine::getPitchRange(int* low, int* high) {
    MutexLock guard(lock_);
    // Without this check the range of a voice already closed could be returned, as end() does not
    // clear levels_.
    if (!guard || !ready()) return false;
    if (!low || !high) return Fail(QUVO_ERR_ARGUMENT);
    *low = levels_[0];
    *high = levels_[kPitchLevelCount - 1];
    return true;
}

}  // namespace kelva::quvo
