/*
 * Implements the kernel handle around one analysis core. A handle is created with the built-in
 * parameters, may then have parameters set and a profile read, and is opened last, because
 * pvl_open turns the text parameters into numeric costs. An analysis passes the lattice and the
 * handle's cut mask to lattice_parse, whose callback Collect strings the morphs into a list made
 * in the core's arena. Fail leaves an error code in the handle, while PVL_FAIL, meaning that no
 * path was found, records none.
 */
#include "pavo/kernel.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "pavo/dict_ops.h"
#include "pavo/unknown.h"

namespace kelva::pavo {

namespace {

// The 1 returned equals PVL_ERROR, so the same helper can end the 0-or-1 operations and the
// analyses.
int Fail(pvlp kernel, int code) {
    pvl_set_error(kernel, code);
    return 1;
}

// The morph list being handed out, its nodes from the kernel's arena.
struct Collector {
    AnalysisArena& arena;
    // Where the next node gets linked: first the caller's list pointer, then the next field of the
    // last node, so the first morph needs no special case and the list keeps the order of the
    // calls.
    pvl_morph_node** tail;
    bool failed = false;
};

// A node starts with a null next and is linked only once filled in, so the list stays terminated
// even when the arena runs out; later morphs are then dropped, and failed tells the parse, as the
// callback returns nothing.
void Collect(Morph* morph, void* user) {
    auto* c = static_cast<Collector*>(user);
    if (c->failed) return;
    auto* node = static_cast<pvl_morph_node*>(c->arena.Alloc(sizeof(pvl_morph_node)));
    if (!node) {
        c->failed = true;
        return;
    }
    *node = pvl_morph_node{nullptr, PVL_MAGIC, morph};
    *c->tail = node;
    c->tail = &node->next;
}

}  // namespace

// If the parameters cannot be installed, the handle is still stored in out so that the caller can
// read PVL_E_BUILTINS from it, and it must still be destroyed.
int pvl_create(pvlp* out) {
    *out = nullptr;
    pvlp k = new (std::nothrow) pvl_kernel;
    if (!k) return 1;
    *out = k;
    if (install_builtin_parameters(k->core)) return Fail(k, PVL_E_BUILTINS);
    return 0;
}

int pvl_destroy(pvlp kernel) {
    if (!kernel || kernel->magic != PVL_MAGIC) return 1;
    kernel->magic = PVL_DEAD;
    delete kernel;  // the core's destructor is the shutdown
    return 0;
}

int pvl_get_error_code(const pvl_kernel* kernel, int* code) {
    if (!kernel) return 1;
    *code = int(kernel->error_code);
    return 0;
}

// Successful operations here do not clear an earlier code, so it is meaningful only after one has
// returned 1.
void pvl_set_error(pvlp kernel, int code) {
    kernel->error_flag = 1;
    kernel->error_code = uint32_t(code);
}

// A null name or value is also recorded as PVL_E_MEMORY. On an open kernel, a changed cost stays
// mere text until convert_cost_settings runs again.
int pvl_set_parameter(pvlp kernel, const char* name, const char* value) {
    if (!name || !value || set_field_value(kernel->core, name, value))
        return Fail(kernel, PVL_E_MEMORY);
    return 0;
}

const char* pvl_get_parameter(const pvl_kernel* kernel, const char* name) {
    return name ? get_field_value(kernel->core, name) : nullptr;
}

int pvl_set_profile_filename(pvlp kernel, const char* name) {
    if (!name) return Fail(kernel, PVL_E_MEMORY);
    try {
        kernel->profile_filename = name;
    } catch (const std::bad_alloc&) {
        return Fail(kernel, PVL_E_MEMORY);
    }
    return 0;
}

int pvl_read_profile(pvlp kernel) {
    if (read_pavo_profile(kernel->core, kernel->profile_filename.c_str()))
        return Fail(kernel, PVL_E_PROFILE);
    return 0;
}

// A null list is stored as the empty text; this sets the parameter only and opens nothing.
int pvl_set_dict_list(pvlp kernel, const char* list) {
    return pvl_set_parameter(kernel, kDictList, list ? list : "");
}

int pvl_set_user_dict_list(pvlp kernel, const char* list) {
    return pvl_set_parameter(kernel, kUserDictList, list ? list : "");
}

int pvl_open_dicts(pvlp kernel) {
    return OpenKernelDicts(kernel->core) ? Fail(kernel, PVL_E_DICTS) : 0;
}

// Stops at the first failing step and leaves the earlier ones done. Both kinds of connection table
// share PVL_E_CONNECT.
int OpenCore(Core& core) {
    if (OpenKernelDicts(core)) return PVL_E_DICTS;
    if (symbol_table_initialize(core)) return PVL_E_SYMBOLS;
    if (pos_table_initialize(core)) return PVL_E_POS;
    convert_cost_settings(core);
    char_tables_build();
    if (init_undefined_word_process(core)) return PVL_E_UNKNOWN;
    if (read_connect_tables(core) || read_ict_tables(core)) return PVL_E_CONNECT;
    if (internal_line_buffer_initialize(core)) return PVL_E_BUFFERS;
    return 0;
}

int pvl_open(pvlp kernel) {
    // Opening drops every cut made before, the erroneous switch included.
    kernel->cut_mask = 0;
    int code = OpenCore(kernel->core);
    return code ? Fail(kernel, code) : 0;
}

// The method is checked before the length, so an unknown one is an error even for an empty
// lattice, which otherwise gives PVL_OK with a null list.
int pvl_parse_vell_with_method(pvlp kernel, vell* lattice, int length, pvl_morph_node** list,
                               int method, int n) {
    *list = nullptr;
    if (method != SEARCH_BEST && method != SEARCH_BEST_RANKS && method != SEARCH_BEST_UP_TO)
        return Fail(kernel, PVL_E_METHOD);
    if (length == 0) return PVL_OK;
    CoreScope scope(kernel->core);
    Collector collector{kernel->core.arena, list};
    int r = lattice_parse(kernel->core, lattice, length, Collect, &collector, method, n,
                          kernel->cut_mask);
    switch (r) {
        case PARSE_OK:
            return collector.failed ? Fail(kernel, PVL_E_ANALYSIS) : PVL_OK;
        case PARSE_NO_PATH:
            return PVL_FAIL;
        case PARSE_BAD_METHOD:
            return Fail(kernel, PVL_E_METHOD);
        default:
            return Fail(kernel, PVL_E_ANALYSIS);
    }
}

int pvl_parse_vell(pvlp kernel, vell* lattice, int length, pvl_morph_node** list) {
    return pvl_parse_vell_with_method(kernel, lattice, length, list, SEARCH_BEST, 0);
}

int pvl_analyze_vell(pvlp kernel, vell* lattice, int length, pvl_morph_node** list, int method,
                     int n) {
    int r = pvl_parse_vell_with_method(kernel, lattice, length, list, method, n);
    // Only a missing path is worth a retry; success and real errors go straight back.
    if (r != PVL_FAIL) return r;
    CostSettings& c = kernel->core.costs;
    const CostSettings saved = c;
    // Runs the parse once with changed costs and puts the saved ones back whatever the result. The
    // parse resets the list first, so the caller gets the retry's morphs, not the first attempt's.
    auto retry = [&](auto change) {
        change();
        int result = pvl_parse_vell_with_method(kernel, lattice, length, list, method, n);
        c = saved;
        return result;
    };
    auto hiragana = [&] {
        c.unconditional_hiragana_length = c.retry_unconditional_hiragana_length;
    };
    // Has to apply the hiragana change itself, since retry has already undone it when method 3
    // gets here. With the built-in costs the forbidden connection goes from 10000 to 10001, one
    // above the default.
    auto relaxed = [&] {
        hiragana();
        c.forbidden_connect_cost = c.default_connect_cost + 1;
    };
    // Read from the parameter text, not from the converted costs, so a change takes effect without
    // reopening. A missing parameter means 4; text that is no number becomes 0 and leads to no
    // retry.
    const char* value = pvl_get_parameter(kernel, kRetryMethod);
    int retryMethod = value ? std::atoi(value) : 4;
    switch (retryMethod) {
        case 2:
            return retry(relaxed);
        case 3:
            r = retry(hiragana);
            return r == PVL_FAIL ? retry(relaxed) : r;
        case 4:
            return retry([&] { c.one_char_unknown = 1; });
        default:
            return r;
    }
}

int pvl_analyze_vell_best(pvlp kernel, vell* lattice, int length, pvl_morph_node** list) {
    return pvl_analyze_vell(kernel, lattice, length, list, SEARCH_BEST, 0);
}

int pvl_reset_lattice_memory(pvlp kernel) {
    kernel->core.lattice.Reset();
    return 0;
}

void pvl_morph_get_position(const Morph& m, int* start, int* end) {
    *start = m.x - 1;
    *end = m.x + m.y;
}

uint32_t pvl_morph_get_flags(const Morph& m) {
    return m.dict_id == DICT_UNKNOWN || m.dict_id == DICT_NUMERAL ? 0 : m.flags;
}

// The id is handed out as it is, so a caller can still tell an unknown word from a numeral when
// the position is 0.
void pvl_morph_get_dict_entry(const Morph& m, int* id, uint32_t* position) {
    *id = m.dict_id;
    *position = m.dict_id == DICT_UNKNOWN || m.dict_id == DICT_NUMERAL ? 0 : m.entry;
}

namespace {
// Keeps ids that name no slot, such as those of unknown words, away from the entry readers; it
// does not test whether the slot is open.
bool HasEntry(int id) {
    return id >= 0 && id < kDictSlots;
}
}  // namespace

int pvl_entry_get_application_data_length(pvlp kernel, int id, uint32_t position) {
    return HasEntry(id) ? entry_get_application_data_length(kernel->core, id, position) : 0;
}

int pvl_entry_get_application_data(pvlp kernel, int id, uint32_t position, unsigned char* out,
                                   size_t size) {
    return HasEntry(id) ? entry_get_application_data(kernel->core, id, position, out, size) : 0;
}

int pvl_vell_sprint_mcode(const Morph& m, char* out, size_t size) {
    std::string s = MorphSurface(m);
    // A size equal to the surface's length is enough, as no terminator is added; when it is too
    // small nothing is written.
    if (s.size() > size) return -1;
    std::memcpy(out, s.data(), s.size());
    return int(s.size());
}

const char* pvl_morph_get_formatted_pos_name(const pvl_kernel* kernel, const Morph& m) {
    const PosRow* row = pos_row(kernel->core, m.pos);
    return row && row->formatted_name ? row->formatted_name->c_str() : nullptr;
}

// Looks at the first user slot only: if that one is closed the answer is -1, even when a later
// user slot is open.
int pvl_get_user_dict_id(const pvl_kernel* kernel) {
    const Dictionaries& d = kernel->core.dicts;
    int slot = d.firstUserSlot;
    return slot < kDictSlots && dict_is_open(kernel->core, slot) ? slot : -1;
}

int pvl_get_user_dict(const pvl_kernel* kernel, tp** out) {
    int id = pvl_get_user_dict_id(kernel);
    *out = id < 0 ? nullptr : dict_handle(kernel->core, id);
    return *out ? 0 : DICT_OP_NO_USER_DICT;
}

tp* pvl_get_dict_by_id(const pvl_kernel* kernel, int id) {
    return id >= 0 && id < kDictSlots && dict_is_open(kernel->core, id)
               ? dict_handle(kernel->core, id)
               : nullptr;
}

// An unknown name becomes id -1, which the range check there turns into null.
tp* pvl_get_dict_by_name(const pvl_kernel* kernel, const char* name) {
    return pvl_get_dict_by_id(kernel, pvl_get_dict_id(kernel, name));
}

int pvl_entry_get_list_text(pvlp kernel, int id, uint32_t position, char* out, size_t size) {
    if (!HasEntry(id)) {
        if (out && size) out[0] = 0;
        return 0;
    }
    return entry_get_list_text(kernel->core, id, position, out, size);
}

// The name must equal the stored path byte for byte; with duplicates the lowest slot wins.
int pvl_get_dict_id(const pvl_kernel* kernel, const char* name) {
    if (!name) return -1;
    for (int k = 0; k < kDictSlots; ++k)
        if (dict_is_open(kernel->core, k) && kernel->core.dicts.slots[size_t(k)].path == name)
            return k;
    return -1;
}

// The user slots are closed before the new list is stored, so a failure there leaves the kernel
// without user dictionaries. Index handles taken from those slots earlier must no longer be used.
int pvl_reload_user_dict(pvlp kernel, const char* list) {
    Core& core = kernel->core;
    Dictionaries& d = core.dicts;
    for (int k = d.firstUserSlot; k < kDictSlots; ++k) dict_close(core, k);
    d.count = d.firstUserSlot;
    if (pvl_set_user_dict_list(kernel, list)) return 1;
    d.failed.clear();
    open_dicts(core, list, get_field_value(core, kDictSearchPath), "r+");
    return 0;
}

int pvl_cut_dict(pvlp kernel, const char* name) {
    int id = pvl_get_dict_id(kernel, name);
    // Bit 15 of the mask is kCutErroneous, so only slots 0 to 14 can have a bit of their own; slot
    // 3, for example, sets 0x0008.
    if (id < 0 || id > 14) return 1;
    kernel->cut_mask = uint16_t(kernel->cut_mask | (1u << id));
    return 0;
}

// Clears the fifteen slot bits and keeps the erroneous switch as it was.
void pvl_free_cut_dicts(pvlp kernel) {
    kernel->cut_mask &= kCutErroneous;
}
void pvl_cut_erroneous(pvlp kernel) {
    kernel->cut_mask |= kCutErroneous;
}
void pvl_allow_erroneous(pvlp kernel) {
    kernel->cut_mask &= uint16_t(~kCutErroneous);
}

}  // namespace kelva::pavo
