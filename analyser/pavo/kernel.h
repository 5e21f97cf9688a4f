// The kernel handle: one analysis core with its profile file name, its
// error code and the cut mask; opening in order, analysis of an input
// lattice with the relaxed retries, the morph list and the accessors of
// its morphs, the dictionaries and the switches.
//
// Not thread-safe: one kernel is used from one thread at a time. Each
// kernel has its own core, so destroying one leaves every other intact and
// two threads may each use their own kernel at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pavo/core.h"
#include "pavo/search.h"

namespace kelva::pavo {

inline constexpr uint32_t PVL_MAGIC = 163;
inline constexpr uint32_t PVL_DEAD = 225;

// Kernel error codes, as read with pvl_get_error_code.
enum KernelError {
    PVL_E_MEMORY = 1,
    PVL_E_PROFILE = 2,
    PVL_E_DICTS = 3,
    PVL_E_POS = 4,
    PVL_E_SYMBOLS = 5,
    PVL_E_UNKNOWN = 6,
    PVL_E_CONNECT = 7,
    PVL_E_BUFFERS = 8,
    PVL_E_BUILTINS = 9,
    PVL_E_ANALYSIS = 10,
    PVL_E_METHOD = 11,   // an unknown search method; nothing was analysed
    PVL_E_NO_PATH = 12,  // no analysis reached the end of the text
};

// Results of the analyses.
enum { PVL_OK = 0, PVL_ERROR = 1, PVL_FAIL = 2 };

inline constexpr const char* kDefaultProfileName = ".zivadav_profile";
inline constexpr const char* kRetryMethod = "再解析方法";
inline constexpr uint16_t kCutErroneous = 0x8000;

// A node of a morph list: made in the analysis arena, valid until the next
// analysis or dictionary search of the kernel.
struct pvl_morph_node {
    pvl_morph_node* next;
    uint32_t magic;
    Morph* morph;
};

struct pvl_kernel {
    uint32_t magic = PVL_MAGIC;
    uint32_t error_flag = 0;
    uint32_t error_code = 0;
    std::string profile_filename = kDefaultProfileName;
    uint16_t cut_mask = 0;
    Core core;
};
using pvlp = pvl_kernel*;

// Handle and profile. Operations return 0, or 1 with the code recorded.
int pvl_create(pvlp* out);
int pvl_destroy(pvlp kernel);
int pvl_get_error_code(const pvl_kernel* kernel, int* code);
void pvl_set_error(pvlp kernel, int code);
int pvl_set_parameter(pvlp kernel, const char* name, const char* value);
// The value, or null when the parameter is unknown.
const char* pvl_get_parameter(const pvl_kernel* kernel, const char* name);
int pvl_set_profile_filename(pvlp kernel, const char* name);
int pvl_read_profile(pvlp kernel);
int pvl_set_dict_list(pvlp kernel, const char* list);
int pvl_set_user_dict_list(pvlp kernel, const char* list);

// Opening: the dictionaries, symbols, parts of speech, cost settings,
// unknown words, connection tables and input buffers, in that order.
int pvl_open_dicts(pvlp kernel);
int pvl_open(pvlp kernel);
// The same steps on a bare core: 0, or the kernel code of the failing step.
int OpenCore(Core& core);

// Analyses. The list is the collected morphs, sentence begin and end
// included; PVL_FAIL hands out what reaches farthest.
int pvl_parse_vell(pvlp kernel, vell* lattice, int length, pvl_morph_node** list);
int pvl_parse_vell_with_method(pvlp kernel, vell* lattice, int length, pvl_morph_node** list,
                               int method, int n);
// The same, retried by the profile's retry method while no path reaches
// the end; every setting a retry changes is restored afterwards.
int pvl_analyze_vell_best(pvlp kernel, vell* lattice, int length, pvl_morph_node** list);
int pvl_analyze_vell(pvlp kernel, vell* lattice, int length, pvl_morph_node** list, int method,
                     int n);
int pvl_reset_lattice_memory(pvlp kernel);

// Morphs.
inline bool pvl_morph_is_special(const Morph& m) {
    return m.dict_id == DICT_VIRTUAL;
}
inline bool pvl_morph_is_unregistered(const Morph& m) {
    return m.dict_id == DICT_UNKNOWN;
}
// First position (0-based; -1 for the sentence begin) and one past the last.
void pvl_morph_get_position(const Morph& m, int* start, int* end);
uint32_t pvl_morph_get_flags(const Morph& m);
// Dictionary id and entry position (0 for ids -1 and 100).
void pvl_morph_get_dict_entry(const Morph& m, int* id, uint32_t* position);
// Length of the entry's application data with its length field; 0 when
// it has none or the morph has no entry; -1 when the entry cannot be read.
int pvl_entry_get_application_data_length(pvlp kernel, int id, uint32_t position);
int pvl_entry_get_application_data(pvlp kernel, int id, uint32_t position, unsigned char* out,
                                   size_t size);
// The surface as CP932 bytes at out (no terminator); the bytes written,
// or -1 when size is too small.
int pvl_vell_sprint_mcode(const Morph& m, char* out, size_t size);
const char* pvl_morph_get_formatted_pos_name(const pvl_kernel* kernel, const Morph& m);

// Dictionaries.
// The index of the first user slot: 0, or DICT_OP_NO_USER_DICT (32).
int pvl_get_user_dict(const pvl_kernel* kernel, tp** out);
int pvl_get_user_dict_id(const pvl_kernel* kernel);
// The index of an open slot, else null.
tp* pvl_get_dict_by_id(const pvl_kernel* kernel, int id);
tp* pvl_get_dict_by_name(const pvl_kernel* kernel, const char* name);
// The entry's items joined by ",": the bytes written, 0 for ids without
// an entry, -1 when it cannot be read or does not fit.
int pvl_entry_get_list_text(pvlp kernel, int id, uint32_t position, char* out, size_t size);
// The first open slot whose path is the name, or -1.
int pvl_get_dict_id(const pvl_kernel* kernel, const char* name);
// Closes the user slots and opens the list's names ("r+", else "r").
int pvl_reload_user_dict(pvlp kernel, const char* list);

// Switches.
int pvl_cut_dict(pvlp kernel, const char* name);
void pvl_free_cut_dicts(pvlp kernel);
void pvl_cut_erroneous(pvlp kernel);
void pvl_allow_erroneous(pvlp kernel);

}  // namespace kelva::pavo
