/* The hiragana conversion engine: Japanese text in, words with their
 * readings and the school grade of their hardest kanji out.
 *
 * Text is CP932 (Shift-JIS). The engine loads the morphological analyser
 * (libQelAnlz.so, see qelanlz.h) from its dictionary folder at its first
 * start and binds the analyser's functions by name, all or nothing.
 *
 * Results: 1 for success and 0 for failure, with the reason kept for
 * HConvGetError (HCONV_E_*). Exports never throw.
 *
 * Threads: HConvConvert may be called from several threads at once; the
 * engine serialises conversions. Each thread has its own result area:
 * the records a call hands back belong to the engine and stay valid until
 * the same thread converts again, the thread ends, or the last HConvTerm.
 * Start, end, HConvStopDic, HConvReStartDic, HConvSetEnv and
 * HConvSelectFilterDic take no lock: callers keep them apart from
 * conversions. */
#ifndef QELCONV_H
#define QELCONV_H

#ifdef __cplusplus
extern "C" {
#endif

#define HCONV_E_FILTER 1       /* the filter dictionary could not be read */
#define HCONV_E_MEMORY 2       /* memory, or the analyser library could not load for memory */
#define HCONV_E_STOPPED 3      /* a word operation while the analyser session is stopped */
#define HCONV_E_NOT_MARKED 4   /* marked-text conversion called without flag 2 */
#define HCONV_E_NO_ANALYSER 7  /* the analyser library file or its folder is missing */
#define HCONV_E_SESSION 21     /* the analyser session could not be created */
#define HCONV_E_ANALYSIS 51    /* the analysis of the text failed */
#define HCONV_E_BYTE_FF 52     /* the plain text holds a byte 0xFF */
#define HCONV_E_MARKED 53      /* the marked text could not be assembled */
#define HCONV_E_DICT 100       /* an analyser dictionary operation failed */
#define HCONV_E_POS_NAME 101   /* unknown part-of-speech name */
#define HCONV_E_APP_DATA 102   /* reading or attribute data could not be encoded */
#define HCONV_E_GUARD_HELD 105 /* the user dictionaries are held by the other side */
#define HCONV_E_OTHER 255      /* a missing analyser function, or any other failure */

/* Grades: 0 no kanji, 1-6 elementary school year, 7 junior high school,
 * 8 high school, 10 a kanji the filter dictionary does not list. */
#define HCONV_GRADE_NONE 0
#define HCONV_GRADE_JUNIOR_HIGH 7
#define HCONV_GRADE_HIGH 8
#define HCONV_GRADE_UNLISTED 10

/* One word of a conversion result, in the calling thread's result area. */
typedef struct HConvPhrase {
    struct HConvPhrase* next;  /* null for the last */
    unsigned offset;           /* byte offset of the word in the caller's text */
    unsigned sourceOffset;     /* marked text only; 0 */
    unsigned length;           /* byte length of the word */
    unsigned readingCount;     /* reading candidates; 0 when no reading is shown */
    unsigned readingState;     /* 0 shown or not needed, 1 needed but none found */
    unsigned after9x;          /* 1: starts a word right after a particle-like word */
    char* surface;             /* the word's bytes, zero-terminated */
    unsigned char grade;       /* level of the hardest kanji above the caller's grade */
    unsigned unitOffset;       /* marked text only */
    unsigned unitSourceOffset; /* marked text only */
    void* attribute;           /* marked text only; null */
    unsigned char category;    /* the engine's category of the word */
    unsigned char codes[3];    /* its three connection codes */
    char* readings[];          /* readingCount zero-terminated hiragana candidates */
} HConvPhrase;

/* Start: reference-counted; only the first start binds the analyser and
 * opens its dictionaries from folder (no trailing '/'). HConvInit uses the
 * default lists "QelConv.idx" and "QELOp.idx" of the folder;
 * HConvInitDictSp adds the caller's TAB-separated system dictionaries
 * after "QelConv.idx" and uses the caller's user dictionaries. */
int HConvInit(const char* folder);
int HConvInitDictSp(const char* folder, const char* systemList, const char* userList);
/* Drops one reference; the last ends the engine and frees every thread's
 * result area. Without a start it does nothing. */
void HConvTerm(void);

/* Closes the analyser session so that its dictionary files can change. */
void HConvStopDic(void);
/* Opens a session again with these lists (includeSystem 0: no system
 * dictionaries at all); 1 at once while a session is open. */
int HConvReStartDic(const char* systemList, const char* userList, int includeSystem);

/* The last failure's code; after a failed start, that start's code. */
unsigned HConvGetError(void);
/* 3: keep one reading candidate per word; 4: the default (32). 1 and 2
 * set a flag nothing reads. Other values are ignored. */
void HConvSetEnv(int value);

/* Converts text into one record per word (at most 254 bytes are used: a
 * longer text is cut in the caller's buffer at a character boundary; a
 * control character ends the text). grade: 0 all kanji get readings, 1-6
 * school year, 7 junior high, 8 high school; a word gets readings when its
 * hardest kanji is above the grade. flags: 0, or 1 (words end at other
 * places); with flag 2 the text is a marked text, converted as
 * HConvConvertEx does. *first receives the first record. An empty text
 * gives 0 and keeps the last error; a byte 0xFF in a plain text gives
 * HCONV_E_BYTE_FF. */
int HConvConvert(char* text, int grade, int flags, HConvPhrase** first);

/* Marked text: CP932 in which stretches with fixed readings are enclosed:
 * 0xFF, an opening code (not 0), the base text, then 0xFF 0x03 or one or
 * more annotations (0xFF, a code 0xE1..0xEA whose low four bits are the
 * reading's grade level 1..10, the reading) closed by 0xFF 0x03. A
 * segment's readings are those whose level is above the grade (bit 0x10
 * of grade is ignored); without any its record has readingState 2. The
 * rest is analysed. flags must hold 2 (else HCONV_E_NOT_MARKED): 3 or 66
 * give a record for every word, untrimmed; 130 and other values with 2
 * give records for words needing readings (cut to their kanji, the
 * readings cut to match), for the segments and the text beside them, and
 * with 130 also for words after a particle and words with an attribute
 * record. Records carry offsets in the plain text (offset, unitOffset)
 * and in the marked text (sourceOffset, unitSourceOffset), and the word
 * attribute record of a user word in a copy of 256 bytes (attribute).
 * The plain text is cut at 255 characters or 510 bytes, at a character
 * boundary. Malformed text: HCONV_E_MARKED. *first is null when no
 * record was made. */
int HConvConvertEx(const char* marked, int grade, int flags, HConvPhrase** first);

/* Phrases and roman letters. Every call works on the calling thread's
 * records and options (HCONV_E_MEMORY and -1, null or 0 without a result
 * area). Buffer sizes count the end byte: a text that does not fit gives
 * the size it needs and leaves the buffer untouched. */

/* The first record of the next phrase, or null at the end. */
HConvPhrase* HConvPhraseNext(HConvPhrase* record);
/* The highest grade among the records of the record's phrase. */
int HConvPhraseGradeMax(HConvPhrase* record);
/* The surfaces of the phrase's records joined; 0 or the size needed. */
int HConvPhraseHyouki(HConvPhrase* record, char* buffer, int size);
/* The phrase in roman letters: 0, the size needed, or -1 when a character
 * has no spelling. */
int HConvPhraseRome(HConvPhrase* record, char* buffer, int size);
/* Roman letters of a kana text; capitals 2: capitals as for a proper noun
 * (option byte 2). 0, the size needed, or -1. */
int HConvGetRomeString(const char* kana, int capitals, char* buffer, int size);
/* The chain as one text: after a conversion with flags 3 the roman letters
 * of each phrase (at most 511 bytes) followed by a blank, otherwise each
 * record's first reading, or its surface when it has none. 0, the size
 * needed, or -1 when a phrase has no spelling. */
int HConvGetResultString(HConvPhrase* first, char* buffer, int size);
/* The roman-letter and phrase options (33 bytes a thread; new threads
 * 1, 2, 1, 3, 1, 1, 0, 0):
 *   0 spelling: 1 the first table (si, tu, sya), else the second (shi,
 *     tsu, sha); 2 also "m" for ん before b, m, p
 *   1 long vowel: 2 repeat the vowel, 3 "-", 5 "h", else nothing
 *   2 proper nouns: 2 all capitals, else the first letter
 *   3 between two non-plain records: 2 " " and a phrase end, 3 "-"
 *   4 after category 0x81: 3 "-"; 2 a phrase end
 *   5 before category 0x82: 3 "-" (after it); 2 a phrase end
 *   6 1: ou and oo are long vowels
 *   7 1: a record without readings is a phrase of its own
 * HConvPhraseRomeEnv sets bytes 0-7 from 8 bytes; HConvSetRomeEnv from 4
 * bytes b0-b3 sets b0, b1, b2, b3, 1, 1, b1, 0. Both clear the rest and
 * give 1. */
int HConvPhraseRomeEnv(const unsigned char* options);
int HConvSetRomeEnv(const unsigned char* options);

/* Loads the filter dictionary that flags select: (flags & 0xF0) == 0x10
 * the four-level proficiency filter ("QELFltj"), else the school-grade
 * filter ("QELFlt"). */
int HConvSelectFilterDic(unsigned char flags);
/* The grade (HCONV_GRADE_*) of the hardest kanji of a zero-terminated
 * text; 10 is reported as 8; 0 when the text has no kanji. */
int HConvGetStringGrade(const char* text);

/* User dictionaries. Every process that starts with the same user list
 * shares a guard with the others: conversions and word operations take
 * it, and a process that finds the dictionaries changed by another one
 * reloads them before its call. The word operations take the guard but
 * not the engine's conversion lock: without a guard, callers keep them
 * apart from conversions. */

/* One dictionary entry, as the dictionary dump reports it: the word, its
 * three connection codes, whether it is an erroneous or a famed word, and
 * its application data (a 16-bit length word first). A negative result
 * stops the dump. */
typedef int (*HConvDumpCallback)(const char* word, unsigned char lc, unsigned char rc,
                                 unsigned char sc, int erroneous, int famed,
                                 const unsigned char* data);

#define HCONV_DIC_ADD 1
#define HCONV_DIC_DELETE 2
#define HCONV_DIC_LOOKUP 3

/* Adds, deletes or looks up a word of the user dictionary (operation
 * HCONV_DIC_*; other values do nothing and give 1). reading: CP932
 * hiragana ("ー" and "・" too), or null or empty for none. posName: one of
 * "一般名詞", "サ変名詞", "姓", "名", "地名", "形容動詞" (HCONV_E_POS_NAME
 * for others), whose codes then replace lc, rc and sc; null to use them.
 * attributes: bytes stored after the reading (attributeLength of them).
 * A look-up gives 1 when the word is there with these codes and 0 (last
 * error unchanged) when not. HCONV_E_STOPPED without a session,
 * HCONV_E_APP_DATA when the reading or the data cannot be stored,
 * HCONV_E_DICT when the analyser fails. */
int HConvDicProc(int operation, const char* word, const char* reading, const char* posName,
                 unsigned char lc, unsigned char rc, unsigned char sc,
                 const unsigned char* attributes, int attributeLength);
/* 1 when the file's name without folder and extension is one the engine's
 * own dictionaries use ("QelConv", "QELFlt", "tarvo", "lumeth"; exact
 * case), else 0. */
int HConvDicCheckReserve(const char* path);
/* Creates an empty user dictionary (its index and data file). Needs a
 * started engine but no session. */
int HConvCreateDict(const char* path);
/* The part-of-speech name with these codes, or null. */
const char* HConvGetHinshiString(unsigned char lc, unsigned char rc, unsigned char sc);
/* Reloads the session's user dictionaries from a TAB-separated list. */
int HConvDicReload(const char* userList);
/* Calls callback for every entry of a dictionary file. Needs a started
 * engine but no session. */
int HConvDumpDict(const char* path, HConvDumpCallback callback);

#ifdef __cplusplus
}
#endif

#endif
