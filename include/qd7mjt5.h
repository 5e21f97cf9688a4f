/* Phoneme-notation library: converts between the speech engine's phonetic
 * string and the phoneme notation, a text of kana mora spellings that a
 * caller following the speech can show and line up with the speech.
 *
 * The notation, character by character:
 *   kana spellings of the morae (one spelling per mora; "ン" moraic nasal,
 *   "ッ" geminate, "ー" long vowel, "カ゜" and the like for the nasal g),
 *   "％" after a mora whose vowel is devoiced;
 *   "’", "＊", "”" the accent marks of the phonetic string, after the
 *   accented mora; "＜" before a phrase that the phonetic string opens so;
 *   "／" between accent phrases; "＿" a short pause, "＿＿" a long one;
 *   "｜" "、", "．" "。", "？" "？", "！" "・" (the sentence marks);
 *   "＠" with digits before a pause or sentence mark: its length, where it
 *   is not the usual one; "＄Ｗ" and "＄Ｓ" kept where the phonetic string
 *   has them.
 * Voice commands are left out. Full-width roman mora spellings are read as
 * well as kana.
 *
 * Text is code page 932 and NUL-terminated both ways. Results are
 * allocated by the library and freed with PhonemeConvFree. All functions
 * are thread-safe and never throw. */
#ifndef QD7MJT5_H
#define QD7MJT5_H

#ifdef __cplusplus
extern "C" {
#endif

#define PHONEME_CONV_OK 0
#define PHONEME_CONV_ERR_ARGUMENT (-1) /* a null pointer */
#define PHONEME_CONV_ERR_MEMORY (-2)
#define PHONEME_CONV_ERR_TEXT (-3) /* a character the notation does not have */

/* Phonetic string to notation: 0 and *notation set, or an error code and
 * *notation null. */
int PhonemeConvNV2JEITA(const char* phonetic, char** notation);
/* Notation to phonetic string: 0 and *phonetic set, or an error code and
 * *phonetic null. */
int PhonemeConvJEITA2NV(const char* notation, char** phonetic);
/* Frees a result of either conversion; nothing for null. Returns 0. */
int PhonemeConvFree(char* text);

#ifdef __cplusplus
}
#endif

#endif /* QD7MJT5_H */
