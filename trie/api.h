// The library's operations behind its C functions: c_api.cpp defines each
// C function as a call of its namesake here, and is the one place where an
// exception becomes an errno.
#pragma once

#include <cstdio>

#include "trcrtid.h"
#include "trie.h"

namespace kelva::trie::api {

int trie_insert_clct(tp* h, const char* key, const void* record);
int trie_insert_da(tp* h, const char* key, const void* record);
int trie_delete(tp* h, const char* key, const void* record);
int trie_dump_file(FILE* stream, tp* h);
trie_message_sink trie_set_message_sink(trie_message_sink sink);
trie_result* trie_lattice_search_da(tp* h, const vell* lattice, int start, int type);
trie_result* trie_lattice_search_clct(tp* h, const vell* lattice, int start, int type);
trie_result* set_res(tp* h, const char* key_begin, const char* key_end, const unsigned char* block,
                     int result_type, int data_position);
trie_result* trie_search_da(tp* h, const char* key, int type);
trie_result* trie_prefix_search_da(tp* h, const char* text, int type);
trie_result* trie_first_da(tp* h, const char* prefix, int type);
trie_result* trie_search_clct(tp* h, const char* key, int type);
trie_result* trie_prefix_search_clct(tp* h, const char* text, int type);
trie_result* trie_first_clct(tp* h, const char* prefix, int type);
tp* trie_new_handle(void);
tp* trie_open(const char* index_name, const char* data_name, const char* mode);
int trie_close(tp* handle);
int trie_write_index(FILE* stream, tp* handle, int compact);
void trie_info_encode(const trie_info* info, unsigned char out[TRIE_INFO_SIZE]);
void trie_info_decode(const unsigned char in[TRIE_INFO_SIZE], trie_info* info);
int trcrtid_main(tp** handle, KTTree** tree, int argc, char** argv);
void kttree_free(KTTree* tree);

}  // namespace kelva::trie::api
