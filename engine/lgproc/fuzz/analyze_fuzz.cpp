// Fuzzes the analysis exports with arbitrary text and settings over the
// fixture dictionary.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "qd7mlg6.h"
#include "word_list_dictionary.h"

namespace {

AnalysisContext* Context() {
    // The initialiser runs once, on the first input, and later inputs share the context. A failed
    // setup aborts, since no input could be tested without it.
    static AnalysisContext* context = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "lgproc-fuzz-XXXXXX").string();
        if (!mkdtemp(folder.data())) std::abort();
        // The exit handler is a plain function pointer and cannot capture, so the folder's name
        // has to live in a static variable.
        static std::string made;
        made = folder.c_str();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        setenv("KELVA_RUNTIME_DIR", folder.c_str(), 1);
        auto d = kelva::lgproc::wordlist::Standard();
        kelva::lgproc::wordlist::AddNumberWords(d);
        d.phrases.push_back({{"お", "オ", 0, 80}, {"早う", "ハヨー", 99, 1}});
        const std::string path = folder + "/qd7mlg6.dic";
        kelva::lgproc::wordlist::Write(path, kelva::lgproc::wordlist::Build(d));
        LNG_INITPARAM p{};
        p.systemDictionary = path.c_str();
        AnalysisContext* c = nullptr;
        if (LNG_analyzeInit(&c, &p) != 0) std::abort();
        return c;
    }();
    return context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    AnalysisContext* c = Context();
    // The bits of a select the settings: 0x5A gives numeric 1, sign 1, text command 1, division 1
    // and unit mode 1.
    const uint8_t a = data[0], b = data[1];
    LNG_setNumeric(c, uint16_t(1 + a % 3));
    LNG_setSign(c, uint16_t(1 + (a >> 2) % 2));
    LNG_setTextCommand(c, uint16_t((a >> 3) & 1));
    LNG_setSeparate(c, b);
    const unsigned division = (a >> 4) & 3;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    LNG_ANALYZEPARAM p{};
    p.text = text.c_str();
    p.unitMode = uint16_t((a >> 6) & 3);
    short length = 0;
    LNG_findAnalyzeUnit(c, &p, &length);
    // Stops at the end of the text, on an error, when a call makes no progress, or after 64
    // rounds. Both results are freed before that check, so the last round leaks nothing.
    for (int round = 0; round < 64 && p.text && *p.text; ++round) {
        const char* before = p.text;
        LNG_DIVIDEDTEXT* divided = nullptr;
        const int r = LNG_analyzeEx(c, &p, division, &divided);
        std::free(p.result);
        LNG_DividedTextFree(divided);
        if (r != 0 || p.text == before) break;
    }
    // The context is shared, so it is reset before the next input.
    LNG_analyzeReset(c);
    return 0;
}
