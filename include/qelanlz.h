/* The morphological analyser: sessions over an analysis kernel, text
 * analysis into morphs and their attributes, bunsetsu and candidate
 * lattices, proofreading, the dictionaries and their maintenance, the
 * reading lattice, the part-of-speech table and diagnostic printing.
 *
 * Text is CP932 (Shift-JIS) double-byte characters; byte positions and
 * lengths handed back are twice the character position or count.
 *
 * Status: 0 for success; otherwise an inner code in the low byte (with
 * 0x100 for the session layer's own codes) ORed with the family's category
 * in the second byte (KVO_CAT_*). Inner codes 1 to 12 are kernel error
 * codes: 1 memory, 2 profile, 3 dictionaries, 4 part-of-speech table,
 * 5 symbol table, 6 unknown words, 7 connection tables, 8 input buffers,
 * 9 built-in parameters, 10 analysis (memory or cost overflow), 11 an
 * unknown search method, 12 no analysis reaches the end of the text. 0x200 | 0x102 is a text the
 * analyser cannot take (over 255 characters, or bytes that are not double-byte characters). Exports
 * never throw.
 *
 * Sessions made by kvo_create_on_initdata share one kernel, opened by the
 * first of them and destroyed with the last; kvo_create and
 * kvo_create_on_another_profile make a private kernel for their session.
 * A morph list is valid until the next analysis or dictionary search of
 * any session on the same kernel.
 *
 * Threads: a kernel, with everything handed out from it (morph lists,
 * reading lattices and their paths), is used from one thread at a time.
 * Kernels share no state, so sessions on different kernels may be used on
 * different threads at once: kvo_create and kvo_create_on_another_profile
 * give each session a kernel of its own, while all sessions made by
 * kvo_create_on_initdata share one kernel and count as one for this rule.
 * Sessions may be created and destroyed on any thread, also while other
 * threads create, destroy or use sessions on other kernels (the library
 * serialises creation and destruction); a session is destroyed only once
 * no thread uses it any more.
 *
 * Bunsetsu, candidate lattices and proofreading need a session that
 * expands; one made with expansion forbidden returns KVO_NO_EXPANSION.
 *
 * The reading lattice takes at most KVO_YLAT_MAX_CHARS characters; a
 * longer text, like one of bytes that are not double-byte characters, is
 * refused with KVO_CAT_READING | KVO_LATTICE | KVO_TOO_LONG. */
#ifndef QELANLZ_H
#define QELANLZ_H

#ifdef __cplusplus
extern "C" {
#endif

#define KVO_CAT_CREATE 0x1000
#define KVO_CAT_ANALYSIS 0x2000
#define KVO_CAT_DESTROY 0x3000
#define KVO_CAT_DICT 0x4000
#define KVO_CAT_EMPTY_DICT 0x5000
#define KVO_CAT_READING 0x6000

#define KVO_MEMORY 0x101
#define KVO_TOO_LONG 0x102
#define KVO_LATTICE 0x200
#define KVO_NO_EXPANSION 0x1A0 /* the session does not expand or proofread */
#define KVO_CREATE_MEMORY 0x1101
#define KVO_CREATE_NAME 0x1102 /* user dictionary name over 64 bytes */
#define KVO_CREATE_INITDATA 0x1103
#define KVO_NO_DICT 0x4020
#define KVO_NO_CATEGORY 0x4021 /* the codes have no part of speech */
#define KVO_NO_WORD 0x4025     /* no entry of the word to delete */
#define KVO_BAD_ENTRY 0x4102   /* word empty, odd or too long; application data too long */
#define KVO_STOPPED 0x4100     /* a callback returned a negative value */
#define KVO_DUMP_SHORT 0x402C  /* a dump record ends early */

typedef struct kvo_session_rec* kvo_session;
typedef struct kvo_morph_rec* kvo_morph;

/* A morph of a bunsetsu. */
typedef struct kvo_bunsetsu_morph {
    unsigned char pos;    /* part-of-speech code */
    unsigned char length; /* characters */
    unsigned char flags;  /* 1 erroneous word, 2 homonym, 4 famed */
    int dict_id;          /* dictionary slot; -1 unknown word */
    int entry;            /* entry position in the slot */
} kvo_bunsetsu_morph;

#define KVO_BUNSETSU_CHARS 64
#define KVO_BUNSETSU_MORPHS 31
#define KVO_BUNSETSU_MAX 64

typedef struct kvo_bunsetsu {
    unsigned char start;                      /* first character in the analysed text */
    unsigned char length;                     /* characters, at most 64 */
    unsigned short codes[KVO_BUNSETSU_CHARS]; /* then 0 when fewer */
    unsigned char morph_count;                /* at most 31 */
    kvo_bunsetsu_morph morphs[KVO_BUNSETSU_MORPHS + 1];
} kvo_bunsetsu;

typedef struct kvo_bunsetsu_set {
    unsigned char count;
    kvo_bunsetsu records[KVO_BUNSETSU_MAX];
} kvo_bunsetsu_set;

/* An arc of a candidate lattice; kind 0 the bunsetsu's own character,
 * 1 homonym, 2 hiragana, 0x12 katakana, 0x22 kanji variant. */
#define KVO_LATTICE_ARCS 256
typedef struct kvo_lattice_arc {
    unsigned char from, to; /* relative to the bunsetsu's start */
    unsigned short codes[64];
    unsigned char count;
    unsigned char kind;
    int cost;
} kvo_lattice_arc;

typedef struct kvo_lattice {
    unsigned short count; /* up to KVO_LATTICE_ARCS */
    kvo_lattice_arc arcs[KVO_LATTICE_ARCS];
} kvo_lattice;

/* A correction: rule 1 homonym, 2 hiragana, 0x12 katakana, 0x22 kanji
 * variant (ORed when a correction covers several), 4 erroneous word. */
typedef struct kvo_correction_rec {
    int offset; /* bytes into the caller's text */
    int length; /* bytes */
    char text[64];
    unsigned char rule;
    struct kvo_correction_rec* next;
} kvo_correction_rec;

/* The reading lattice: for every character position the dictionary words
 * that start there (arcs) and their readings (hiragana). */
#define KVO_YLAT_MAX_CHARS 254
#define KVO_READING_BYTES 64
typedef struct ylat_node ylat_node;
typedef struct ymorph {
    struct ymorph* next; /* next arc of the same node */
    ylat_node* from;
    ylat_node* to; /* where the word ends */
    unsigned char pos, lc, rc, sc;
    int dict_id; /* -1 for a one-character arc of no dictionary */
    int entry;
} ymorph;

typedef struct ylat_reading {
    char text[KVO_READING_BYTES]; /* terminated */
    ymorph* arc;
    struct ylat_reading* next; /* next reading of the same node */
    ylat_node* to;
} ylat_reading;

struct ylat_node {
    unsigned char index;
    ylat_reading* readings; /* the last added first */
    ymorph* arcs;           /* in the order added */
    unsigned char arc_count;
};

typedef struct ylat {
    ylat_node* nodes;
    unsigned char node_count; /* characters + 1 */
    void* vell;               /* made by kvo_yomi_allpaths */
} ylat;

typedef struct ylist {
    struct ylist* next;
    char* text;
} ylist;

typedef struct kvo_initdata {
    char* profile;    /* the profile file; required */
    char* dicts;      /* TAB-separated system dictionaries, or null */
    char* user_dicts; /* TAB-separated user dictionaries, or null */
} kvo_initdata;

typedef struct kvo_protected_range {
    int offset;
    int length;
} kvo_protected_range;

typedef int (*kvo_match_callback)(const char* word, unsigned char lc, unsigned char rc,
                                  unsigned char sc, int erroneous, int famed,
                                  const unsigned char* application_data);
typedef int (*kvo_entry_callback)(char** word, unsigned char* lc, unsigned char* rc,
                                  unsigned char* sc, int* erroneous, int* famed,
                                  unsigned char** application_data);

/* Sessions. */
int kvo_create(kvo_session* out, const char* user_dict);
int kvo_create_on_another_profile(kvo_session* out, const char* profile);
int kvo_create_on_initdata(kvo_session* out, const kvo_initdata* init);
int kvo_destroy(kvo_session session);
int kvo_get_error_code(kvo_session session);

/* Analysis and the morph walk. */
int kvo_analyze_string(kvo_session session, char* text, int maximum, kvo_morph* list);
int kvo_get_first_morph(kvo_session session, kvo_morph list, kvo_morph* out);
int kvo_get_next_morph_list(kvo_session session, kvo_morph morph, kvo_morph* out);
int kvo_analyze_zivadav(kvo_session session, char* text, int method, int count);
int kvo_analyze_zivadav_with_tenkai(kvo_session session, char* text, int method, int count);

/* Morph attributes. */
int kvo_morph_lex(kvo_session session, kvo_morph morph, char* text, int* length);
int kvo_morph_in_input(kvo_session session, kvo_morph morph, int* position);
int kvo_morph_adjacent_code(kvo_session session, kvo_morph morph, unsigned char* lc,
                            unsigned char* rc, unsigned char* sc);
int kvo_morph_unregistered_morph(kvo_session session, kvo_morph morph, int* flag);
int kvo_morph_wrong_morph(kvo_session session, kvo_morph morph, int* flag);
int kvo_morph_hom(kvo_session session, kvo_morph morph, int* flag);
int kvo_morph_application_data(kvo_session session, kvo_morph morph, unsigned char* data);
int kvo_morph_pos_code(kvo_session session, kvo_morph morph, int* pos);
int kvo_morph_dict_id(kvo_session session, kvo_morph morph, int* id);
int kvo_morph_dont_amend(kvo_session session, kvo_morph morph);

/* Proofreading. */
int kvo_correct_string(kvo_session session, char* text, int maximum, kvo_correction_rec** list);
int kvo_analyze_correct_string(kvo_session session, char* text, int maximum, kvo_morph* morphs,
                               kvo_correction_rec** list);
int kvo_correct_protected_string(kvo_session session, char* text, int length,
                                 const kvo_protected_range* ranges, int count,
                                 kvo_correction_rec** list);
int kvo_correct_morph_list(kvo_session session, kvo_morph morphs, kvo_correction_rec** list);
int kvo_not_refer_famed(kvo_session session, int refer);
int kvo_get_first_correction(kvo_session ignored, kvo_correction_rec* list,
                             kvo_correction_rec** out);
int kvo_get_next_correction_list(kvo_session ignored, kvo_correction_rec* record,
                                 kvo_correction_rec** out);
int kvo_correction(kvo_session ignored, kvo_correction_rec* record, int* offset, int* length,
                   char** text, int* text_length, int* rule);

/* Bunsetsu and caller lattices. */
int kvo_get_bunsetsu(kvo_session session, kvo_morph morphs, kvo_bunsetsu_set* out);
int kvo_make_lattice_from_bunsetsu(kvo_session session, const kvo_bunsetsu* bunsetsu,
                                   kvo_lattice* out);
int kvo_analyze_lattice(kvo_session session, const kvo_lattice* lattice, kvo_morph* out);

/* Dictionaries. */
int kvo_dict_add(kvo_session session, const char* word, unsigned char lc, unsigned char rc,
                 unsigned char sc, int erroneous, int famed, const unsigned char* data);
int kvo_dict_delete(kvo_session session, const char* word, unsigned char lc, unsigned char rc,
                    unsigned char sc, int erroneous, int famed, const unsigned char* data);
int kvo_dict_match(kvo_session session, const char* word, const unsigned char* lc,
                   const unsigned char* rc, const unsigned char* sc, const int* erroneous,
                   const int* famed, const unsigned char** data, kvo_match_callback callback);
int kvo_dict_add2(kvo_session session, const char* dict, const char* word, unsigned char lc,
                  unsigned char rc, unsigned char sc, int erroneous, int famed,
                  const unsigned char* data);
int kvo_dict_delete2(kvo_session session, const char* dict, const char* word, unsigned char lc,
                     unsigned char rc, unsigned char sc, int erroneous, int famed,
                     const unsigned char* data);
int kvo_dict_match2(kvo_session session, const char* dict, const char* word,
                    const unsigned char* lc, const unsigned char* rc, const unsigned char* sc,
                    const int* erroneous, const int* famed, const unsigned char** data,
                    kvo_match_callback callback);
int kvo_dict_match_sysdic(kvo_session session, const char* word, const unsigned char* lc,
                          const unsigned char* rc, const unsigned char* sc, const int* erroneous,
                          const int* famed, const unsigned char** data,
                          kvo_match_callback callback);
int kvo_dict_create_empty_usrdic(const char* index);
int kvo_create_dict(const char* index, kvo_entry_callback callback);
int kvo_dump_dict(const char* index, kvo_match_callback callback);
int kvo_reload_usrdict(kvo_session session, const char* user_dicts);
int kvo_set_cutdict(kvo_session session, const char* dict);
int kvo_free_cutdict(kvo_session session);
int kvo_get_dict_id(kvo_session session, const char* dict, int* id);
int kvo_dict_cut_ayamarigo(kvo_session session);
int kvo_dict_allow_ayamarigo(kvo_session session);
int kvo_cut_ayamarigo(kvo_session session);
int kvo_allow_ayamarigo(kvo_session session);

/* Reading lattice. */
int kvo_get_ylat(kvo_session session, const char* text, ylat** out);
int kvo_destroy_ylat(kvo_session ignored, ylat** lattice);
int kvo_ymorph_application_data(kvo_session ignored, ymorph* morph, unsigned char* data);
int kvo_yomi_allpaths(kvo_session session, ylat* lattice, int start, ylist** out);
int kvo_destroy_ylist(kvo_session ignored, ylist** list);

/* Part-of-speech table. */
int kvo_pos_code_max(kvo_session session);
int kvo_pos_code(kvo_session session, const char* major, const char* minor, int first, int end);
int kvo_pos_name(kvo_session session, int code, const char** major, const char** minor);
int kvo_pos_formatted_string(kvo_session session, int code, const char** name);

/* Diagnostic printing. */
int kvo_print_lattice(kvo_lattice* lattice);
int kvo_print_mlist(kvo_session session, kvo_morph morphs);
int kvo_print_bunsetsu(kvo_bunsetsu_set* set);
int kvo_print_correction_list(kvo_session ignored, kvo_correction_rec* list);

#ifdef __cplusplus
}
#endif

#endif
