/* The index builder: builds an index file from records sorted by key, in
 * the caller's process, driven by a command-line style argument vector.
 * Messages go through the library's message sink (trie_set_message_sink,
 * standard error by default). A run keeps no state between calls, so
 * builds may follow one another in one process. */
#ifndef KELVA_TRCRTID_H
#define KELVA_TRCRTID_H

#include "trie.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The intermediate trie of cells that the builder converts; opaque. */
typedef struct KTTree KTTree;

/* Runs one build. 1 on success: *handle receives the index as built (in
 * memory; close it with trie_close) and *tree the build tree (free it with
 * kttree_free). 0 on failure, also for -h, -v and an unknown option: both
 * outputs are then null, the files the builder opened are closed, and the
 * index and split files it was writing are removed (an older file of the
 * same name is left as it was). */
int trcrtid_main(tp** handle, KTTree** tree, int argc, char** argv);
void kttree_free(KTTree* tree);

#ifdef __cplusplus
}
#endif

#endif
