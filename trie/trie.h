/* Compressed trie index library: dictionary indexes that map keys (byte
 * strings or strings of two-byte characters) to fixed-size records.
 *
 * Failures are reported by a zero or null result with errno set to one of
 * the TRIE_E_* numbers below. No locks: a handle is used by one thread at a
 * time. Result lists are taken from the handle's analysis arena (the
 * process arena of mem_alloc unless its owner gave it another) and live
 * until that arena's next reset; DATA values in them are malloc'ed and owned by the
 * caller; POINT values point into the index and stay valid until the index
 * changes or closes. */
#ifndef KELVA_TRIE_H
#define KELVA_TRIE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    MAX_DATA = 4096,
    MAX_FNAME = 256,
    ADRWORKSIZE = 64,
    ALLOC_UNIT = 65536,
    UNIT_RESET = 1000,
    MAX_STACK = 4096,
    MAX_BC_STACK = 8192,
    MAX_SG_STACK = 513,
    TRIE_INFO_SIZE = 496,
    TPSIZE = 50300
};

#define TRIE_INTEGER_VERSION 0x118003u
#define TRIE_USER_DICTIONARY_TAG "7D0-7573657264696374-7D1"

/* Index types, key character types, storage forms. */
enum { TRIE_DOUBLE_ARRAY = 4, TRIE_CLCT = 8 };
enum { ONE_BYTE = 1, TWO_BYTE = 2 };
enum { SMALL_MODEL = 1 };
enum { ON_MEMORY = 1, ON_DISK = 2, HYBRID = 3, SPLIT = 7 };
enum { BINARY_DATA = 1, TEXT_DATA = 2 };

/* Result types. */
enum { POINT = 1, DATA = 2, USER_DEF = 4, CHECK = 5 };

/* Error numbers left in errno. */
enum {
    TRIE_E_NULL_KEY = 4098,
    TRIE_E_NULL_RECORD = 4101,
    TRIE_E_EMPTY_KEY = 4102,
    TRIE_E_DUPLICATE = 12291,
    TRIE_E_NO_KEY = 16384,
    TRIE_E_NOT_UPDATABLE = 16385,
    TRIE_E_NO_RECORD = 16386,
    TRIE_E_SEEK = 20481,
    TRIE_E_WRITE = 20482,
    TRIE_E_TELL = 20483,
    TRIE_E_DATA_WRITE = 20484,
    TRIE_E_ARRAY_GROW = 24576,
    TRIE_E_TAIL_GROW = 24577,
    TRIE_E_GROW_PROHIBITED = 24578,
    TRIE_E_EXTEND = 24579,
    TRIE_E_CHARACTER = 28672,
    TRIE_E_RECORD_KEY = 28673,
    TRIE_E_COMMIT = 32768,
    TRIE_E_SHORT_RECORD = 32769,
    TRIE_E_TOO_MANY = 32770,
    TRIE_E_NO_NAME = 36864,
    TRIE_E_HANDLE_MEMORY = 36865,
    TRIE_E_MODE = 36866,
    TRIE_E_OPEN = 36867,
    TRIE_E_HEADER = 36868,
    TRIE_E_CPUT = 36869,
    TRIE_E_INDEX_TYPE = 36870,
    TRIE_E_VERSION = 36871,
    TRIE_E_MODEL = 36872,
    TRIE_E_WT_DATA_FILE = 36873,
    TRIE_E_DATA_FILE = 36874,
    TRIE_E_DATA_SIZE = 36875,
    TRIE_E_CODE_MEMORY = 36876,
    TRIE_E_CODE_READ = 36877,
    TRIE_E_POSITION = 36878,
    TRIE_E_CLCT_MEMORY = 36879,
    TRIE_E_CLCT_READ = 36880,
    TRIE_E_SKIP = 36881,
    TRIE_E_CHECK_MEMORY = 36884,
    TRIE_E_BC_MEMORY = 36885,
    TRIE_E_BC_READ = 36886,
    TRIE_E_BC_SKIP = 36887,
    TRIE_E_TAIL_MEMORY = 36888,
    TRIE_E_WORK_HOLDER = 36890,
    TRIE_E_WORK_BUFFER = 36891,
    TRIE_E_BC_JOURNAL = 36892,
    TRIE_E_SG_JOURNAL = 36893,
    TRIE_E_CACHE = 36894,
    TRIE_E_FIELD440 = 37384,
    TRIE_E_OS_OPEN = 65536,
    TRIE_E_VIEW = 65538,
    TRIE_E_ALIGNMENT = 65540
};
/* An index whose structure contradicts itself (a truncated tail, a link out
 * of range) fails with EIO instead of being read past its end. */

/* The 496-byte header at the start of every index file, decoded. The file
 * form is little-endian at fixed offsets (trie_info_encode). */
typedef struct trie_info {
    uint32_t index_type;                    /* 0 */
    uint32_t max_index;                     /* 4: N, elements allocated */
    uint32_t max_used_index;                /* 8: highest element in use */
    uint32_t max_tail;                      /* 12: T, tail bytes allocated */
    uint32_t max_used_tail;                 /* 16: first unused tail position */
    uint32_t xcheck_start;                  /* 20: where the free-base search starts */
    uint32_t data_count;                    /* 24: number of keys */
    uint32_t unit_count;                    /* 28 */
    uint32_t realloc_prohibit_flag;         /* 32 */
    uint32_t realloc_flag;                  /* 36 */
    uint32_t reset_xcheck_start_count_unit; /* 40 */
    uint16_t skip_num;                      /* 44 */
    uint16_t base_num;                      /* 46 */
    uint16_t reset_least_skip_flag;         /* 48 */
    uint16_t reset_skip_unit;               /* 50 */
    uint16_t trie_model;                    /* 52 */
    uint16_t xcheck_model;                  /* 54 */
    uint16_t unlabelled56;                  /* 56 */
    char version[80];                       /* 58 */
    char minor_version[80];                 /* 138 */
    char rcs_version[80];                   /* 218 */
    char my_version[82];                    /* 298 */
    uint32_t date;                          /* 380 */
    uint32_t alloc_unit;                    /* 384 */
    int16_t key_character_type;             /* 388 */
    int16_t data_position;                  /* 390 */
    int16_t data_type;                      /* 392 */
    int16_t data_number_field_size;         /* 394 */
    uint16_t max_data_number;               /* 396 */
    int16_t binary_data_field;              /* 398 */
    int16_t data_length;                    /* 400 */
    int16_t key_data_sep;                   /* 402 */
    int16_t data_sep;                       /* 404 */
    uint8_t reserved406[2];                 /* 406 */
    int32_t conv_table_elements;            /* 408: E */
    int16_t conv_table_type;                /* 412 */
    int16_t file_mode;                      /* 414 */
    uint16_t begin_of_character;            /* 416 */
    uint16_t end_of_character;              /* 418 */
    int32_t cache_units;                    /* 420: record cache entries per bucket */
    uint32_t cache_buckets;                 /* 424 */
    uint32_t lang_type;                     /* 428 */
    uint32_t cput_type;                     /* 432 */
    uint32_t mmap_flag;                     /* 436 */
    uint32_t field440;                      /* 440 */
    uint32_t integer_version;               /* 444 */
    uint32_t trie_info_size;                /* 448 */
    uint32_t tpsize;                        /* 452 */
    uint8_t reserved456[40];                /* 456 */
} trie_info;

void trie_info_encode(const trie_info* info, unsigned char out[TRIE_INFO_SIZE]);
void trie_info_decode(const unsigned char in[TRIE_INFO_SIZE], trie_info* info);

/* The open-index handle; owned by whoever opened it, released only by
 * trie_close. Its layout is private to the library and the analyser. */
typedef struct tp tp;

/* Result callback: returns the value to keep for one record, or null to
 * leave the record out. key_begin may be null (lattice searches). */
typedef void* (*trie_user_def_func)(const char* key_begin, const char* key_end, const void* record,
                                    int record_length);

/* One result; value depends on the result type. */
typedef struct trie_result {
    void* value;
    struct trie_result* next;
} trie_result;

/* A new handle with a new header (banners, date = now) and no arrays. */
tp* trie_new_handle(void);
/* Opens an index: mode "r" read, "r+" read and update (changes written
 * through), "wt" update in memory only, "f" read tolerating a missing data
 * file. Null with errno on failure. */
tp* trie_open(const char* index_name, const char* data_name, const char* mode);
/* Writes back what must be written and frees the handle: 1, or 0 for a
 * null handle or a failed write-back (errno set; the handle is freed). */
int trie_close(tp* handle);
/* Writes a whole index file to the stream; compact first shrinks the
 * allocated sizes to what is used. 1 or 0. */
int trie_write_index(FILE* stream, tp* handle, int compact);

/* Double array searches: a result list, null for none (errno set when the
 * key cannot be searched at all), or (for CHECK) the marker (void*)1. */
trie_result* trie_search_da(tp* handle, const char* key, int result_type);
trie_result* trie_prefix_search_da(tp* handle, const char* text, int result_type);
trie_result* trie_first_da(tp* handle, const char* prefix, int result_type);
/* The same searches in a compressed trie with check label (one-byte keys). */
trie_result* trie_search_clct(tp* handle, const char* key, int result_type);
trie_result* trie_prefix_search_clct(tp* handle, const char* text, int result_type);
trie_result* trie_first_clct(tp* handle, const char* prefix, int result_type);

/* Updates: 1, or 0 with errno set and nothing changed. */
int trie_insert_da(tp* handle, const char* key, const void* record);
int trie_delete(tp* handle, const char* key, const void* record);
/* Insertion into a compressed trie with check label; trie_delete serves
 * both forms. */
int trie_insert_clct(tp* handle, const char* key, const void* record);

/* Lattice search: every key spelled along the arcs from one node of an
 * input lattice (vell, lattice/vell.h). Each hit goes to set_res with
 * key_begin null and key_end the traversal entry of the arc that ends the
 * word: follow parent to the start node to read the path. Entries are
 * valid only during the callback. The hit found last comes first. */
struct vell;
struct vell_arc;
typedef struct trie_trstack {
    const struct vell_arc* dnode;
    int visited;
    struct trie_trstack* parent;
    uint32_t state; /* trie element where this arc starts */
    uint32_t tail;  /* next unmatched tail byte, or 0 at an inner node */
} trie_trstack;
trie_result* trie_lattice_search_da(tp* handle, const struct vell* lattice, int start_node,
                                    int result_type);
/* The same for a compressed trie with check label (one-byte keys: each
 * code is walked as two bytes, the high one first). */
trie_result* trie_lattice_search_clct(tp* handle, const struct vell* lattice, int start_node,
                                      int result_type);

/* Writes every record of an index to the stream in key order, in the
 * builder's input form. 1, or 0 with errno 20482 when a write fails in a
 * double array (a compressed trie passes over that key, leaves 20482 and
 * returns 1). */
int trie_dump_file(FILE* stream, tp* handle);

/* The library's diagnostics go to the sink, standard error by default. The
 * analyser may put its own in place; null restores the default. Returns
 * the sink that was in place. */
typedef void (*trie_message_sink)(const char* text);
trie_message_sink trie_set_message_sink(trie_message_sink sink);

/* Builds the result list of one record block (count field and records). */
trie_result* set_res(tp* handle, const char* key_begin, const char* key_end,
                     const unsigned char* block, int result_type, int data_position);

#ifdef __cplusplus
}
#endif

#endif
