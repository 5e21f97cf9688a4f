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

#include "platform/win_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int QUVO_ERROR;

#define QUVO_OK 0u
#define QUVO_ERR_SYSTEM 0x8000001u     /* an operating-system call failed */
#define QUVO_ERR_MEMORY 0x8000002u     /* out of memory */
#define QUVO_ERR_RESOURCE 0x8000003u   /* a thread, event, mutex or mapping could not be made */
#define QUVO_ERR_NOT_READY 0x8000004u  /* null handle, engine not initialised, no worker */
#define QUVO_ERR_ARGUMENT 0x8000005u   /* bad argument */
#define QUVO_ERR_TIMEOUT 0x8000009u    /* a wait ran out of time */
#define QUVO_ERR_BUSY 0x800000Au       /* in use by another thread, or called from the worker */
#define QUVO_ERR_QUEUE_FULL 0x800000Bu /* a queue holds its capacity */
#define QUVO_ERR_WRONG_STATE 0x800000Du /* generation of another kind runs, or none runs */
#define QUVO_ERR_TERMINATED 0x800000Eu /* the instance is being closed */
#define QUVO_ERR_STOPPED 0x8000011u    /* a stop is in progress */
#define QUVO_ERR_RESET 0x8000012u      /* a reset is in progress */
#define QUVO_ERR_OPEN 0x8000013u       /* a file could not be opened */
#define QUVO_ERR_WRITE 0x8000014u      /* a file could not be written */
#define QUVO_ERR_READ 0x8000015u       /* a file could not be read */
#define QUVO_ERR_WORD_NOT_FOUND 0x8000016u
#define QUVO_ERR_WORD_EXISTS 0x8000017u
#define QUVO_ERR_WAVE_FORMAT 0x8000018u /* wave format or voice data format not supported */
#define QUVO_ERR_MODE 0x8000019u        /* not available in the current synthesis mode */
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

#endif /* QD7MTS6_H */
