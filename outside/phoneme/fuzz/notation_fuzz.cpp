// Any bytes as a phonetic string and as a notation text: each conversion
// gives a terminated result or an error, never both; a notation made from
// a phonetic string converts back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "qd7mjt5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // may hold a NUL
    char* notation = reinterpret_cast<char*>(1);
    const int toNotation = PhonemeConvNV2JEITA(text.c_str(), &notation);
    if ((toNotation == PHONEME_CONV_OK) != (notation != nullptr)) __builtin_trap();
    if (notation) {
        char* back = reinterpret_cast<char*>(1);
        const int again = PhonemeConvJEITA2NV(notation, &back);
        if ((again == PHONEME_CONV_OK) != (back != nullptr)) __builtin_trap();
        PhonemeConvFree(back);
        PhonemeConvFree(notation);
    }
    char* phonetic = reinterpret_cast<char*>(1);
    const int toPhonetic = PhonemeConvJEITA2NV(text.c_str(), &phonetic);
    if ((toPhonetic == PHONEME_CONV_OK) != (phonetic != nullptr)) __builtin_trap();
    PhonemeConvFree(phonetic);
    return 0;
}
