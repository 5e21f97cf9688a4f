#include "pavo/dict_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pavo/core.h"
#include "pavo/dict.h"
#include "platform/stdio_stream.h"
#include "trcrtid.h"
#include "trie_handle.h"

namespace kelva::pavo {

namespace {

struct PlainHit {
    const char* key;  // null for prefix hits of the searched text's start
    uint16_t key_length;
    uint8_t record[kIndexRecordSize];
};

// The arena of the kernel whose search is running on this thread: the
// index calls the result callback without it.
thread_local AnalysisArena* t_plainHitArena = nullptr;

// The result callback of key searches: a copy of the record, since a
// record read from the data file lives only during the callback. Outside
// a kernel's search (no arena) the record is left out.
void* MakePlainHit(const char* keyBegin, const char* keyEnd, const void* record, int length) {
    if (!t_plainHitArena) return nullptr;
    auto* hit = static_cast<PlainHit*>(t_plainHitArena->Alloc(sizeof(PlainHit)));
    if (!hit) return nullptr;
    hit->key = keyBegin;
    hit->key_length = uint16_t(keyBegin && keyEnd ? keyEnd - keyBegin : 0);
    std::memset(hit->record, 0, sizeof hit->record);
    std::memcpy(hit->record, record,
                std::min<size_t>(size_t(std::max(length, 0)), kIndexRecordSize));
    return hit;
}

int Match(Core& core, tp* trie, const char* text, bool prefixes, int dictId,
          std::vector<DictMatch>& out) {
    out.clear();
    if (!trie || !text) return DICT_OP_OK;
    core.arena.Reset();
    if (!core.arena.Alloc(4)) return DICT_OP_MEMORY;
    // For this search the results and the hits go to the core's arena,
    // whichever arena the handle has.
    struct SearchScope {
        tp* trie;
        AnalysisArena* kept;
        ~SearchScope() {
            trie->arena = kept;
            t_plainHitArena = nullptr;
        }
    } scope{trie, trie->arena};
    trie->arena = &core.arena;
    trie->user_def_func = MakePlainHit;
    t_plainHitArena = &core.arena;
    const bool clct = trie->info.index_type == TRIE_CLCT;
    trie_result* r = prefixes ? (clct ? trie_prefix_search_clct(trie, text, USER_DEF)
                                      : trie_prefix_search_da(trie, text, USER_DEF))
                              : (clct ? trie_search_clct(trie, text, USER_DEF)
                                      : trie_search_da(trie, text, USER_DEF));
    for (; r; r = r->next) {
        const auto* hit = static_cast<const PlainHit*>(r->value);
        if (!hit) return DICT_OP_MEMORY;
        DictMatch m;
        const IndexRecord rec = DecodeIndexRecord(hit->record);
        m.text = hit->key ? std::string(hit->key, hit->key_length) : std::string(text);
        m.dict_id = dictId;
        m.entry = rec.position;
        const uint8_t info[5] = {rec.lc, rec.rc, rec.sc, rec.pos, rec.flags};
        std::memcpy(m.info, info, sizeof m.info);
        out.push_back(std::move(m));
    }
    // The index hands out the hit found last first.
    std::reverse(out.begin(), out.end());
    return DICT_OP_OK;
}

}  // namespace

int dictwrap_add(tp* trie, const char* key, const void* entry) {
    if (!entry) return DICT_OP_NO_ENTRY;
    if (!trie || !key) return DICT_OP_INSERT;
    int ok = trie->info.index_type == TRIE_CLCT ? trie_insert_clct(trie, key, entry)
                                                : trie_insert_da(trie, key, entry);
    if (ok) return DICT_OP_OK;
    return errno == TRIE_E_DUPLICATE ? DICT_OP_DUPLICATE : DICT_OP_INSERT;
}

int dictwrap_delete(tp* trie, const char* key, const void* entry) {
    if (!entry) return DICT_OP_NO_ENTRY;
    if (!trie || !key) return DICT_OP_DELETE;
    if (trie_delete(trie, key, entry)) return DICT_OP_OK;
    return errno == TRIE_E_NO_KEY ? DICT_OP_NOT_FOUND : DICT_OP_DELETE;
}

int dictwrap_match(Core& core, tp* trie, const char* key, int dictId, std::vector<DictMatch>& out) {
    return Match(core, trie, key, false, dictId, out);
}

int dictwrap_match_prefixes(Core& core, tp* trie, const char* text, int dictId,
                            std::vector<DictMatch>& out) {
    return Match(core, trie, text, true, dictId, out);
}

int dictwrap_dump(tp* trie, const char* fileName) {
    if (!trie || !fileName) return DICT_OP_DUMP_CREATE;
    std::FILE* f = kelva::platform::OpenStream(fileName, "w+b");
    if (!f) return DICT_OP_DUMP_CREATE;
    errno = 0;
    bool written = trie_dump_file(f, trie) && errno == 0;
    bool closed = std::fclose(f) == 0;
    if (!written) return DICT_OP_DUMP_WRITE;
    return closed ? DICT_OP_OK : DICT_OP_DUMP_CLOSE;
}

int dictwrap_create_empty(const char* indexName) {
    if (!indexName) return DICT_OP_BUILD;
    const std::string dataName = DataFileName(indexName);
    if (dataName.empty()) return DICT_OP_BUILD;
    // The empty device as input: the index gets its arrays and no record.
    std::vector<std::string> args = {"trcrtid", "-d", "NUL", "-i", indexName, "-a",
                                     "10000",   "-s", "5",   "-b", "2",       "-c",
                                     "2",       "-Q", "5",   "-R", dataName,  "-q"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    tp* handle = nullptr;
    KTTree* tree = nullptr;
    int ok = trcrtid_main(&handle, &tree, int(argv.size()), argv.data());
    trie_close(handle);
    kttree_free(tree);
    return ok ? DICT_OP_OK : DICT_OP_BUILD;
}

}  // namespace kelva::pavo
