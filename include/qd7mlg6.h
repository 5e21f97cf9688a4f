/* Language processing library of the speech engine: turns Shift-JIS text
 * into a phonetic string for the acoustic synthesis.
 *
 * Every export returns an LNG_ERROR: 0 for success or a negative code.
 * Exports never throw. Contexts may be used from several threads and
 * processes: one named lock, shared by every process of the user, guards
 * contexts and settings; one context runs one analysis at a time.
 *
 * Ownership: the phonetic string handed out in LNG_ANALYZEPARAM.result is
 * allocated with malloc() and released by the caller with free() after
 * copying. A divided-text chain is released with LNG_DividedTextFree, a
 * morpheme dump with LNG_DpResultFree. Nothing returned refers to the
 * context. */
#ifndef QD7MLG6_H
#define QD7MLG6_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int LNG_ERROR;

#define LNG_OK 0
#define LNG_ERR_UNIT (-1)       /* a unit had no phrase or could not be written */
#define LNG_ERR_HANDLE (-2)     /* null or uninitialised handle, lock or shared mapping */
#define LNG_ERR_MEMORY (-3)     /* memory exhausted */
#define LNG_ERR_DICTIONARY (-4) /* no usable dictionary */
#define LNG_ERR_FORMAT (-5)     /* not a "[LinguisticDictionary]" file, or no valid line */
#define LNG_ERR_FULL (-6)       /* user dictionary full */
/* -7..-17: the word check (surface, reading, type, pronounceability) */
#define LNG_ERR_WRITE (-18)     /* the dictionary file cannot be written */
#define LNG_ERR_NOT_FOUND (-19) /* word not found */
#define LNG_ERR_PRESENT (-20)   /* word already registered */
#define LNG_ERR_ARGUMENT (-21)  /* bad argument */
#define LNG_ERR_BUSY (-22)      /* an analysis is running on this context */
#define LNG_ERR_EDITING (-23)   /* a user-dictionary edit is running */

#define LNG_DICTIONARY_SLOTS 15

/* The analysis context; opaque to callers. */
typedef struct AnalysisContext AnalysisContext;

typedef struct LNG_INITPARAM {
    const char* systemDictionary;                        /* may be null or empty */
    const char* extraDictionaries[LNG_DICTIONARY_SLOTS]; /* null or empty = unused */
    const char* userDictionaries[LNG_DICTIONARY_SLOTS];  /* "[LinguisticDictionary]" files */
    int kind;                                            /* the caller's, not read here */
    int resultMask; /* out: bit 0 system dictionary failed, bit 1+i user dictionary i,
                       bit 16+i extra dictionary i */
} LNG_INITPARAM;

/* Unit modes of LNG_ANALYZEPARAM.unitMode. */
#define LNG_UNIT_WHOLE 0     /* whole text */
#define LNG_UNIT_FIRST 1     /* one unit starting a new text */
#define LNG_UNIT_CONTINUE 2  /* one unit continuing a text */
#define LNG_UNIT_WHOLE_END 3 /* whole text ending a text */

typedef struct LNG_ANALYZEPARAM {
    const char* text;        /* NUL-terminated; advanced past what was consumed */
    char* result;            /* out: the phonetic string (malloc; caller frees), or null */
    unsigned short unitMode; /* LNG_UNIT_* */
    unsigned short reserved; /* set to 0 by every analysis */
    int resultLength;        /* out: bytes of result without the NUL */
} LNG_ANALYZEPARAM;

/* Flags of LNG_DIVIDEDTEXT. */
#define LNG_DIVIDED_SENTENCE_END 1
#define LNG_DIVIDED_DIVISION_POINT 2

typedef struct LNG_DIVIDEDTEXT {
    char* text; /* owned: a piece of the caller's text */
    int flags;  /* LNG_DIVIDED_* */
    struct LNG_DIVIDEDTEXT* next;
} LNG_DIVIDEDTEXT;

/* A word for the user-dictionary and lexicon functions. */
typedef struct LNG_WORDRECORD {
    char surface[509]; /* NUL-terminated; with the ending of its type (hiragana) */
    char reading[65];  /* NUL-terminated katakana; with the ending */
    short type;        /* word type 1..16 */
    char reserved[2];
} LNG_WORDRECORD;

typedef struct LNG_WORDPARAM {
    /* A loaded user dictionary's slot 1..15, or (any value above 255) the
     * address of a dictionary file path; 0 for the lexicon. */
    uintptr_t dictionary;
    const char* surface;
    const char* reading; /* hiragana or katakana */
    short type;          /* 0..16; 0 only in searches (any type) */
    short reserved;
    int count;               /* out: records found */
    LNG_WORDRECORD* records; /* out: malloc'd array (caller frees with free()), or null */
} LNG_WORDPARAM;

/* Creates a context. On failure *handle is null. */
LNG_ERROR LNG_analyzeInit(AnalysisContext** handle, LNG_INITPARAM* param);
/* Releases a context; the handle is invalid afterwards. */
LNG_ERROR LNG_analyzeEnd(AnalysisContext* handle);
/* Restores the default settings. */
LNG_ERROR LNG_analyzeReset(AnalysisContext* handle);

/* Analysis without text division and without lexicon lookup. */
LNG_ERROR LNG_analyze(AnalysisContext* handle, LNG_ANALYZEPARAM* param);
/* Analysis with lexicon lookup. division: bit 0 sentence marks, bit 1
 * division marks (0..3). divided may be null. */
LNG_ERROR LNG_analyzeEx(AnalysisContext* handle, LNG_ANALYZEPARAM* param, unsigned int division,
                        LNG_DIVIDEDTEXT** divided);
/* As LNG_analyze, and hands out the morpheme dump (free with LNG_DpResultFree). */
LNG_ERROR LNG_analyzeWithDPR(AnalysisContext* handle, LNG_ANALYZEPARAM* param, char** dump);
LNG_ERROR LNG_DpResultFree(char* dump);
LNG_ERROR LNG_DividedTextFree(LNG_DIVIDEDTEXT* chain);

/* Byte length of the first complete analysis unit of param->text, 0 when
 * the text holds none. */
LNG_ERROR LNG_findAnalyzeUnit(AnalysisContext* handle, LNG_ANALYZEPARAM* param, short* length);

/* Settings. Setters return -22 while an analysis runs on the context. */
LNG_ERROR LNG_setNumeric(AnalysisContext* handle, unsigned short mode); /* 1..3 */
LNG_ERROR LNG_getNumeric(AnalysisContext* handle, short* mode);
LNG_ERROR LNG_setSign(AnalysisContext* handle, unsigned short mode); /* 1 or 2 */
LNG_ERROR LNG_getSign(AnalysisContext* handle, short* mode);
LNG_ERROR LNG_setSeparate(AnalysisContext* handle, unsigned short flags); /* below 256 */
LNG_ERROR LNG_getSeparate(AnalysisContext* handle, short* flags);
LNG_ERROR LNG_setTextCommand(AnalysisContext* handle, unsigned short on); /* 0 or 1 */
LNG_ERROR LNG_getTextCommand(AnalysisContext* handle, short* on);

/* User dictionaries. Each takes the library's lock for its checks and
 * works on the dictionary's file with the lock released; the file is
 * replaced as a whole, so a failed write leaves it as it was. */
LNG_ERROR LNG_registWord(AnalysisContext* handle, LNG_WORDPARAM* word);
LNG_ERROR LNG_eraseWord(AnalysisContext* handle, LNG_WORDPARAM* word);
/* Lists matching words in word->records (free with free()). */
LNG_ERROR LNG_pickupWord(AnalysisContext* handle, LNG_WORDPARAM* word);
/* Replaces the context's user dictionaries by param->userDictionaries;
 * param->resultMask gets bit 1+i for each dictionary i not usable. */
LNG_ERROR LNG_changeUsrDic(AnalysisContext* handle, LNG_INITPARAM* param);

/* The context's in-memory lexicon (thread-safe on its own lock). Find
 * hands out word->records (free with free()); LNG_LexiconFree frees
 * nothing and only checks its arguments. */
LNG_ERROR LNG_LexiconAdd(AnalysisContext* handle, LNG_WORDPARAM* word);
LNG_ERROR LNG_LexiconDel(AnalysisContext* handle, LNG_WORDPARAM* word);
LNG_ERROR LNG_LexiconFind(AnalysisContext* handle, LNG_WORDPARAM* word);
LNG_ERROR LNG_LexiconFree(AnalysisContext* handle, LNG_WORDRECORD* records);

#ifdef __cplusplus
}
#endif

#endif /* QD7MLG6_H */
