// The library's C functions. Each runs its operation (api.h) inside one
// boundary that turns an exception into the function's failure value and
// an errno, so none crosses into C callers.
#include <cerrno>
#include <exception>

#include "api.h"
#include "trie_handle.h"

namespace {

// said: what the failure says on the library's messages, if anything.
template <class R, class Body>
R AtBoundary(R failed, int error, Body body, const char* said = nullptr) noexcept {
    // errno is set here just for an exception; when body returns normally, its value and whatever
    // errno the operation set go through unchanged. Operations must throw types derived from
    // std::exception: the function is noexcept, so anything else would end the process.
    try {
        return body();
    } catch (const std::exception&) {
        // The message goes out before errno is set, because writing it could change errno.
        if (said) kelva::trie::Message(said);
        errno = error;
        return failed;
    }
}

}  // namespace

namespace api = kelva::trie::api;

// Insert in trie/double_array.cpp catches bad_alloc during the update itself, rolls back and
// reports TRIE_E_ARRAY_GROW. ENOMEM from this boundary therefore stands for an exception that
// passed that handler or arose before it, for example while the key was being checked.
extern "C" int trie_insert_clct(tp* h, const char* key, const void* record) {
    return AtBoundary<int>(0, ENOMEM, [&] { return api::trie_insert_clct(h, key, record); });
}

extern "C" int trie_insert_da(tp* h, const char* key, const void* record) {
    return AtBoundary<int>(0, ENOMEM, [&] { return api::trie_insert_da(h, key, record); });
}

// The operation also rolls back and sets ENOMEM for a bad_alloc in its own update, so both ways
// out look the same to the caller.
extern "C" int trie_delete(tp* h, const char* key, const void* record) {
    return AtBoundary<int>(0, ENOMEM, [&] { return api::trie_delete(h, key, record); });
}

extern "C" int trie_dump_file(FILE* stream, tp* h) {
    return AtBoundary<int>(0, ENOMEM, [&] { return api::trie_dump_file(stream, h); });
}

// Called without a boundary, so the operation must not throw; an exception would pass straight
// into a C caller.
extern "C" trie_message_sink trie_set_message_sink(trie_message_sink sink) {
    return api::trie_set_message_sink(sink);
}

// R is named in the call because nullptr by itself would be deduced as std::nullptr_t, which
// cannot carry the result.
extern "C" trie_result* trie_lattice_search_da(tp* h, const vell* lattice, int start, int type) {
    return AtBoundary<trie_result*>(
        nullptr, ENOMEM, [&] { return api::trie_lattice_search_da(h, lattice, start, type); });
}

extern "C" trie_result* trie_lattice_search_clct(tp* h, const vell* lattice, int start, int type) {
    return AtBoundary<trie_result*>(
        nullptr, ENOMEM, [&] { return api::trie_lattice_search_clct(h, lattice, start, type); });
}

extern "C" trie_result* set_res(tp* h, const char* key_begin, const char* key_end,
                                const unsigned char* block, int result_type, int data_position) {
    return AtBoundary<trie_result*>(nullptr, ENOMEM, [&] {
        return api::set_res(h, key_begin, key_end, block, result_type, data_position);
    });
}

extern "C" trie_result* trie_search_da(tp* h, const char* key, int type) {
    return AtBoundary<trie_result*>(nullptr, ENOMEM,
                                    [&] { return api::trie_search_da(h, key, type); });
}

extern "C" trie_result* trie_prefix_search_da(tp* h, const char* text, int type) {
    return AtBoundary<trie_result*>(nullptr, ENOMEM,
                                    [&] { return api::trie_prefix_search_da(h, text, type); });
}

extern "C" trie_result* trie_first_da(tp* h, const char* prefix, int type) {
    return AtBoundary<trie_result*>(nullptr, ENOMEM,
                                    [&] { return api::trie_first_da(h, prefix, type); });
}

extern "C" trie_result* trie_search_clct(tp* h, const char* key, int type) {
    return AtBoundary<trie_result*>(nullptr, ENOMEM,
                                    [&] { return api::trie_search_clct(h, key, type); });
}

extern "C" trie_result* trie_prefix_search_clct(tp* h, const char* text, int type) {
    return AtBoundary<trie_result*>(nullptr, ENOMEM,
                                    [&] { return api::trie_prefix_search_clct(h, text, type); });
}

extern "C" trie_result* trie_first_clct(tp* h, const char* prefix, int type) {
    return AtBoundary<trie_result*>(nullptr, ENOMEM,
                                    [&] { return api::trie_first_clct(h, prefix, type); });
}

// An exception gives TRIE_E_HANDLE_MEMORY here and in trie_open, not the ENOMEM of the searches.
extern "C" tp* trie_new_handle(void) {
    return AtBoundary<tp*>(nullptr, TRIE_E_HANDLE_MEMORY, [&] { return api::trie_new_handle(); });
}

extern "C" tp* trie_open(const char* index_name, const char* data_name, const char* mode) {
    return AtBoundary<tp*>(nullptr, TRIE_E_HANDLE_MEMORY,
                           [&] { return api::trie_open(index_name, data_name, mode); });
}

extern "C" int trie_close(tp* handle) {
    return AtBoundary<int>(0, ENOMEM, [&] { return api::trie_close(handle); });
}

// A std::exception of whatever kind counts as a failed write, so running out of memory is also
// reported as TRIE_E_WRITE.
extern "C" int trie_write_index(FILE* stream, tp* handle, int compact) {
    return AtBoundary<int>(0, TRIE_E_WRITE,
                           [&] { return api::trie_write_index(stream, handle, compact); });
}

// Encoding and decoding have no failure value to return, so they run outside the boundary and must
// not throw.
extern "C" void trie_info_encode(const trie_info* info, unsigned char out[TRIE_INFO_SIZE]) {
    api::trie_info_encode(info, out);
}

extern "C" void trie_info_decode(const unsigned char in[TRIE_INFO_SIZE], trie_info* info) {
    api::trie_info_decode(in, info);
}

// The one call that passes a message, sent for a std::exception that leaves the build. The
// operation has set both outputs to null before the run, so the caller finds no half-made handle
// or tree.
extern "C" int trcrtid_main(tp** handle, KTTree** tree, int argc, char** argv) {
    return AtBoundary<int>(
        0, ENOMEM, [&] { return api::trcrtid_main(handle, tree, argc, argv); },
        "malloc() error in trcrtid\n");
}

extern "C" void kttree_free(KTTree* tree) {
    api::kttree_free(tree);
}
