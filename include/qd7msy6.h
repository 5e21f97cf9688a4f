/* Acoustic synthesis library of the speech engine: turns a phonetic string
 * into mono PCM in the voice of one voice dictionary file, 16-bit linear or
 * 8-bit mu-law at the voice's sample rate.
 *
 * Every status export returns an SYT_ERROR. Exports never throw.
 *
 * Threads: the library starts none. One instance must not be used by two
 * threads at once, except that the settings (SYT_ModeSet .. SYT_getTone)
 * may be changed from another thread while PCM is generated. Instances on
 * one voice file share one read-only mapping of it.
 *
 * Ownership: the instance belongs to the caller from SYT_syntheInit until
 * SYT_syntheEnd. The arrays, text and pieces of an SYT_MARKINFO handed out
 * by SYT_PcmGenerate belong to the caller until SYT_PcmGenerateFree; the
 * library keeps nothing else that the caller sees. */
#ifndef QD7MSY6_H
#define QD7MSY6_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int SYT_ERROR;

#define SYT_MORE 1               /* generation: PCM written, more follows */
#define SYT_OK 0                 /* success; generation: the text is finished */
#define SYT_ERR_PARAMETER (-3)   /* null handle or pointer, value out of range, empty text */
#define SYT_ERR_NO_PHRASE (-4)   /* no phrase generation was started */
#define SYT_ERR_SYNTHESIS (-5)   /* out of memory, or a step of the synthesis failed */
#define SYT_ERR_VOICE_FILE (-10) /* voice file missing, unreadable or corrupt */
#define SYT_ERR_STATE (-12)      /* the call does not belong to the generation in progress */
#define SYT_ERR_MODE (-13)       /* the setting does not exist in the current mode */
#define HMK_ERR_OPEN (-80)            /* the phrase file cannot be opened or read */
#define HMK_ERR_FORMAT (-81)          /* the phrase file or a template is corrupt */
#define HMK_ERR_NO_TABLE (-82)        /* no phrase file is loaded */
#define HMK_ERR_EMPTY (-83)           /* the template yields nothing to speak */
#define HMK_ERR_UNKNOWN_PHRASE (-84)  /* no template has the phrase number */
#define HMK_ERR_PIECE_TOO_LONG (-85)  /* a slot text of more than 128 characters */
#define HMK_ERR_TOO_FEW_PIECES (-86)  /* fewer slot texts than the template has slots */
#define HMK_ERR_SENTENCE_MARK (-87)   /* a sentence mark in the slot texts */
#define HMK_ERR_PIECE_UNPARSED (-88)  /* a slot text without morae */

/* The synthesis instance; opaque to callers. */
typedef struct SynthesisInstance SynthesisInstance;

/* A piece of the caller's text as the language processing divided it. */
typedef struct LNG_DIVIDEDTEXT LNG_DIVIDEDTEXT;

/* A text piece reached by generation with marks: one per division mark. */
typedef struct SYT_MARKPIECE {
    char* text;
    int flags; /* bit 0 ends a sentence, bit 1 ends at a division point */
    struct SYT_MARKPIECE* next;
} SYT_MARKPIECE;

/* What generation with marks reports for the chunks of one call. */
typedef struct SYT_MARKINFO {
    int divisionMarkCount;
    int* divisionMarkPositions; /* PCM byte offsets from the start of the text */
    int sentenceMarkCount;
    int* sentenceMarkPositions;
    int charCount;
    int* charDurations;    /* ms per character of the notation text */
    char* notationText;    /* NUL-terminated */
    SYT_MARKPIECE* pieces; /* the text pieces reached, in order */
} SYT_MARKINFO;

/* Creation and end. */

/* Opens the voice file and creates an instance. voiceFlags must be non-zero
 * and info non-null. use16Bit non-zero selects 16-bit linear samples, zero
 * 8-bit mu-law. On failure returns null and, when error is not null,
 * writes -3, -5 or -10 to it. */
SynthesisInstance* SYT_syntheInit(const char* voiceFile, int voiceFlags, int use16Bit, int* error,
                                  const char* info);
/* Releases the instance and everything it owns. */
SYT_ERROR SYT_syntheEnd(SynthesisInstance* handle);

/* Plain generation. length 0 means up to the terminating NUL. */
SYT_ERROR SYT_generatePcmStart(SynthesisInstance* handle, const char* text, int length);
/* Fills buffer with up to size bytes of PCM: 1 when more follows, 0 when
 * the text is finished. *written (may be null) gets the bytes written. */
SYT_ERROR SYT_generatePcm(SynthesisInstance* handle, char* buffer, int size, int* written);
SYT_ERROR SYT_generatePcmStop(SynthesisInstance* handle);

/* Generation with marks. pieces may be null; the chain is copied. */
SYT_ERROR SYT_PcmGenerateStart(SynthesisInstance* handle, const char* text, int length,
                               LNG_DIVIDEDTEXT* pieces);
/* As SYT_generatePcm; info (may be null) receives what the chunks of this
 * call reported, owned by the caller until SYT_PcmGenerateFree. */
SYT_ERROR SYT_PcmGenerate(SynthesisInstance* handle, char* buffer, int size, int* written,
                          SYT_MARKINFO* info);
SYT_ERROR SYT_PcmGenerateStop(SynthesisInstance* handle);
/* Frees what an SYT_MARKINFO holds and zero-fills it; nothing for null. */
void SYT_PcmGenerateFree(SYT_MARKINFO* info);

/* Finds the first sentence mark within size bytes of text: returns the
 * pointer just after it and sets *length to the bytes up to and including
 * it; null and 0 when there is none. */
const char* SYT_getParagraph(const char* text, unsigned* length, unsigned size);

/* Phrase insertion: templates of prepared morae and prosody from a phrase
 * file, with slots filled by phonetic text; slot texts are separated by
 * "｜", one per slot in template order. length 0 means up to the NUL.
 * A phrase generation and a plain or marks generation of one instance
 * exclude each other (-12). */

/* Loads a phrase file: 0, -3, -80, -81 or -5. On failure the table loaded
 * before stays. Not while a phrase generation of the instance runs. */
SYT_ERROR HMK_setPhraseDic(SynthesisInstance* handle, const char* path);
/* Checks slot texts against a template: 0, -3, -82, -84, -85 to -88. */
SYT_ERROR HMK_checkParam(SynthesisInstance* handle, int phrase, const char* text, int length);
/* Starts speaking a template: 0, or -3, -82, -84, -81, -83, -5, -12; on
 * failure no phrase is current. */
SYT_ERROR HMK_generatePcmStart(SynthesisInstance* handle, int phrase, const char* text, int length);
/* As SYT_generatePcm for the current phrase; -4 when none is current.
 * buffer, size and written are required. */
SYT_ERROR HMK_generatePcm(SynthesisInstance* handle, char* buffer, int size, int* written);
SYT_ERROR HMK_generatePcmStop(SynthesisInstance* handle);

/* Settings: 0 or a negative code; the plain getters return the value. */
SYT_ERROR SYT_ModeSet(SynthesisInstance* handle, int mode); /* 0 or 1 */
SYT_ERROR SYT_ModeGet(SynthesisInstance* handle, int* mode);
SYT_ERROR SYT_setVoiceType(SynthesisInstance* handle, int type); /* 1 male, 2 female */
int SYT_getVoiceType(SynthesisInstance* handle);
SYT_ERROR SYT_PitchSet(SynthesisInstance* handle, int pitch); /* mode 0: 1..5, mode 1: -10..10 */
SYT_ERROR SYT_PitchGet(SynthesisInstance* handle, int* pitch);
SYT_ERROR SYT_SpeedSet(SynthesisInstance* handle, int speed); /* mode 0: 0..9, mode 1: -10..10 */
SYT_ERROR SYT_SpeedGet(SynthesisInstance* handle, int* speed);
SYT_ERROR SYT_setSpeedRate(SynthesisInstance* handle, int rate); /* mode 0 only: 0..9 */
int SYT_getSpeedRate(SynthesisInstance* handle);
SYT_ERROR SYT_EmphasisSet(SynthesisInstance* handle, int emphasis); /* mode 1 only: 0 or 1 */
int SYT_EmphasisGet(SynthesisInstance* handle);
SYT_ERROR SYT_setIntonation(SynthesisInstance* handle, int intonation); /* 0..3 */
int SYT_getIntonation(SynthesisInstance* handle);
SYT_ERROR SYT_setVolume(SynthesisInstance* handle, int volume); /* 0..9 */
int SYT_getVolume(SynthesisInstance* handle);
SYT_ERROR SYT_setTone(SynthesisInstance* handle, int tone); /* 0 or 1 */
int SYT_getTone(SynthesisInstance* handle);
SYT_ERROR SYT_getSampleFreq(SynthesisInstance* handle, int* rate);

#ifdef __cplusplus
}
#endif

#endif /* QD7MSY6_H */
