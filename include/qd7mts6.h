/* Speech interface library: the speech engine's public face, over the
 * language processing library (qd7mlg6) and the acoustic synthesis library
 * (qd7msy6).
 *
 * Status exports return a QUVO_ERROR: 0 for success, otherwise one of the
 * codes below. Exports never throw.
 *
 * Records keep their field order with native pointer sizes; the records
 * without pointers (WAVEFORMATEX, SYSTEMTIME, QUVO_WAVEDICINFO) have fixed
 * byte layouts.
 *
 * Ownership: a WAVEFORMATEX handed out by QUVO_createWaveFormat belongs to
 * the caller until QUVO_freeWaveFormat. Conversion results are allocated
 * with malloc() and freed by the caller with free(); word lists are freed
 * with QUVO_freeWordList or QUVO_LexiconFree. */
#ifndef QD7MTS6_H
#define QD7MTS6_H

#include "kelva_win_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int QUVO_ERROR;

#define QUVO_OK 0u
#define QUVO_ERR_SYSTEM 0x8000001u      /* an operating-system call failed */
#define QUVO_ERR_MEMORY 0x8000002u      /* out of memory */
#define QUVO_ERR_RESOURCE 0x8000003u    /* a thread, event, mutex or mapping could not be made */
#define QUVO_ERR_NOT_READY 0x8000004u   /* null handle, engine not initialised, no worker */
#define QUVO_ERR_ARGUMENT 0x8000005u    /* bad argument */
#define QUVO_ERR_TIMEOUT 0x8000009u     /* a wait ran out of time */
#define QUVO_ERR_BUSY 0x800000Au        /* in use by another thread, or called from the worker */
#define QUVO_ERR_QUEUE_FULL 0x800000Bu  /* a queue holds its capacity */
#define QUVO_ERR_WRONG_STATE 0x800000Du /* generation of another kind runs, or none runs */
#define QUVO_ERR_TERMINATED 0x800000Eu  /* the instance is being closed */
#define QUVO_ERR_STOPPED 0x8000011u     /* a stop is in progress */
#define QUVO_ERR_RESET 0x8000012u       /* a reset is in progress */
#define QUVO_ERR_OPEN 0x8000013u        /* a file could not be opened */
#define QUVO_ERR_WRITE 0x8000014u       /* a file could not be written */
#define QUVO_ERR_READ 0x8000015u        /* a file could not be read */
#define QUVO_ERR_WORD_NOT_FOUND 0x8000016u
#define QUVO_ERR_WORD_EXISTS 0x8000017u
#define QUVO_ERR_WAVE_FORMAT 0x8000018u    /* wave format or voice data format not supported */
#define QUVO_ERR_MODE 0x8000019u           /* not available in the current synthesis mode */
#define QUVO_ERR_LNG_DICTIONARY 0x8000065u /* a language, user or extra dictionary unusable */
#define QUVO_ERR_USERDIC_FULL 0x8000066u
#define QUVO_ERR_USERDIC_FORMAT 0x8000067u
#define QUVO_ERR_SURFACE 0x8000068u
#define QUVO_ERR_READING 0x8000069u
#define QUVO_ERR_WORD_TYPE 0x800006Au
#define QUVO_ERR_LNG_OTHER 0x80000C7u
#define QUVO_ERR_WAVEDIC_OPEN 0x80000C9u   /* the voice dictionary cannot be opened */
#define QUVO_ERR_WAVEDIC_HEADER 0x80000CAu /* the voice dictionary header is not valid */
#define QUVO_ERR_SYT_OTHER 0x800012Bu
#define QUVO_ERR_PHRASEDIC_OPEN 0x800012Du
#define QUVO_ERR_PHRASEDIC_FORMAT 0x800012Eu
#define QUVO_ERR_NO_PHRASEDIC 0x800012Fu
#define QUVO_ERR_PHRASE_UNKNOWN 0x8000130u
#define QUVO_ERR_PHRASE_PIECE_LONG 0x8000131u
#define QUVO_ERR_PHRASE_PIECES 0x8000132u
#define QUVO_ERR_PHRASE_MARKS 0x8000133u
#define QUVO_ERR_PHRASE_PIECE 0x8000134u
#define QUVO_ERR_FAULT 0xEFFFFFFFu /* a fault in a callback, or a worker that would not end */

/* The version QUVO_getVersion reports. */
#define QUVO_VERSION 0x400000u

/* Notification codes. A window receives them as the message
 * QUVO_MESSAGE_BASE (or the base given at creation) + code, with wParam
 * the instance's handle; a callback receives them as its code. */
#define QUVO_NOTIFY_READY 1      /* lParam 0: the instance and its worker run */
#define QUVO_NOTIFY_CLOSING 2    /* lParam 0: QUVO_delete has begun */
#define QUVO_NOTIFY_RESET 3      /* lParam 0: a reset is complete */
#define QUVO_NOTIFY_STOP 4       /* lParam 0: a stop is complete */
#define QUVO_NOTIFY_WAVEBUFFER 5 /* lParam: the QUVO_WAVEBUFFER* handed back */
#define QUVO_NOTIFY_TEXTDONE 6   /* lParam: the id of a text spoken to its end */
#define QUVO_NOTIFY_ERROR 0x80   /* lParam: the QUVO_ERROR the worker failed with */
#define QUVO_MESSAGE_BASE 6400u

/* Notification modes of the creation records. */
#define QUVO_NOTIFY_NONE 0u
#define QUVO_NOTIFY_CALLBACK 1u
#define QUVO_NOTIFY_WINDOW 2u

/* Flags of QUVO_WAVEBUFFER.flags. */
#define QUVO_WAVE_FIRST 1u /* the first buffer of a text piece */
#define QUVO_WAVE_CONTINUED 2u
#define QUVO_WAVE_LAST 4u /* the last buffer of the piece */
#define QUVO_WAVE_MORE 8u /* more of the piece follows */

/* A speech instance; valid from a successful QUVO_create or QUVO_createDX
 * until QUVO_delete. */
typedef struct QUVO_INSTANCE* QUVO_HANDLE;

/* The callback of notification mode 1, called on the thread that causes the
 * notification (mostly the instance's worker): 0 when it handled it. A
 * non-zero result, or an exception thrown through it, is contained: the
 * notification fails with QUVO_ERR_FAULT and the instance goes on. extra
 * is always 0. A callback on the worker must not wait for the worker
 * (QUVO_delete, QUVO_stop, QUVO_reset, QUVO_pause and QUVO_restart fail
 * there with QUVO_ERR_BUSY). */
typedef int (*QUVO_NOTIFYPROC)(QUVO_HANDLE instance, unsigned code, int userValue, LPARAM lParam,
                               LPARAM extra);

/* Where notifications go: a callback (mode 1) or a window of the platform's
 * message core (mode 2). */
typedef union QUVO_NOTIFYTARGET {
    QUVO_NOTIFYPROC callback;
    HWND window;
} QUVO_NOTIFYTARGET;

/* The argument of QUVO_create. */
typedef struct QUVO_CREATEPARAM {
    unsigned initFlags; /* bit 0 language processing, bit 1 synthesis; 0 means 3 */
    int kind;           /* 0 or 1, or 2 */
    const char* languageDictionary;
    const char* userDictionaries[15]; /* unused entries null or empty */
    DWORD reserved;
    unsigned acousticFlags; /* 0 means 3; otherwise not read */
    const char* voiceDictionary;
    const WAVEFORMATEX* format; /* null: the voice dictionary's own */
    QUVO_NOTIFYTARGET target;
    int userValue;
    unsigned notifyMode; /* QUVO_NOTIFY_NONE, _CALLBACK or _WINDOW */
} QUVO_CREATEPARAM;

/* The argument of QUVO_createDX. */
typedef struct QUVO_CREATEPARAMDX {
    unsigned initFlags; /* written back as 3 when 0 */
    int kind;
    const char* languageDictionary;
    const char* userDictionaries[15];
    const char* extraDictionaries[15]; /* in the language dictionary's format */
    int resultMask; /* out: bit 0 language dictionary, 1+i user i, 16+i extra i failed */
    DWORD reserved1;
    unsigned acousticFlags; /* written back as 3 when 0 */
    DWORD reserved2;
    const char* voiceDictionary;
    BYTE reserved3[128];
    const WAVEFORMATEX* format;
    QUVO_NOTIFYTARGET target;
    int userValue;
    unsigned notifyMode;
    unsigned messageBase; /* 0 means QUVO_MESSAGE_BASE; else 1024..31615 */
    DWORD reserved4;
} QUVO_CREATEPARAMDX;

/* A caller's buffer lent to an instance by QUVO_addWaveBuffer and handed
 * back, filled or not, with QUVO_NOTIFY_WAVEBUFFER exactly once (unless
 * taken back with QUVO_removeWaveBuffer or QUVO_removeWaveBufferAll). */
typedef struct QUVO_WAVEBUFFER {
    char* data;
    DWORD size;       /* bytes; at least one sample block of the output format */
    DWORD filled;     /* out: bytes filled, whole sample blocks */
    DWORD reserved;   /* never written */
    DWORD textId;     /* out: the id of the text this audio speaks */
    DWORD offset;     /* out: byte offset of the spoken piece within that text */
    DWORD length;     /* out: bytes of the piece */
    DWORD flags;      /* out: QUVO_WAVE_FIRST or _CONTINUED, plus _LAST or _MORE */
    QUVO_ERROR error; /* out: 0, or why the buffer comes back unfilled or part filled */
} QUVO_WAVEBUFFER;

/* The dictionaries of an instance: voice, language, user 1 to 15; each a
 * NUL-terminated path, cut to 259 bytes; empty when there is none. */
typedef struct QUVO_DICTSTATUS {
    char paths[17][260];
} QUVO_DICTSTATUS;

/* Flags of QUVO_TEXTBUFFER.flags. */
#define QUVO_TEXT_IN_MEMORY 0x1000000u
#define QUVO_TEXT_IN_FILE 0x2000000u
#define QUVO_TEXT_PLAIN 0x1u
#define QUVO_TEXT_PHONETIC 0x2u

/* A text to convert or queue. */
typedef struct QUVO_TEXTBUFFER {
    const char* text; /* the text (in memory) or its file name (in a file) */
    int length;       /* bytes of a text in memory */
    int unit;         /* bits 0, 1, 2: the language processing's unit modes 1, 2, 3 */
    unsigned flags;   /* QUVO_TEXT_IN_MEMORY or QUVO_TEXT_IN_FILE, plus the kind */
} QUVO_TEXTBUFFER;

/* The result of a conversion: malloc'd, freed by the caller with free(). */
typedef struct QUVO_CONVERTRESULT {
    char* result;
    int length;
    int reserved;
    unsigned flags; /* 0x1000002 for a string made by the language processing */
} QUVO_CONVERTRESULT;

/* A word for the user-dictionary and lexicon functions. */
typedef struct QUVO_WORD {
    const char* surface;
    const char* reading;
    int type; /* 0..16 */
} QUVO_WORD;

/* One found word; the list and its strings are freed together. */
typedef struct QUVO_WORDLIST {
    char* surface;
    char* reading;
    int type; /* 0..16, or 0xFFFF for a type outside that range */
    struct QUVO_WORDLIST* next;
} QUVO_WORDLIST;

/* What a voice dictionary's header says about it: 52 bytes. */
#pragma pack(push, 1)
typedef struct QUVO_WAVEDICINFO {
    DWORD size;       /* 128 */
    DWORD voiceFlags; /* bit 0 and bit 1: the voice bits of the header, swapped */
    DWORD version;    /* header byte 3 in bits 16-23, byte 2 in bits 0-7 */
    SYSTEMTIME created;
    WAVEFORMATEX format; /* the voice's own: PCM, mono, 16 bits */
    BYTE reserved[6];
} QUVO_WAVEDICINFO;
#pragma pack(pop)

typedef struct LNG_DIVIDEDTEXT LNG_DIVIDEDTEXT;
typedef struct SYT_MARKINFO SYT_MARKINFO;

/* Instance exports: a null handle gives QUVO_ERR_NOT_READY; a failing
 * instance operation stores its code as the calling thread's last error
 * and returns it. Any thread may call them. */

/* Creates an instance; *handle is written only on success. With a
 * notification mode the instance runs a worker thread that speaks queued
 * texts into lent wave buffers; without one only the synchronous exports
 * work. */
QUVO_ERROR QUVO_create(QUVO_HANDLE* handle, QUVO_CREATEPARAM* param);
QUVO_ERROR QUVO_createDX(QUVO_HANDLE* handle, QUVO_CREATEPARAMDX* param);
/* Closes the instance (QUVO_NOTIFY_CLOSING, the worker ends, lent buffers
 * come back with QUVO_ERR_TERMINATED) and frees it whatever the result. */
QUVO_ERROR QUVO_delete(QUVO_HANDLE handle);
QUVO_ERROR QUVO_getInstance(QUVO_HANDLE handle, int* userValue);
/* size: at least sizeof(QUVO_DICTSTATUS); both engines must be running. */
QUVO_ERROR QUVO_getDictStatus(QUVO_HANDLE handle, QUVO_DICTSTATUS* status, unsigned size);
unsigned QUVO_getVersion(void);

/* Queues a text for the worker. id at most 0xC0000000; the text in memory
 * is copied, a text in a file is read while it is spoken. */
QUVO_ERROR QUVO_addTextBuffer(QUVO_HANDLE handle, unsigned id, const QUVO_TEXTBUFFER* text);
/* Queues slot texts (a phonetic string, "｜" between slots) for a phrase
 * of the loaded phrase dictionary. */
QUVO_ERROR QUVO_addHamekomiBuffer(QUVO_HANDLE handle, unsigned id, int phrase,
                                  const QUVO_TEXTBUFFER* text);
/* Lends a buffer; it stays the caller's memory and must live until it
 * comes back. */
QUVO_ERROR QUVO_addWaveBuffer(QUVO_HANDLE handle, QUVO_WAVEBUFFER* buffer);
/* Takes the oldest lent buffer back (null when none), without notice. */
QUVO_ERROR QUVO_removeWaveBuffer(QUVO_HANDLE handle, QUVO_WAVEBUFFER** buffer);
QUVO_ERROR QUVO_removeWaveBufferAll(QUVO_HANDLE handle);
/* Drop queued text, hand back lent buffers (QUVO_ERR_RESET or
 * QUVO_ERR_STOPPED), then QUVO_NOTIFY_RESET or QUVO_NOTIFY_STOP follows.
 * Reset also returns the reading modes and voice parameters to those the
 * instance started with. */
QUVO_ERROR QUVO_reset(QUVO_HANDLE handle);
QUVO_ERROR QUVO_stop(QUVO_HANDLE handle);
/* The worker stops at its next safe point and goes on where it stopped. */
QUVO_ERROR QUVO_pause(QUVO_HANDLE handle);
QUVO_ERROR QUVO_restart(QUVO_HANDLE handle);

/* One conversion step, in the caller's thread: QUVO_ERR_BUSY while the
 * worker converts. result->result is malloc'd; the caller frees it. */
QUVO_ERROR QUVO_convertToPhoneticString(QUVO_HANDLE handle, const QUVO_TEXTBUFFER* text,
                                        QUVO_CONVERTRESULT* result, int* consumed);
/* As above with the language processing's text division 0..3; *divided
 * is freed with QUVO_DividedTextFree. */
QUVO_ERROR QUVO_PhonemeConvert(QUVO_HANDLE handle, const QUVO_TEXTBUFFER* text,
                               QUVO_CONVERTRESULT* result, int* consumed, LNG_DIVIDEDTEXT** divided,
                               int division);
QUVO_ERROR QUVO_DividedTextFree(LNG_DIVIDEDTEXT* divided);

/* Reading modes. */
QUVO_ERROR QUVO_getNumericMode(QUVO_HANDLE handle, int* mode);
QUVO_ERROR QUVO_setNumericMode(QUVO_HANDLE handle, int mode);
QUVO_ERROR QUVO_getSignMode(QUVO_HANDLE handle, int* mode);
QUVO_ERROR QUVO_setSignMode(QUVO_HANDLE handle, int mode);
QUVO_ERROR QUVO_getSeparateMode(QUVO_HANDLE handle, int* mode);
QUVO_ERROR QUVO_setSeparateMode(QUVO_HANDLE handle, int mode);
QUVO_ERROR QUVO_getTextCommandMode(QUVO_HANDLE handle, int* mode);
QUVO_ERROR QUVO_setTextCommandMode(QUVO_HANDLE handle, int mode);
/* Accepted and ignored: 0 for any instance. */
QUVO_ERROR QUVO_getAlphabetMode(QUVO_HANDLE handle, int* mode);
QUVO_ERROR QUVO_setAlphabetMode(QUVO_HANDLE handle, int mode);

/* User dictionaries and the in-memory lexicon. dictionary is a loaded user
 * dictionary's slot 1..15 or the address of a dictionary path. Lists are
 * freed with QUVO_freeWordList or QUVO_LexiconFree. */
QUVO_ERROR QUVO_changeUserLngDic(QUVO_HANDLE handle, int count, const char** paths, int* mask);
QUVO_ERROR QUVO_registWord(QUVO_HANDLE handle, uintptr_t dictionary, const QUVO_WORD* word);
QUVO_ERROR QUVO_eraseWord(QUVO_HANDLE handle, uintptr_t dictionary, const QUVO_WORD* word);
QUVO_ERROR QUVO_findWord(QUVO_HANDLE handle, uintptr_t dictionary, const QUVO_WORD* word,
                         QUVO_WORDLIST** list, int* count);
QUVO_ERROR QUVO_LexiconAdd(QUVO_HANDLE handle, const QUVO_WORD* word);
QUVO_ERROR QUVO_LexiconDel(QUVO_HANDLE handle, const QUVO_WORD* word);
QUVO_ERROR QUVO_LexiconFind(QUVO_HANDLE handle, const QUVO_WORD* word, QUVO_WORDLIST** list,
                            int* count);
void QUVO_freeWordList(QUVO_WORDLIST* list);
void QUVO_LexiconFree(QUVO_WORDLIST* list);

/* Voice parameters. */
QUVO_ERROR QUVO_getVoiceType(QUVO_HANDLE handle, int* value);
QUVO_ERROR QUVO_setVoiceType(QUVO_HANDLE handle, int value);
QUVO_ERROR QUVO_getSpeed(QUVO_HANDLE handle, int* value);
QUVO_ERROR QUVO_setSpeed(QUVO_HANDLE handle, int value);
QUVO_ERROR QUVO_getSpeedRate(QUVO_HANDLE handle, int* value);
QUVO_ERROR QUVO_setSpeedRate(QUVO_HANDLE handle, int value);
QUVO_ERROR QUVO_getPitch(QUVO_HANDLE handle, int* value);
QUVO_ERROR QUVO_setPitch(QUVO_HANDLE handle, int value);
QUVO_ERROR QUVO_getVolume(QUVO_HANDLE handle, int* value);
QUVO_ERROR QUVO_setVolume(QUVO_HANDLE handle, int value);
QUVO_ERROR QUVO_getTone(QUVO_HANDLE handle, int* value);
QUVO_ERROR QUVO_setTone(QUVO_HANDLE handle, int value);
QUVO_ERROR QUVO_getEmphasis(QUVO_HANDLE handle, int* value);
QUVO_ERROR QUVO_setEmphasis(QUVO_HANDLE handle, int value);
QUVO_ERROR QUVO_getIntonation(QUVO_HANDLE handle, int* value);
QUVO_ERROR QUVO_setIntonation(QUVO_HANDLE handle, int value);
/* source 0: the frequency last set; 1: that of the current pitch level.
 * Synthesis mode 0 only. */
QUVO_ERROR QUVO_getPitchByFrequency(QUVO_HANDLE handle, int* frequency, int source);
QUVO_ERROR QUVO_setPitchByFrequency(QUVO_HANDLE handle, int frequency);
QUVO_ERROR QUVO_getPitchRange(QUVO_HANDLE handle, int* low, int* high);
QUVO_ERROR QUVO_ModeGet(QUVO_HANDLE handle, int* mode);
QUVO_ERROR QUVO_ModeSet(QUVO_HANDLE handle, int mode);

/* Synchronous PCM generation in the caller's thread. QUVO_generatePcm and
 * QUVO_PcmGenerate return 1 while more follows, 0 at the end, or a
 * QUVO_ERROR. */
QUVO_ERROR QUVO_generatePcmStart(QUVO_HANDLE handle, const char* text, int length);
QUVO_ERROR QUVO_PcmGenerateStart(QUVO_HANDLE handle, const char* text, int length,
                                 LNG_DIVIDEDTEXT* marks);
QUVO_ERROR QUVO_generateHmkPcmStart(QUVO_HANDLE handle, int phrase, const char* slots, int length);
QUVO_ERROR QUVO_generatePcm(QUVO_HANDLE handle, char* buffer, int size, int* written);
QUVO_ERROR QUVO_PcmGenerate(QUVO_HANDLE handle, char* buffer, int size, int* written,
                            SYT_MARKINFO* marks);
QUVO_ERROR QUVO_generatePcmStop(QUVO_HANDLE handle);
QUVO_ERROR QUVO_PcmGenerateStop(QUVO_HANDLE handle);
void QUVO_PcmGenerateFree(SYT_MARKINFO* marks);
/* QUVO_ERR_BUSY while texts are queued. */
QUVO_ERROR QUVO_setPhraseDic(QUVO_HANDLE handle, const char* path);

/* A copy of the instance's output format; free it with QUVO_freeWaveFormat. */
QUVO_ERROR QUVO_getWaveFormat(QUVO_HANDLE handle, WAVEFORMATEX** format);

/* Phoneme notation: results are freed with QUVO_PhonemeConvFree. */
QUVO_ERROR QUVO_PhonemeConvNV2JEITA(const char* phonetic, char** notation);
QUVO_ERROR QUVO_PhonemeConvJEITA2NV(const char* notation, char** phonetic);
int QUVO_PhonemeConvFree(char* text);

/* Wave formats and voice dictionaries. Need no handle; thread-safe. */

/* An 18-byte format for one capability flag and tag 1 (PCM) or 7
 * (mu-law); *format is null on failure. */
QUVO_ERROR QUVO_createWaveFormat(int formatTag, unsigned capability, WAVEFORMATEX** format);
/* Frees a format from QUVO_createWaveFormat or QUVO_getWaveFormat; null
 * is ignored. */
void QUVO_freeWaveFormat(WAVEFORMATEX* format);
/* Reads the header of a voice dictionary. */
QUVO_ERROR QUVO_getWaveDicInfo(const char* path, QUVO_WAVEDICINFO* info);
/* The capability flag of the voice's own rate for the tag, and its voice
 * flags. */
QUVO_ERROR QUVO_getWaveOutCaps(const char* path, int formatTag, int* voiceFlags, int* capability);

#ifdef __cplusplus
}
#endif

/* Only this system's own programs cross this boundary: the records keep
 * their field order with native pointers; these are their LP64 sizes.
 * Checked in C and C++ alike. */
#ifdef __cplusplus
#define QUVO_LAYOUT_(check) static_assert(check, #check)
#else
#define QUVO_LAYOUT_(check) _Static_assert(check, #check)
#endif
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
QUVO_LAYOUT_(sizeof(QUVO_TEXTBUFFER) == 24);
QUVO_LAYOUT_(sizeof(QUVO_CONVERTRESULT) == 24);
QUVO_LAYOUT_(sizeof(QUVO_WORD) == 24);
QUVO_LAYOUT_(sizeof(QUVO_WORDLIST) == 32);
QUVO_LAYOUT_(sizeof(QUVO_CREATEPARAM) == 176);
QUVO_LAYOUT_(sizeof(QUVO_CREATEPARAMDX) == 440);
QUVO_LAYOUT_(sizeof(QUVO_WAVEBUFFER) == 40);
#endif
QUVO_LAYOUT_(sizeof(QUVO_DICTSTATUS) == 4420);
QUVO_LAYOUT_(sizeof(QUVO_WAVEDICINFO) == 52);
#undef QUVO_LAYOUT_

#endif /* QD7MTS6_H */
