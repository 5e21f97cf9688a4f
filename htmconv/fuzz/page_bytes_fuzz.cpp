// Any bytes as dictionary application data, as a page (its encoding
// detected, then every character measured and converted), as a tag whose
// attributes are looked up, as an address resolved against another, as a
// page cut into runs and blocks and rendered in every form, and as a word
// stream of its own, and (with the engine's fake analyser) through the
// whole memory conversion. Nothing may read or write out of bounds, a dropped
// 0xFF byte may never reappear, and no run may ask the engine for more
// than it reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <stdlib.h>
#include <unistd.h>

#include "attribute_finder.h"
#include "conversion_driver.h"
#include "conversion_session.h"
#include "encoding_detection.h"
#include "html_pass.h"
#include "page_encoding.h"
#include "page_reader.h"
#include "url_resolution.h"
#include "word_attributes.h"

using namespace kelva::htmconv;

namespace {

// The first pass without the engine (runs are copied as they are; ALT
// values with kanji fail, as the engine is not started), then the
// rendering pass over its stream and over the raw bytes as a stream.
void ConvertPage(const uint8_t* data, size_t size) {
    SessionHeap heap;
    HtmConvContext c{};
    char work[] = "/work";
    c.heap = &heap;
    c.workFolder = work;
    DocTable table;
    table.count = 1;
    DocEntry& doc = table.docs[0];
    doc.url = "/site/page.htm";
    doc.encoding = uint8_t(1 + (size ? data[0] : 0) % 3);
    doc.headSeen = size > 1 && data[1] & 1;
    std::string clean;
    for (size_t i = 0; i < size; ++i)
        if (data[i] != 0xFF) clean += char(data[i]);
    FirstPass pass(c, doc, reinterpret_cast<const uint8_t*>(clean.data()), clean.size());
    for (int got = 0; got != 3;) {
        got = pass.CollectRun();
        size_t bytes = 0;
        std::string run;
        for (const Cell& cell : pass.Cells()) {
            if (cell.flags & kCellConvertible) bytes += cell.length;
            run.append(reinterpret_cast<const char*>(cell.bytes), cell.length);
        }
        if (bytes > kMaxEngineBytes || pass.Cells().size() > kMaxCells) std::abort();
        if (pass.WriteBlock(run) < 0) break;
    }
    RenderOptions o;
    for (uint8_t form = 1; form <= 5; ++form) {
        o.form = form;
        o.level = uint8_t(size % 9);
        o.romeOn = form == 4 && size % 2;
        std::string out;
        RenderStream(c, o, table, 0, 0, c.firstPass.used, out);
    }
    c.firstPass.used = 0;
    if (AppendBuffer(c, c.firstPass, data, size)) {
        std::string out;
        RenderStream(c, o, table, 0, 0, size, out);
    }
}

#ifdef KELVA_FAKE_ANALYSER
// One session for the run, its engine on the fake analyser.
HtmConvHandle* Session() {
    static HtmConvHandle block{};
    static bool started = [] {
        static char folder[] = "/tmp/kelva-htmfuzz-XXXXXX";
        if (!mkdtemp(folder)) return false;
        const std::string f = folder;
        if (symlink(KELVA_FAKE_ANALYSER, (f + "/libQelAnlz.so").c_str()) != 0) return false;
        for (const char* name : {"/QELFlt.idx", "/QELFlt.dic"})
            if (FILE* file = std::fopen((f + name).c_str(), "wb")) std::fclose(file);
        OverrideLibraryFolder(f);
        // The folder goes when the run ends (the session with the process).
        std::atexit([] {
            const std::string f = folder;
            for (const char* name : {"/libQelAnlz.so", "/QELFlt.idx", "/QELFlt.dic"})
                unlink((f + name).c_str());
            rmdir(folder);
        });
        return StartSession(&block, folder, folder, nullptr) == 1;
    }();
    return started ? &block : nullptr;
}

// The whole conversion of the bytes as a page in memory.
void ConvertInMemory(const uint8_t* data, size_t size) {
    HtmConvHandle* block = Session();
    if (!block) return;
    HtmConvContext* c = SessionOf(block);
    if (!c || !BindOutputBuffer(*c)) return;
    HtmConvOptions o{};
    o.grade = uint8_t(size % 9);
    o.form = uint8_t(1 + size % 5);
    o.encoding = uint8_t(size ? data[size - 1] % 5 : 0);
    o.force = 1;
    o.inputKind = HTMCONV_INPUT_MEMORY;
    c->memoryText = reinterpret_cast<const char*>(data);
    c->memoryLength = size;
    // Some pages in escape mode (their 0xFF bytes are fixed-reading
    // marks), some with roman letters.
    c->escapeMode = size % 3 == 0;
    if (c->escapeMode) o.encoding = 3;
    const uint8_t v = uint8_t(size / 3);
    const HtmRomeOptions rome{uint8_t(v % 4), uint8_t(v % 5), uint8_t(v % 3), uint8_t(v % 4),
                              uint8_t(v % 2)};
    ConvWorker(*c, o, nullptr, size % 4 == 1 ? &rome : nullptr, nullptr);
    for (size_t i = 0; i < c->output.used; ++i)
        if (c->output.data[i] == 0xFF) std::abort();
    c->memoryText = nullptr;
    c->escapeMode = 0;
}
#else
void ConvertInMemory(const uint8_t*, size_t) {}
#endif

}  // namespace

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
    ConvertPage(data, size);
    ConvertInMemory(data, size);
    return 0;
}
