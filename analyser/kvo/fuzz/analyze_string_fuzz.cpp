// Any bytes as the text of kvo_analyze_string, with a maximum taken from
// the first byte: odd lengths, single-byte and half-width characters,
// codes beyond the character tables. The analysis must refuse or analyse,
// and every morph it hands out must read back within its text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qelanlz.h"
#include "sample_session.h"

using Kernel = kelva::kvo::fuzzing::SampleSession;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Its folder goes with the process.
    static Kernel kernel;
    if (size == 0) return 0;
    const int maximum = data[0] == 0xFF ? 1 << 20 : data[0] * 3 - 1;
    std::vector<char> text(data + 1, data + size);
    const size_t length = text.size();
    text.push_back('\0');
    kvo_session s = kernel.session;
    kvo_morph list = nullptr;
    if (kvo_analyze_string(s, text.data(), maximum, &list)) return 0;
    int expected = 0;
    kvo_morph m = nullptr;
    for (kvo_get_first_morph(s, list, &m); m; kvo_get_next_morph_list(s, m, &m)) {
        char lex[512];
        unsigned char app[300];
        int lexLength = 0, at = 0, pos = 0, flag = 0;
        unsigned char lc, rc, sc;
        kvo_morph_lex(s, m, lex, &lexLength);
        kvo_morph_in_input(s, m, &at);
        // The morphs cover the text in order, each within it.
        if (at != expected || at + lexLength > int(length) ||
            std::memcmp(lex, data + 1 + at, size_t(lexLength)) != 0)
            __builtin_trap();
        expected = at + lexLength;
        kvo_morph_adjacent_code(s, m, &lc, &rc, &sc);
        kvo_morph_unregistered_morph(s, m, &flag);
        kvo_morph_pos_code(s, m, &pos);
        kvo_morph_application_data(s, m, app);
    }
    return 0;
}
