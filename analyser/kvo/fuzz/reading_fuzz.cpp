// Any bytes as dictionary application data and as the text of the
// reading lattice and of proofreading, on the sample kernel of the
// analyser's tests. The reading fields must stay within the data, every
// reading must be whole double-byte characters, and the lattice and the
// proofreading must refuse or finish.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qelanlz.h"
#include "sample_session.h"
#include "ylat.h"

using Kernel = kelva::kvo::fuzzing::SampleSession;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Its folder goes with the process.
    static Kernel kernel;
    for (const std::string& r : kelva::kvo::ReadingsOfAppData(data, size))
        if (r.size() % 2 || r.size() > 2 * size) __builtin_trap();
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    kvo_session s = kernel.session;
    ylat* y = nullptr;
    if (kvo_get_ylat(s, text.c_str(), &y) == 0) {
        ylist* list = nullptr;
        if (y->node_count <= 12 && kvo_yomi_allpaths(s, y, 0, &list) == 0)
            kvo_destroy_ylist(s, &list);
        kvo_destroy_ylat(s, &y);
    }
    kvo_correction_rec* records = nullptr;
    if (kvo_correct_string(s, text.data(), int(text.size()), &records) == 0)
        for (kvo_correction_rec* r = records; r; r = r->next)
            if (r->offset < 0 || r->offset + r->length > int(text.size())) __builtin_trap();
    return 0;
}
