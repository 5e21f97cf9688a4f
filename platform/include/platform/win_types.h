// Fixed-size integer and handle names that Kelva's exported records and
// message interfaces use. Defined here for Linux with the widths the
// records expect; pointer-sized values follow the native pointer size.
#pragma once

#include <cstdint>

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

// A window handle names a message target of the platform's message core.
// It is an opaque value: the core looks it up, never dereferences it.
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
