// The input lattice driven by any bytes as a list of operations: arcs
// between any positions, codes from text of any length, values, code
// write-outs into small buffers and work areas. Refusals must leave the
// lattice sound; nothing may read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lattice/arena.h"
#include "lattice/vell.h"

using namespace kelva::lattice;

namespace {

// Reading past the end yields 0 rather than failing. The end is tested only between operations, so
// one cut short by the input still runs with zeros for its missing operands.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool Empty() const { return pos >= size; }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LatticeMemory memory;
    // Every lattice function allocates from the thread's current memory, so this must come before
    // vell_create. Each return below sets it back to null, or the thread would keep a pointer to a
    // destroyed local.
    SetCurrentLatticeMemory(&memory);
    vell* lattice = nullptr;
    if (vell_create(&lattice) != VELL_OK) {
        SetCurrentLatticeMemory(nullptr);
        return 0;
    }
    Input in{data, size};
    // Holds only arcs that were really added. The pointers stay valid throughout the loop because
    // the lattice memory is not released until after it.
    std::vector<vell_arc*> arcs;
    while (!in.Empty()) {
        switch (in.Byte() % 6) {
            case 0: {
                int from = in.Byte(), to = in.Byte();
                // An odd byte negates the end, so 5, 7, 1 asks for an arc from 5 to -7, which must
                // be refused. Backward arcs come from plain bytes such as 9, 4, 0.
                if (in.Byte() & 1) to = -to;
                vell_arc* arc = nullptr;
                if (vell_add_arc(lattice, from, to, &arc) == VELL_OK) arcs.push_back(arc);
                break;
            }
            case 1: {
                if (arcs.empty()) break;
                vell_arc* arc = arcs[in.Byte() % arcs.size()];
                int length = in.Byte() % 16;
                char text[16] = {};
                for (int i = 0; i < length; ++i) text[i] = static_cast<char>(in.Byte());
                vell_arc_set_codes_from_text(arc, text, length);
                break;
            }
            case 2: {
                if (arcs.empty()) break;
                vell_arc* arc = arcs[in.Byte() % arcs.size()];
                // Ranges from -1 to 6, so negative and zero counts are tried but a count never
                // exceeds the eight codes filled in below.
                int count = in.Byte() % 8 - 1;
                uint16_t codes[8] = {};
                for (int i = 0; i < 8; ++i)
                    codes[i] = static_cast<uint16_t>(in.Byte() << 8 | in.Byte());
                vell_arc_set_codes(arc, codes, count);
                vell_arc_set_value(arc, static_cast<int8_t>(in.Byte()));
                break;
            }
            case 3: {
                if (arcs.empty()) break;
                vell_arc* arc = arcs[in.Byte() % arcs.size()];
                char out[24];
                // At most 23, one below the buffer's size. The terminator must lie within room,
                // not merely within out; for a room of 0 any success traps.
                size_t room = in.Byte() % sizeof out;
                if (vell_arc_write_codes(arc, out, room) == VELL_OK &&
                    std::memchr(out, 0, room) == nullptr)
                    __builtin_trap();  // an unterminated write-out
                break;
            }
            case 4: {
                char text[16] = {};
                // At most 14 of the 16 zeroed bytes are filled, so the string is terminated; a
                // zero among them ends it early.
                int length = in.Byte() % 15;
                for (int i = 0; i < length; ++i) text[i] = static_cast<char>(in.Byte());
                if (!arcs.empty())
                    vell_arc_set_codes_from_string(arcs[in.Byte() % arcs.size()], text);
                break;
            }
            case 5: {
                int16_t length = 0;
                vell_get_length(lattice, &length);
                vell_alloc_work(lattice, in.Byte() % 64, in.Byte() % 64);
                break;
            }
        }
    }
    // The release acts on the current memory, so it has to precede the switch back to null.
    vell_destroy(lattice);
    vell_mem_release();
    SetCurrentLatticeMemory(nullptr);
    return 0;
}
