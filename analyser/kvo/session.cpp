/*
 * Creates and destroys sessions around a kernel that is either private to one session or shared
 * through a count, and turns a CP932 text into a morph list. A creation opens or joins a kernel
 * and then runs the sentence layer's step on it; a failure at either point gives back what was
 * taken. One lock covers the shared kernel and its count, and the helpers here that change them
 * rely on their caller holding it. AnalyzeText takes no lock.
 */
#include "session.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "pavo/vell_paths.h"

using namespace kelva::pavo;

namespace kelva::kvo {

namespace {

std::mutex creationLock;
// Changed only under creationLock; outside it, sharedKernel is non-null exactly while this count
// is above 0.
int sharedCount = 0;
pvlp sharedKernel = nullptr;

constexpr const char* kVariantFolder = "表記揺れテーブル格納ディレクトリ";
constexpr const char* kNoExpansion = "展開処理禁止";

// Must not return 0 after a failed call: a null kernel, an unreadable code and a recorded code of
// 0 all become PVL_E_MEMORY.
int KernelCode(pvlp kernel) {
    int code = 0;
    if (!kernel || pvl_get_error_code(kernel, &code) || code == 0) return PVL_E_MEMORY;
    return code;
}

// Profile key and default file name, in the order rule_tables_load takes them. The second has no
// key and is passed as "-" without a folder.
constexpr const char* kVariantFiles[5][2] = {
    {"音韻構造変換規則", "morph"},  {nullptr, "-"},
    {"展開規則", "tupple.d"},       {"漢字同一化規則", "ctable"},
    {"平仮名同一化規則", "htable"},
};

void FreeSentenceLayer(kvo_session s) {
    if (!s->tparam) return;
    rule_tables_free(s->tparam->tables);
    delete s->tparam;
    s->tparam = nullptr;
}

// The sentence layer's step: the variant tables beside the profile, the
// bunsetsu classes and the byte parameters; nothing when the profile
// forbids expansion. 0, KVO_MEMORY or 0x300 | a table status.
int SentenceLayerStep(kvo_session s) {
    const pvlp k = s->kernel;
    const char* forbid = pvl_get_parameter(k, kNoExpansion);
    // Only the exact value "yes" forbids expansion. The creation then succeeds with tparam still
    // null.
    if (forbid && std::strcmp(forbid, "yes") == 0) return 0;
    auto* p = new (std::nothrow) SentenceParams;
    if (!p) return KVO_MEMORY;
    // Stored before the tables load, so that the caller's FreeSentenceLayer frees it when the load
    // fails.
    s->tparam = p;
    const char* folderValue = pvl_get_parameter(k, kVariantFolder);
    std::string folder = folderValue && *folderValue ? folderValue : ".";
    if (folder.back() != '/') folder += '/';
    std::array<std::string, 5> names;
    for (size_t n = 0; n < names.size(); ++n) {
        const char* value =
            kVariantFiles[n][0] ? pvl_get_parameter(k, kVariantFiles[n][0]) : nullptr;
        names[n] = n == 1 ? "-" : folder + (value ? value : kVariantFiles[n][1]);
    }
    if (int r = rule_tables_load(names, p->tables)) return 0x300 | r;
    p->pos_class = PosClasses();
    const std::pair<const char*, uint8_t*> bytes[] = {
        {"文節に分割するカタカナ長さ", &p->split_katakana_length},
        {"文節に分割する漢字長さ", &p->split_kanji_length},
        {"カタカナ想定単語長", &p->katakana_word_length},
        {"漢字想定単語長", &p->kanji_word_length},
        {"同音異義語展開コスト", &p->homonym_cost},
        {"カタカナ表記揺れ展開コスト重み", &p->katakana_variant_weight},
        {"漢字表記揺れ展開コスト重み", &p->kanji_variant_weight},
        {"平仮名表記揺れ展開コスト重み", &p->hiragana_variant_weight},
    };
    // A key the profile lacks leaves the default of SentenceParams in place.
    for (const auto& [key, field] : bytes)
        if (const char* value = pvl_get_parameter(k, key)) *field = uint8_t(std::atoi(value));
    return 0;
}

// The folder of a profile path (up to its last separator), or ".".
std::string ProfileFolder(const std::string& profile) {
    // "conf/a.prf" gives "conf", "/a.prf" keeps its separator and gives "/", and "a.prf" gives
    // ".".
    size_t cut = profile.find_last_of("/\\");
    if (cut == std::string::npos) return ".";
    return cut == 0 ? profile.substr(0, 1) : profile.substr(0, cut);
}

// Leaves sharedKernel untouched unless every step succeeds. It does not count the session;
// CreateShared does that.
int OpenShared(const kvo_initdata* init) {
    pvlp k = nullptr;
    if (pvl_create(&k)) {
        int code = KernelCode(k);
        if (k) pvl_destroy(k);
        return code;
    }
    const std::string folder = ProfileFolder(init->profile);
    // The chain stops at the first failing call, so the code read below belongs to that call.
    // SentenceLayerStep later reads the variant folder back from this kernel.
    if (pvl_set_profile_filename(k, init->profile) || pvl_read_profile(k) ||
        pvl_set_parameter(k, kLibrarySearchPath, folder.c_str()) ||
        pvl_set_parameter(k, kVariantFolder, folder.c_str()) || pvl_set_dict_list(k, init->dicts) ||
        pvl_set_user_dict_list(k, init->user_dicts) || pvl_open(k)) {
        int code = KernelCode(k);
        pvl_destroy(k);
        return code;
    }
    sharedKernel = k;
    return 0;
}

// The flag must match how the kernel was obtained. With two sharers the count goes from 2 to 1 and
// the kernel stays; the last one destroys it.
void ReleaseKernel(kvo_session s, bool shared) {
    if (!s->kernel) return;
    if (shared) {
        if (--sharedCount == 0) {
            pvl_destroy(sharedKernel);
            sharedKernel = nullptr;
        }
    } else {
        pvl_destroy(s->kernel);
    }
    s->kernel = nullptr;
}

}  // namespace

int Create(kvo_session* out, const char* userDict, const char* profile) {
    *out = nullptr;
    if (userDict && std::strlen(userDict) > kUserDictNameMax) return KVO_CREATE_NAME;
    std::lock_guard lock(creationLock);
    auto* s = new (std::nothrow) kvo_session_rec;
    if (!s) return KVO_CREATE_MEMORY;
    if (userDict) s->user_dict = userDict;
    pvlp k = nullptr;
    int step = pvl_create(&k);
    // Set before the step is checked, so that ReleaseKernel also destroys a kernel left by a
    // failed creation.
    s->kernel = k;
    if (!step && profile) step = pvl_set_profile_filename(k, profile);
    if (!step) step = pvl_read_profile(k);
    // "NONE", the default when no name is given, leaves the user dictionary setting of the profile
    // alone.
    if (!step && s->user_dict != "NONE") step = pvl_set_user_dict_list(k, s->user_dict.c_str());
    if (!step) step = pvl_open(k);
    // The kernel's code has to be read here, before ReleaseKernel destroys the kernel that holds
    // it.
    int status = step ? KernelCode(k) : SentenceLayerStep(s);
    if (status) {
        FreeSentenceLayer(s);
        ReleaseKernel(s, false);
        delete s;
        return status | KVO_CAT_CREATE;
    }
    *out = s;
    return 0;
}

int CreateShared(kvo_session* out, const kvo_initdata* init) {
    return CreateShared(out, init, SentenceLayerStep);
}

int CreateShared(kvo_session* out, const kvo_initdata* init, SentenceStep sentenceStep) {
    *out = nullptr;
    // Create takes the lock itself and the mutex is not recursive, so this call must come before
    // the lock below.
    if (!init) return Create(out, nullptr, nullptr);
    if (!init->profile || (!init->dicts && !init->user_dicts)) return KVO_CREATE_INITDATA;
    std::lock_guard lock(creationLock);
    auto* s = new (std::nothrow) kvo_session_rec;
    if (!s) return KVO_CREATE_MEMORY;
    // Only the first sharer opens a kernel. Later ones join it, and their init data is checked but
    // not otherwise used.
    if (sharedCount == 0) {
        if (int code = OpenShared(init)) {
            delete s;
            return code | KVO_CAT_CREATE;
        }
    }
    s->kernel = sharedKernel;
    // Counted before the step runs, so a failure can release it like any share: for a first
    // session the count returns to 0 and the kernel is destroyed.
    ++sharedCount;
    if (int status = sentenceStep(s)) {
        // The share taken above goes with the session that failed.
        FreeSentenceLayer(s);
        ReleaseKernel(s, true);
        delete s;
        return status | KVO_CAT_CREATE;
    }
    *out = s;
    return 0;
}

int Destroy(kvo_session s) {
    std::lock_guard lock(creationLock);
    // On a wrong magic nothing is freed: the session stays allocated and keeps the status.
    if (s->kernel && s->kernel->magic != PVL_MAGIC) {
        s->status = 1 | KVO_CAT_DESTROY;
        return s->status;
    }
    FreeSentenceLayer(s);
    ReleaseKernel(s, s->kernel && s->kernel == sharedKernel);
    delete s;
    return 0;
}

// Later assignments win, so the order matters: code 100 gets 3 from the range, then 2 from the
// list. Codes not named, such as 72, stay at 4.
std::array<uint8_t, 256> PosClasses() {
    std::array<uint8_t, 256> c;
    c.fill(4);
    for (int code = 97; code <= 221; ++code) c[size_t(code)] = 3;
    for (int code : {96, 100, 109, 118, 127, 128, 143, 152, 161, 170, 179, 180, 197, 206, 215})
        c[size_t(code)] = 2;
    for (int code : {57, 65, 66, 67, 68, 69, 70, 71, 73, 74, 77, 78, 79, 222}) c[size_t(code)] = 1;
    for (int code = 81; code <= 93; ++code) c[size_t(code)] = 1;
    return c;
}

int SharedCount() {
    std::lock_guard lock(creationLock);
    return sharedCount;
}

int AnalyzeText(pvlp kernel, char* text, pvl_morph_node** list, int method, int count) {
    *list = nullptr;
    size_t length = std::strlen(text);
    // Cuts one trailing newline in the caller's own buffer.
    if (length > 0 && text[length - 1] == '\n') text[--length] = '\0';
    if (pvl_reset_lattice_memory(kernel)) return KernelCode(kernel);
    CoreScope scope(kernel->core);
    vell* lattice = nullptr;
    if (int r = vell_create(&lattice)) return KVO_LATTICE | r;
    // Two bytes a character: a lone last byte is refused rather than read
    // with the terminator as its second half.
    for (size_t i = 0; 2 * i < length; ++i) {
        // With 5 bytes, i = 2 finds byte 4 but no byte 5 and is refused. The second test keeps the
        // end node i + 1 below VELL_MAX_NODES.
        if (2 * i + 1 >= length || i >= VELL_MAX_NODES - 1) {
            vell_destroy(lattice);
            return KVO_LATTICE | VELL_BAD_INPUT;
        }
        vell_arc* arc = nullptr;
        int r = vell_add_arc(lattice, int(i), int(i) + 1, &arc);
        if (!r) r = vell_arc_set_codes_from_text(arc, text + 2 * i, 2);
        if (r) {
            vell_destroy(lattice);
            return KVO_LATTICE | r;
        }
    }
    int16_t steps = 0;
    if (length > 0) {
        if (int r = vell_init_for_perse(lattice)) return KVO_LATTICE | r;
        vell_get_length(lattice, &steps);
    }
    // An empty text arrives here with no arcs and 0 steps.
    int r = pvl_analyze_vell(kernel, lattice, steps, list, method, count);
    vell_destroy(lattice);
    if (r == PVL_OK) return 0;
    *list = nullptr;
    // No complete path is a failure too: a partial list would drop the
    // text after the last boundary reached.
    if (r == PVL_FAIL) pvl_set_error(kernel, PVL_E_NO_PATH);
    return KernelCode(kernel);
}

}  // namespace kelva::kvo
