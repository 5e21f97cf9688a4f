/*
 * Sets up, empties and reports for one core, and switches the lattice memory of the calling
 * thread. pavoend returns the members to their initial state, and the destructor relies on it too.
 * CoreScope saves the previous memory and puts it back, so scopes must end in reverse order of
 * their start.
 */
#include "pavo/core.h"

#include <cstdarg>
#include <new>

namespace kelva::pavo {

Core::Core() = default;

Core::~Core() {
    pavoend(*this);
    // A scope that outlived its core must not leave the core's lattice
    // memory current on this thread.
    if (&lattice::CurrentLatticeMemory() == &lattice) lattice::SetCurrentLatticeMemory(nullptr);
}

void Core::Message(const char* format, ...) {
    if (!sink) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures the text. It uses up its argument list, so it works on a copy
    // and leaves args for the second pass.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    sink(text);
}

int internal_line_buffer_initialize(Core& core) {
    try {
        if (core.inputText.empty()) core.inputText.assign(kInputTextBytes, 0);
    } catch (const std::bad_alloc&) {
        core.Message("internal_line_buffer_initialize: 内部バッファのメモリが確保できません");
        return 1;
    }
    try {
        if (core.inputPositions.empty()) core.inputPositions.assign(kInputPositions, 0);
    } catch (const std::bad_alloc&) {
        core.Message(
            "internal_line_buffer_initialize: 実際のバッファと内部バッファとの対応を\n"
            "internal_line_buffer_initialize: とるためのバッファのメモリが確保できません");
        return 1;
    }
    return 0;
}

void pavoend(Core& core) {
    core.arena.Reset();
    core.lattice.Reset();
    // Swapping with an empty vector gives the memory back, which clear would not, and the
    // emptiness makes internal_line_buffer_initialize allocate again.
    std::vector<char>().swap(core.inputText);
    std::vector<int16_t>().swap(core.inputPositions);
    cyk_table_free(core);
    // The analysis state may still point into the arena reset above, so it is dropped as well.
    core.analysis = AnalysisState{};
    ict_free(core);
    connect_tables_free(core);
    pos_table_free(core);
    dict_close_all(core);
    symbol_table_free(core);
    core.profile = ProfileStore{};
    core.costs = CostSettings{};
    core.line.line_buffer_free();
}

CoreScope::CoreScope(Core& core) : lattice_(&lattice::CurrentLatticeMemory()) {
    lattice::SetCurrentLatticeMemory(&core.lattice);
}

CoreScope::~CoreScope() {
    lattice::SetCurrentLatticeMemory(lattice_);
}

}  // namespace kelva::pavo
