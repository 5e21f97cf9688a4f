// The library's exports: each turns the call into a call on the converter
// and every failure into its status code.
#include "qd7mjt5.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "notation_converter.h"

#define PHONEME_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Shared frame of both conversions. An exception must not leave a C function, so all of them end
// here as a status.
template <typename F>
int Convert(const char* in, char** out, F&& convert) {
    // Cleared before any check, so a caller sees null after every failure.
    if (out) *out = nullptr;
    if (!in || !out) return PHONEME_CONV_ERR_ARGUMENT;
    try {
        std::optional<std::string> text = convert(in);
        if (!text) return PHONEME_CONV_ERR_TEXT;
        // Memory from malloc matches the free in PhonemeConvFree. An empty result still takes one
        // byte for its terminator, so success always comes with a non-null pointer.
        char* copy = static_cast<char*>(std::malloc(text->size() + 1));
        if (!copy) return PHONEME_CONV_ERR_MEMORY;
        std::memcpy(copy, text->c_str(), text->size() + 1);
        *out = copy;
        return PHONEME_CONV_OK;
    } catch (const std::bad_alloc&) {
        return PHONEME_CONV_ERR_MEMORY;
    } catch (...) {
        return PHONEME_CONV_ERR_MEMORY;
    }
}

}  // namespace

PHONEME_EXPORT int PhonemeConvNV2JEITA(const char* phonetic, char** notation) {
    return Convert(phonetic, notation, [](const char* in) {
        // ToNotation has no way to refuse a text; the optional only fits it to Convert.
        return std::optional<std::string>(kelva::phoneme::ToNotation(in));
    });
}

PHONEME_EXPORT int PhonemeConvJEITA2NV(const char* notation, char** phonetic) {
    return Convert(notation, phonetic,
                   [](const char* in) { return kelva::phoneme::FromNotation(in); });
}

PHONEME_EXPORT int PhonemeConvFree(char* text) {
    // Null is allowed, as free ignores it.
    std::free(text);
    return PHONEME_CONV_OK;
}
