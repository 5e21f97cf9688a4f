// Any bytes as dictionary application data, as a page (its encoding
// detected, then every character measured and converted), as a tag whose
// attributes are looked up, and as an address resolved against another.
// Nothing may read or write out of bounds, and a dropped 0xFF byte may
// never reappear.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "attribute_finder.h"
#include "encoding_detection.h"
#include "page_encoding.h"
#include "page_reader.h"
#include "url_resolution.h"
#include "word_attributes.h"

using namespace kelva::htmconv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AppDataElementList list;
    ParseAppData(data, size, list);
    std::string reading;
    DecodeEntryReading(list, reading);
    for (const AppDataElement& e : list.elements) {
        WordAttributes a;
        ParseWordAttributeRecord(e.bytes, a);
    }

    SessionHeap heap;
    Reader r;
    if (!OpenMemory(r, data, size, false, heap)) return 0;
    uint8_t encoding = 0;
    DetectEncoding(r, size ? data[0] % 5 : 0, encoding);
    uint8_t guess = encoding, shift = kShiftSingle;
    OutputState out{uint8_t(size ? 1 + data[size - 1] % 3 : 1), 1};
    std::string written;
    for (size_t i = r.position; i < r.end;) {
        if (r.data[i] == 0xFF) std::abort();
        const int n = CharLength(r.data + i, r.end - i, guess, shift);
        if (n <= 0) {
            ++i;
            continue;
        }
        if (n == 2) {
            const uint16_t s = ToShiftJis(r.data[i], r.data[i + 1], guess);
            const uint8_t pair[2] = {uint8_t(s >> 8), uint8_t(s)};
            WriteChar(pair, 2, written, out);
        }
        i += size_t(n);
    }
    CloseReader(r);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t half = size / 2;
    AttributeValue value;
    for (std::string_view name : {"SRC", "HREF", "CONTENT"})
        FindAttribute(text, name, size ? data[0] % 5 : 1, kShiftSingle, value);
    std::string resolved;
    ResolveUrl(text.substr(0, half), text.substr(half), size % 3 ? "host" : "", resolved);
    BaseFolder(text);
    IsFolderAddress(text);
    return 0;
}
