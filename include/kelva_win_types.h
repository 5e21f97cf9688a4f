/* Fixed-size integer, handle and record names that Kelva's exported
 * records and message interfaces use, with the widths the records expect;
 * pointer-sized values follow the native pointer size. Plain C: every
 * exported header may include it, and the platform layer's C++ helpers
 * build on it. */
#ifndef KELVA_WIN_TYPES_H
#define KELVA_WIN_TYPES_H

#include <stdint.h>

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef long LONG;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint32_t COLORREF;

/* A rectangle in screen or client coordinates (signed 32-bit each). */
typedef struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} RECT;

/* A wave format as audio interfaces exchange it: 18 bytes with no padding,
 * followed by cbSize bytes of format-specific data. */
#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
    WORD wFormatTag; /* 1 PCM, 7 mu-law */
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
} WAVEFORMATEX;
#pragma pack(pop)

#ifndef WAVE_FORMAT_PCM
#define WAVE_FORMAT_PCM 1
#endif
#ifndef WAVE_FORMAT_MULAW
#define WAVE_FORMAT_MULAW 7
#endif

/* A calendar date and time, 16 bits per field (day of week 0 = Sunday). */
typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME;

/* A window handle names a message target of the platform's message core.
 * It is an opaque value: the core looks it up, never dereferences it. */
typedef struct KelvaWindowTag* HWND;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#ifdef __cplusplus
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is 16 bytes");
#else
_Static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
_Static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is 16 bytes");
#endif

#endif /* KELVA_WIN_TYPES_H */
