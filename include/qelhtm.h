/* The HTML ruby conversion library: Japanese HTML pages and texts with
 * readings for their words, over the hiragana conversion engine
 * (qelconv.h).
 *
 * Text is CP932 (Shift-JIS) unless a field says otherwise; lengths count
 * bytes.
 *
 * Sessions: the caller owns an HtmConvHandle block; HtmConvInit or
 * HtmConvInitDictSp starts a session on it and HtmConvTerm ends it,
 * freeing every byte the session allocated. Start, end and
 * HtmConvGetError take no lock: the caller keeps them apart from every
 * other call on the same session. The session functions are serialised by
 * one process-wide lock, so several threads may call them one after
 * another; each thread's results live in an output buffer of its own and
 * stay valid until the same thread's next call into the library or the
 * end of the session.
 *
 * Results: 1 for success and 0 for failure, with the reason for
 * HtmConvGetError (HTMCONV_E_*, or the engine's HCONV_E_* code passed
 * through unchanged). Exports never throw. */
#ifndef QELHTM_H
#define QELHTM_H

#ifdef __cplusplus
extern "C" {
#endif

#define HTMCONV_E_NONE 0
#define HTMCONV_E_MEMORY 2       /* no session, or memory ran out */
#define HTMCONV_E_CALL_ORDER 3   /* a function was called on a block without a session */
#define HTMCONV_E_ESC_ENCODING 4 /* escape conversion of a page that is not Shift-JIS */
#define HTMCONV_E_IO 5           /* a page, download or result file could not be read or written */
#define HTMCONV_E_DIALOG 14      /* the file is not a user dictionary's index */
#define HTMCONV_E_DICT_WORK 15   /* a user-dictionary dialog has the engine: try again after it */
#define HTMCONV_E_OPEN 21        /* a page, download or result file could not be opened */
#define HTMCONV_E_UTF16 31       /* the page is UTF-16 */
#define HTMCONV_E_MARKS 53       /* fixed-reading marks of the page are malformed */
#define HTMCONV_E_NOT_HTML 61    /* no source, HTTP 404, not an HTML page */
#define HTMCONV_E_NO_CHECK 62    /* conversion switched off without check settings */
#define HTMCONV_E_SOURCE 63      /* the source is neither an HTTP address nor an HTML file */
#define HTMCONV_E_REJECTED 71    /* the content check rejected the page */
#define HTMCONV_E_LIST_HELD 105  /* a URL list file is held by another process */
#define HTMCONV_E_NOT_FOUND 103  /* a file or folder was not found */
#define HTMCONV_E_OTHER 255      /* a download failed otherwise; a document index out of range */

/* The session block. The caller owns it; the library fills it. */
typedef struct HtmConvHandle {
    void* context;       /* the session; null while there is none */
    void* heap;          /* the session's memory; null while there is none */
    unsigned callOrder;  /* 3 after a call on a block without a session */
    unsigned startError; /* why the last start on this block failed; 0 otherwise */
    unsigned char reserved[128 - 2 * sizeof(void*) - 2 * sizeof(unsigned)];
} HtmConvHandle;

/* Dictionaries of a session; every field may be null. */
typedef struct HtmDictSpec {
    const char* checkDictionary; /* added to the system list */
    const char* listFile;        /* the URL list file of list type 3 */
    const char* systemList;      /* the system dictionary list */
    const char* userList;        /* the user dictionaries, TAB-separated */
} HtmDictSpec;

/* Grade levels: 0 every kanji gets a reading, 1-6 elementary school year,
 * 7 junior high school, 8 high school; bit 0x10 selects the proficiency
 * filter. Output forms: 1 hiragana only, 2 spaces between words, 3 the
 * reading in brackets after the word, 4 ruby, 5 tooltip (others as 3).
 * Encodings asked for: 3 Shift-JIS, 4 EUC-JP, others detected. */
#define HTMCONV_FORM_HIRAGANA 1
#define HTMCONV_FORM_SPACED 2
#define HTMCONV_FORM_BRACKETS 3
#define HTMCONV_FORM_RUBY 4
#define HTMCONV_FORM_TOOLTIP 5
#define HTMCONV_INPUT_FILE 0
#define HTMCONV_INPUT_MEMORY 1
#define HTMCONV_INPUT_OFF 255

/* What to convert: zero-fill, then set the fields. */
typedef struct HtmConvOptions {
    const char* source;      /* a local HTML file's path or a URL */
    const char* postData;    /* request body of the first page; null for GET */
    unsigned postDataLength; /* 0: GET */
    unsigned char reserved1[8];
    unsigned char grade;
    unsigned char form;
    unsigned char force; /* 1: never reuse the previous conversion */
    unsigned char encoding;
    unsigned char inputKind; /* HTMCONV_INPUT_* */
    unsigned char reserved2[11];
} HtmConvOptions;

/* HTML text in memory to convert. */
typedef struct HtmMemInput {
    const char* text; /* Shift-JIS, JIS or EUC-JP */
    unsigned length;
    unsigned char grade;
    unsigned char form;
    unsigned char encoding;
    unsigned char validity; /* 255: the text must not be converted */
} HtmMemInput;

/* The converted text, in the calling thread's output buffer; not
 * terminated. */
typedef struct HtmMemOutput {
    char* buffer;
    unsigned length;
} HtmMemOutput;

/* Encodings of a written document. */
#define HTMCONV_DOC_UNKNOWN 1
#define HTMCONV_DOC_JIS 2
#define HTMCONV_DOC_SJIS 3
#define HTMCONV_DOC_EUC 4

/* One converted document, in the calling thread's output buffer. */
typedef struct HtmDocResult {
    const char* source;     /* URL or path as converted (after redirects) */
    const char* resultFile; /* file name in the work folder */
    const char* partId;     /* the "#" fragment; empty when none */
    void* checkDetail;      /* the content check's details; null without one */
    unsigned char reserved1[16];
    unsigned char level; /* frame depth: 0 the page */
    unsigned char grade;
    unsigned char form;
    unsigned char encoding; /* HTMCONV_DOC_* */
    unsigned char check[5];
    unsigned char reserved2[7];
} HtmDocResult;

/* The result of a file conversion, in the calling thread's output buffer. */
typedef struct HtmConvResult {
    unsigned char check;      /* the content check's result bits; 0 without one */
    unsigned char summary[4]; /* 1 each when no check ran */
    unsigned char reserved[11];
    unsigned documentCount;
    HtmDocResult** documents;
} HtmConvResult;

/* Roman letters: option A, long-vowel style (1 one vowel, 2 both, 3 a
 * circumflex), option B, option C, words only (1: only the words that
 * also get a kana reading). */
typedef struct HtmRomeOptions {
    unsigned char optionA;
    unsigned char longVowel;
    unsigned char optionB;
    unsigned char optionC;
    unsigned char wordsOnly;
} HtmRomeOptions;

/* Settings of the content check of a conversion; null runs no check.
 * Check kinds, in priority order: 1 the allowed and prohibited URL lists
 * (slots 1 and 2), 2 the page's content (harmful words of the check
 * dictionary) and the prohibition record (slot 3, to which harmful pages
 * are added), 4 the rating service (8: as 4 in the decision only). A
 * document's check bits: 1 prohibited, 2 harmful or recorded, 4 denied by
 * the rating service; any bit sets HTMCONV_E_REJECTED. */
typedef struct HtmCheckSettings {
    unsigned kindCount;         /* 0 to 8 */
    unsigned char kinds[8];
    unsigned char decisionMode; /* 2: flagged without a clear result; 3: flagged by a hit,
                                   and a page the rating service denies stops the input;
                                   others: the kinds decide in order */
    unsigned char decisionFlag;
    unsigned char resultHandling; /* with a check bit: 1 succeed, 2 fail and delete the
                                     result files, others fail */
    unsigned char wordHandling;
    const char* reportPath; /* a flagged page's report is appended here; may be null */
} HtmCheckSettings;

/* The content check of the session's last conversion: the documents it
 * checked (0 when that conversion ran no check) and the OR of their check
 * bits. */
typedef struct HtmCheckResult {
    unsigned documentCount;
    unsigned check;
} HtmCheckResult;

/* One checked document. The texts and the rating details belong to the
 * session and stay valid until its next conversion or its end. */
typedef struct HtmDocDetail {
    const char* url;           /* after redirects; "DATA_CONTENTS" for memory input */
    unsigned check;            /* its check bits */
    unsigned sentenceCount;    /* sentences with counted words */
    unsigned wordTotal;        /* the words counted in them */
    unsigned watchedSentences; /* sentences with words of a watched category */
    unsigned harmfulTotal;     /* words of the categories found harmful */
    int stats[6][8];           /* by category 0-7: count and weighted score at level 2,
                                  at level 3 and at level 1 */
    unsigned wordCount;        /* distinct words counted */
    unsigned char status[6];   /* allowed list, prohibited list, frame rating, page rating,
                                  content, prohibition record: 1 not checked, 2 clear, 3 hit */
    unsigned char dummyLabel;  /* the rating service rated a made-up label */
    void* ratingDetails;       /* the rating service's details; null without */
} HtmDocDetail;

/* Starts a session on the block (zero-filled first), with the engine
 * started on the library's own folder. Null or empty folders mean the
 * system's temporary folder. The dictionary lists may be null. On failure
 * the block holds no session and HtmConvGetError tells why: the engine's
 * code when the engine could not start, else 2. Starting a block that
 * holds a session leaves that session allocated: end it first. */
int HtmConvInit(HtmConvHandle* block, const char* tempFolder, const char* workFolder);
int HtmConvInitDictSp(HtmConvHandle* block, const char* tempFolder, const char* workFolder,
                      const HtmDictSpec* lists);
/* Ends the session and frees everything it allocated, every thread's
 * results included; result files stay. 1 when a session ended, 0 for a
 * block without one. */
int HtmConvTerm(HtmConvHandle* block);
/* The last error of the session: 3 once after a call on a block without a
 * session; without a session the reason its start failed, else 2. */
int HtmConvGetError(HtmConvHandle* block);

/* Converts the page named by the options (a local ".htm" or ".html" file,
 * or an "http:" address, downloaded with postData as a POST body when
 * given) and its frames into result files "qlrNNNNN.htm" in the work
 * folder, each
 * in its page's encoding, frames first. check and rome may be null; the
 * result block is filled on success. A page or frame that could not be
 * converted fails the call: no result names an empty file. With roman
 * letters (rome not null) and words-only 0 every phrase gets letters at
 * level 0; the hiragana-only form is written as spaced words. */
int HtmConvFileEx(HtmConvHandle* block, const HtmConvOptions* options,
                  const HtmCheckSettings* check, const HtmRomeOptions* rome,
                  HtmConvResult* result);
/* HtmConvFileEx for a Shift-JIS page (encoding byte 3, else
 * HTMCONV_E_ESC_ENCODING) whose fixed readings are written as the engine's
 * marks: 0xFF 0x01, the text, then 0xFF 0xE1..0xEA and a reading, closed by
 * 0xFF 0x03. Malformed marks fail with HTMCONV_E_MARKS. */
int HtmConvFileEsc(HtmConvHandle* block, const HtmConvOptions* options,
                   const HtmCheckSettings* check, const HtmRomeOptions* rome,
                   HtmConvResult* result);
/* HtmConvFileEx without check settings and roman letters. */
int HtmConvFile(HtmConvHandle* block, const HtmConvOptions* options, HtmConvResult* result);
/* Converts HTML text in memory; the text comes back in the calling
 * thread's output buffer. No frame is followed, no tag rewritten and no
 * BASE element added. */
int HtmConvMemory(HtmConvHandle* block, const HtmMemInput* input, const HtmCheckSettings* check,
                  const HtmRomeOptions* rome, HtmMemOutput* output);

/* The content check of the last conversion; before any conversion no
 * documents. 1, or 0 without a session or a result block
 * (HTMCONV_E_OTHER). */
int HtmGetCheckResult(HtmConvHandle* block, HtmCheckResult* result);
/* The check of the document at index (in the order they were read, the
 * page first); 0 with HTMCONV_E_OTHER for an index not below the count or
 * no detail block, 0 without a session. */
int HtmGetDocDetail(HtmConvHandle* block, unsigned index, HtmDocDetail* detail);

/* URL lists: web addresses, each with a short extra text, in binary list
 * files. A session has three list slots (1 to 3); other processes may use
 * the same files, and a session reads a file again when another process
 * changed it. */
typedef struct HtmListEntry {
    int slot;           /* 1, 2 or 3 */
    char* url;          /* add, delete: the URL; get: the buffer for it */
    unsigned urlSize;   /* get: the buffer's size; the size needed when too small */
    char* extra;        /* add: the extra text (may be null or empty); get: its buffer */
    unsigned extraSize; /* get: as urlSize */
} HtmListEntry;

/* Opens the list file at path into the slot, creating an empty list file
 * when there is none; an empty path empties the slot. 0 when the file
 * cannot be created (HTMCONV_E_OTHER), is held by another process's batch
 * work (HTMCONV_E_LIST_HELD) or is not a list file (HTMCONV_E_IO; the file
 * is left as it is). */
int HtmSetListName(HtmConvHandle* block, int slot, const char* path);
/* Adds the URL with its extra text (replacing an earlier one) or deletes
 * it, and writes the file. 0 for a slot without a file (call-order flag),
 * a text that is no URL (HTMCONV_E_OTHER) or a file that could not be
 * written (HTMCONV_E_IO). */
int HtmListAddURL(HtmConvHandle* block, HtmListEntry* entry);
int HtmListDeleteURL(HtmConvHandle* block, HtmListEntry* entry);
/* Walks the slot's URLs (one walk per session): 0 with the URL
 * ("http://server/dir/file") and its extra text in the buffers; bit 0 (URL)
 * and bit 1 (extra text) when a buffer is too small, its size field then
 * holding the size needed (the walk has moved on all the same); -1 at the
 * end or for a slot without a file. */
int HtmListGetFirstURL(HtmConvHandle* block, HtmListEntry* entry);
int HtmListGetNextURL(HtmConvHandle* block, HtmListEntry* entry);
/* On list files without a session, each held against every other user
 * for the call; 1 or 0. Merge adds every URL of source to destination;
 * ToText writes one line "URL,extra text" a URL; FromText adds each line
 * of such a text (lines that are empty, start with "#" or name no server
 * are passed over). A file that is not a list file is never written. */
int HtmListMerge(const char* source, const char* destination);
int HtmListToText(const char* list, const char* text);
int HtmListFromText(const char* text, const char* list);

/* User dictionaries of the hiragana engine (index files such as
 * "CvUserQelDic.idx"; created when missing).
 *
 * HtmDicManage shows the dictionary's word list (HtmDicManageEx a short
 * one, whose word dialog has no replacement word) to add, change and
 * delete words; HtmDicWordAdd and HtmDicWordAddEx show the word dialog
 * with word (may be null) as its surface. They hold the library's lock
 * while their window is open, with the session's conversions stopped: a
 * call of another thread waits, a conversion from the window's own loop
 * fails with HTMCONV_E_DICT_WORK. The session's dictionaries are running
 * again when they return. 1 when the window was shown; 0 for a block
 * without a session (call-order flag), a file that is not a user
 * dictionary's index (HTMCONV_E_DIALOG), no window to show or a
 * dictionary that cannot be created (HTMCONV_E_OTHER or the engine's
 * code). */
int HtmDicManage(HtmConvHandle* block, const char* dictionary);
int HtmDicManageEx(HtmConvHandle* block, const char* dictionary);
int HtmDicWordAdd(HtmConvHandle* block, const char* dictionary, const char* word);
int HtmDicWordAddEx(HtmConvHandle* block, const char* dictionary, const char* word);
/* The word list text file, without a session: a header line, then one
 * line " ,surface,reading,part of speech,mode,replacement word,replacement
 * reading," a word, each line ending in CR LF; an empty field is a single
 * space, and a field holding a comma or a double quote is written in
 * double quotes ("" for a quote). ToText replaces the file whole. FromText
 * takes lines whose first field is " " or "A" (add, replacing the word of
 * the same surface and part of speech), "D" (delete) or "#..." (comment);
 * it stops at the first line that fails (readings must be hiragana, "ー"
 * or "・"; lines have seven fields), keeping the lines before it. 1 or 0.
 * A session's dictionaries are running again when they return. */
int HtmDicToFile(const char* dictionary, const char* textFile);
int HtmDicFromFile(const char* textFile, const char* dictionary);

/* Page digests: a page (and its frames) converted to text and shortened to
 * its most telling sentences by the summariser library beside this one
 * ("libPLXDGST1.so"), with keywords. Last errors (HtmDigestGetError,
 * process-wide, set by every digest function): 0, 1 no session object or
 * temporary folder, 2 memory, 3 no conversion session or summariser
 * objects, 4 an invalid argument, 21 a file not written, 103 a document or
 * text missing or an empty digest, 301-303 and 306-307 the summariser's
 * parameter, call, memory, interruption and other errors, 304 the
 * summariser library missing, 305 a function of it missing; others are
 * the conversion's (HtmConvGetError). A session is used by one thread at a
 * time. */
typedef struct HtmDigestSession HtmDigestSession;

typedef struct HtmDigestRequest {
    const char* source;      /* a local HTML file or an "http:" address */
    const char* keywordHint; /* extra keywords are taken from it; may be null */
    int rate;                /* percent of the document's characters, 10 to 99 */
    int keywordCount;        /* 0 to 10 */
} HtmDigestRequest;

/* Allocated by the library; HtmDigestResultFree frees it whole. */
typedef struct HtmDigestResult {
    int keywordCount;
    char** keywords;
    char* digest;
} HtmDigestResult;

/* mode 0 or 1 (the summariser's two generators); null on failure. */
HtmDigestSession* HtmDigestInit(int mode);
int HtmDigestTerm(HtmDigestSession* session);
int HtmDigestGetError(void);
/* Writes the digest and the keywords of each document to the files (with
 * "<Main Frame>" and "<FrameN>" headers when the page has frames); 1 unless
 * the conversion failed, even when single documents failed (their error
 * stays set). */
int HtmDigestResultFile(HtmDigestSession* session, const HtmDigestRequest* request,
                        const char* keywordFile, const char* digestFile);
/* The digest in memory (documents joined by a line of dashes); null on
 * failure. */
HtmDigestResult* HtmDigestResultMem(HtmDigestSession* session, const HtmDigestRequest* request);
int HtmDigestResultFree(HtmDigestResult* result);

#ifdef __cplusplus
}
#endif

#endif
