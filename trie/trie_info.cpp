// The header's file form: little-endian fields at fixed offsets.
#include <cstring>
#include <ctime>
#include <type_traits>

#include "api.h"
#include "platform/byte_order.h"
#include "trie_banner.h"
#include "trie_handle.h"

namespace {

using kelva::platform::LoadLe16;
using kelva::platform::LoadLe32;
using kelva::platform::StoreLe16;
using kelva::platform::StoreLe32;

// One table drives both directions so that they cannot disagree.
template <class Info, class U32, class U16, class Bytes>
void Fields(Info& i, U32 u32, U16 u16, Bytes bytes) {
    // The callback chosen in a row fixes the width in the file, whatever the member's own type, so
    // a row must match both the offset and the size of its field. Rows follow without gaps: the 82
    // bytes at 298 end at 380, where the next field starts. Moving one changes the format for
    // files already written.
    u32(0, i.index_type);
    u32(4, i.max_index);
    u32(8, i.max_used_index);
    u32(12, i.max_tail);
    u32(16, i.max_used_tail);
    u32(20, i.xcheck_start);
    u32(24, i.data_count);
    u32(28, i.unit_count);
    u32(32, i.realloc_prohibit_flag);
    u32(36, i.realloc_flag);
    u32(40, i.reset_xcheck_start_count_unit);
    u16(44, i.skip_num);
    u16(46, i.base_num);
    u16(48, i.reset_least_skip_flag);
    u16(50, i.reset_skip_unit);
    u16(52, i.trie_model);
    u16(54, i.xcheck_model);
    u16(56, i.unlabelled56);
    bytes(58, i.version, 80);
    bytes(138, i.minor_version, 80);
    bytes(218, i.rcs_version, 80);
    bytes(298, i.my_version, 82);
    u32(380, i.date);
    u32(384, i.alloc_unit);
    u16(388, i.key_character_type);
    u16(390, i.data_position);
    u16(392, i.data_type);
    u16(394, i.data_number_field_size);
    u16(396, i.max_data_number);
    u16(398, i.binary_data_field);
    u16(400, i.data_length);
    u16(402, i.key_data_sep);
    u16(404, i.data_sep);
    bytes(406, i.reserved406, 2);
    u32(408, i.conv_table_elements);
    u16(412, i.conv_table_type);
    u16(414, i.file_mode);
    u16(416, i.begin_of_character);
    u16(418, i.end_of_character);
    u32(420, i.cache_units);
    u32(424, i.cache_buckets);
    u32(428, i.lang_type);
    u32(432, i.cput_type);
    u32(436, i.mmap_flag);
    u32(440, i.field440);
    u32(444, i.integer_version);
    u32(448, i.trie_info_size);
    u32(452, i.tpsize);
    bytes(456, i.reserved456, 40);
}

}  // namespace

// Runs the table over a const header, so the callbacks receive values and can only write to out.
void kelva::trie::api::trie_info_encode(const trie_info* info, unsigned char out[TRIE_INFO_SIZE]) {
    // Bytes that no row names go out as zero, not as whatever the caller's buffer held.
    std::memset(out, 0, TRIE_INFO_SIZE);
    Fields(
        *info, [&](int off, auto v) { StoreLe32(out + off, static_cast<uint32_t>(v)); },
        [&](int off, auto v) { StoreLe16(out + off, static_cast<uint16_t>(v)); },
        [&](int off, const auto* p, size_t n) { std::memcpy(out + off, p, n); });
}

// Runs the same table with references to the members, which the callbacks fill in. Values are
// taken as they stand, with no range check, and byte fields get no NUL added.
void kelva::trie::api::trie_info_decode(const unsigned char in[TRIE_INFO_SIZE], trie_info* info) {
    Fields(
        *info,
        [&](int off, auto& v) {
            // The cast goes back to the member's own type, so a signed field stored as 0xFFFFFFFF
            // reads as -1.
            v = static_cast<std::remove_reference_t<decltype(v)>>(LoadLe32(in + off));
        },
        [&](int off, auto& v) {
            v = static_cast<std::remove_reference_t<decltype(v)>>(LoadLe16(in + off));
        },
        [&](int off, auto* p, size_t n) { std::memcpy(p, in + off, n); });
}

namespace kelva::trie {

void NewHeader(trie_info* i) {
    // Fields not set below stay 0, among them data_count, max_used_index and file_mode, which then
    // equals none of the Mode numbers.
    std::memset(i, 0, sizeof *i);
    i->index_type = TRIE_DOUBLE_ARRAY;
    i->max_index = ALLOC_UNIT;
    i->max_tail = ALLOC_UNIT;
    i->max_used_tail = 1;
    i->unit_count = UNIT_RESET;
    i->reset_xcheck_start_count_unit = UNIT_RESET;
    i->reset_least_skip_flag = 1;
    i->trie_model = SMALL_MODEL;
    i->xcheck_model = 1;
    i->unlabelled56 = 1;
    // Copying at most one byte less than the field leaves its last byte 0, so a longer banner is
    // cut but still terminated.
    std::strncpy(i->version, kVersionBanner, sizeof i->version - 1);
    std::strncpy(i->minor_version, kMinorVersionBanner, sizeof i->minor_version - 1);
    std::strncpy(i->rcs_version, kRcsBanner, sizeof i->rcs_version - 1);
    std::strncpy(i->my_version, "@(#)" TRIE_USER_DICTIONARY_TAG "\n", sizeof i->my_version - 1);
    i->date = static_cast<uint32_t>(std::time(nullptr));
    i->alloc_unit = ALLOC_UNIT;
    i->key_character_type = ONE_BYTE;
    i->data_position = ON_DISK;
    i->data_type = TEXT_DATA;
    // A one-byte count holds at most 255, hence the next limit. With four-byte records, a block of
    // 3 takes 1 + 3 * 4 = 13 bytes (BlockSize).
    i->data_number_field_size = 1;
    i->max_data_number = 255;
    i->binary_data_field = 1;
    i->data_length = 4;
    i->key_data_sep = '\t';
    i->data_sep = '\t';
    // CodeOf counts from here: 32 reads code table entry 1 and 255 entry 224, while values below
    // 32 have no code.
    i->begin_of_character = 32;
    i->end_of_character = 255;
    i->cput_type = 2;
    i->field440 = 4;
    i->integer_version = TRIE_INTEGER_VERSION;
    i->trie_info_size = TRIE_INFO_SIZE;
    i->tpsize = TPSIZE;
}

}  // namespace kelva::trie
