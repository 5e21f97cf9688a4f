// Any bytes as a PDF document to read aloud: the collection ends with one
// of its outcomes, never a crash, and a readable document gives sentences
// without the marks that end them inside.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/pdf_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelva::shell;
    CAccessiblePdf pdf;
    CollectPdfText(std::string_view(reinterpret_cast<const char*>(data), size), pdf);
    switch (pdf.GetState()) {
        case DOC_STATE_READABLE:
            if (pdf.Sentences().empty()) __builtin_trap();
            break;
        case DOC_STATE_EMPTY:
        case DOC_STATE_PROTECTED:
        case DOC_STATE_FAILED:
            if (!pdf.Sentences().empty()) __builtin_trap();
            break;
        default:
            __builtin_trap();
    }
    for (const std::string& s : pdf.Sentences())
        if (s.empty() || s.find_first_of(" \r\n") != std::string::npos) __builtin_trap();
    return 0;
}
