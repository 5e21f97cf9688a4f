/* The page summariser (libPLXDGST1.so): a document of sentences, a digest
 * generator that picks the document's most telling sentences within size
 * bounds, its keywords, and lists to walk them. Text is CP932.
 *
 * Handles are pointers, null for failure; the environment's last error
 * category (tevo_sum_kit_cenv_tell_last_error) says why: 256 a parameter,
 * 512 a call out of order, 768 memory. A document keeps pointers to the
 * sentences appended: the caller keeps them alive until the document is
 * reset or destroyed. Lists are owned by the caller until destroyed.
 * Objects of one environment are used by one thread at a time. */
#ifndef PLXDGST1_H
#define PLXDGST1_H

#ifdef __cplusplus
extern "C" {
#endif

void* tevo_sum_kit_cenv_initialize(void);
int tevo_sum_kit_cenv_terminate(void* env);
int tevo_sum_kit_cenv_tell_last_error(void* env, void* reserved1, void* reserved2);
/* Characters of the text (length bytes; a double-byte character is one). */
int tevo_sum_kit_cenv_count_characters(void* env, const char* text, int length);

void* tevo_sum_kit_doc_create(void* env);
int tevo_sum_kit_doc_destroy(void* doc);
int tevo_sum_kit_doc_reset(void* doc);                         /* -1 for failure */
int tevo_sum_kit_doc_set_allocation_mode(void* doc, int mode); /* 0 only; -1 otherwise */
/* Appends a sentence of length bytes; 0 for failure. */
int tevo_sum_kit_doc_append_sentence(void* doc, int kind, const char* text, int length,
                                     void* userdata);
int tevo_sum_kit_doc_append_sentence_ex(void* doc, int kind, const char* text, int length,
                                        void* userdata, int flags);
/* Every sentence of the document as a piece list. */
void* tevo_sum_kit_doc_dump_docpiece(void* doc);

/* Generators: the profile, dictionary and analyser paths are accepted as
 * given (the summariser needs no files of its own). */
void* tevo_sum_kit_dg_initialize_with_vantor_profile(void* env, const char* profile,
                                                     const char* dictionary, int flags,
                                                     const char* analyser);
void* tevo_sum_kit_dg1_initialize_with_vantor_profile(void* env, const char* profile,
                                                      const char* dictionary, int flags,
                                                      const char* analyser);
int tevo_sum_kit_dg_terminate(void* dg);
int tevo_sum_kit_dg_reset(void* dg); /* -1 for failure */
int tevo_sum_kit_dg_set_extension_mode(void* dg, int mode);
/* Digest size bounds in characters. */
int tevo_sum_kit_dg_set_maximum_digest_size(void* dg, int size);
int tevo_sum_kit_dg_set_minimum_digest_size(void* dg, int size);
/* Scores the document's sentences; negative for failure. */
int tevo_sum_kit_dg_analyze_document(void* dg, void* doc);
/* The analysed document's keywords, most frequent first. */
void* tevo_sum_kit_dg_extract_keyword(void* dg, int kind, int order);
/* The digest's pieces in document order; null for failure. */
void* tevo_sum_kit_dg_extract_docpiece(void* dg, void* doc);
/* The keywords of a text (length -1: zero-terminated); null when none. */
void* tevo_sum_kit_dg_get_keyword_from_string(void* dg, const char* text, int length);
/* Keywords that weigh more in the next analysis. */
int tevo_sum_kit_dg_add_extra_keyword(void* dg, void* keywords);

/* Keyword lists. check_eod: non-zero at the end. get_current_stringp: the
 * keyword's text (owned by the list), -1 at the end. */
int tevo_sum_kit_kwl_rewind(void* kwl);
int tevo_sum_kit_kwl_next(void* kwl);
int tevo_sum_kit_kwl_check_eod(void* kwl);
int tevo_sum_kit_kwl_destroy(void* kwl);
int tevo_sum_kit_kwl_get_current_stringp(void* kwl, const char** text);

/* Piece lists. get_current_stringp: the piece's length in bytes, its text
 * (owned by the list) when text is not null; -1 at the end. dump_string
 * writes the pieces joined by the boundary marker, with full-width digits,
 * letters and spaces half-width in mode 1, and a terminating zero when it
 * fits; the bytes written, or -1 when the buffer is too small. */
int tevo_sum_kit_dpl_rewind(void* dpl);
int tevo_sum_kit_dpl_next(void* dpl);
int tevo_sum_kit_dpl_check_eod(void* dpl);
int tevo_sum_kit_dpl_destroy(void* dpl);
int tevo_sum_kit_dpl_get_current_stringp(void* dpl, const char** text);
int tevo_sum_kit_dpl_get_current_userdatap(void* dpl, void** userdata);
int tevo_sum_kit_dpl_set_zen2han_mode(void* dpl, int mode);
int tevo_sum_kit_dpl_set_boundary_marker(void* dpl, const char* marker, int length);
int tevo_sum_kit_dpl_dump_string(void* dpl, char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
