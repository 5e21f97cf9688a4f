// One conversion call: the options decoded, the documents (the page and
// its frames) read, each converted in two passes into a numbered result
// file or the output buffer, deepest frame first, and the result block.
#include "conversion_driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

#include "ascii_text.h"
#include "attribute_finder.h"
#include "content_check.h"
#include "encoding_detection.h"
#include "html_pass.h"
#include "list_functions.h"
#include "page_download.h"
#include "page_reader.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "qelconv.h"
#include "url_resolution.h"

namespace kelva::htmconv {

namespace {

// The source of the last successful file conversion; the session lock
// guards it.
std::string gLastSource;

// Absolute here means a drive letter as in "C:", a double backslash, or the http: or file: scheme.
// A scheme such as "mailto:" does not count, and LinkedAddress turns it away.
bool IsAbsoluteValue(std::string_view v) {
    return (v.size() >= 2 && v[1] == ':') || v.substr(0, 2) == "\\\\" || StartsNoCase(v, "http:") ||
           StartsNoCase(v, "file:");
}

bool IsHttp(std::string_view url) {
    return StartsNoCase(url, "http:");
}

int OpenError(int e) {
    if (e == ENOENT || e == ENOTDIR) return HTMCONV_E_NOT_FOUND;
    if (e == EMFILE || e == ENFILE || e == ENOMEM) return HTMCONV_E_MEMORY;
    return HTMCONV_E_OPEN;
}

// The local path of a file source ("file://" taken off).
std::string LocalPath(std::string_view url) {
    if (StartsNoCase(url, "file:///")) return std::string(url.substr(7));
    if (StartsNoCase(url, "file://")) return std::string(url.substr(7));
    if (StartsNoCase(url, "file:")) return std::string(url.substr(5));
    return std::string(url);
}

bool IsHtmlName(std::string_view name) {
    const std::string upper = platform::ToUpperAscii(name);
    return EndsWith(upper, ".HTM") || EndsWith(upper, ".HTML");
}

// Only the start is compared, so callers that must keep longer element names out write a blank
// behind the name or look at the next character.
bool TagIs(std::string_view tag, std::string_view name) {
    return StartsNoCase(tag, name);
}

// The META rules: keywords, description and rating label (the charset is
// the encoding detection's).
void ReadMeta(DocEntry& doc, std::string_view tag) {
    AttributeValue equiv, name, content;
    const bool hasContent = FindAttribute(tag, "CONTENT", doc.encoding, kShiftSingle, content) == kAttributeFound;
    if (FindAttribute(tag, "HTTP-EQUIV", doc.encoding, kShiftSingle, equiv) == kAttributeFound) {
        if (hasContent && StartsNoCase(equiv.text, "PICS-LABEL")) doc.ratingLabel = content.text;
        return;
    }
    if (!hasContent || FindAttribute(tag, "NAME", doc.encoding, kShiftSingle, name) != kAttributeFound)
        return;
    // Prefixes are enough, so "keyword" and "keywords" both count, and a later META replaces the
    // text of an earlier one.
    if (StartsNoCase(name.text, "KEYWORD")) doc.keywords = content.text;
    else if (StartsNoCase(name.text, "DESCRIPTION")) doc.description = content.text;
}

// A page's counter image: an address that names a program or a counter.
void CounterImage(const DocEntry& doc, std::string_view tag) {
    AttributeValue src;
    if (FindAttribute(tag, "SRC", doc.encoding, kShiftSingle, src) != kAttributeFound) return;
    const std::string upper = platform::ToUpperAscii(src.text);
    // The words may stand anywhere in the address: "ACCOUNT.GIF" holds COUNT and is asked for too.
    if (upper.find(".CGI") == std::string::npos && upper.find(".EXE") == std::string::npos &&
        upper.find("COUNT") == std::string::npos)
        return;
    const std::string address = LinkedAddress(doc, src.text);
    if (!address.empty()) RequestCounterImage(address, doc.url);
}

// What the driver needs of a document before its passes: whether it has
// HEAD, HTML and BASE elements and looks like HTML at all, its META
// texts, its frames; counter images are asked for on the way.
void Prescan(DocTable& table, size_t index, const uint8_t* data, size_t size, bool fileInput) {
    // Walks from a '<' to the next '>' and handles the stretch as one tag. It needs doc.encoding
    // set, as attributes are read by characters. With file input, frames are appended to the
    // table, which lengthens the loop in InputStage that called this, so frames of frames are
    // reached in the same way.
    DocEntry& doc = table.docs[index];
    bool script = false;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '<') continue;
        size_t j = i + 1;
        while (j < size && data[j] != '>') ++j;
        // The copy has no zero bytes and a blank for every other control byte, so a line break
        // after the element name still matches "<META ". The closing '>' is copied too, since
        // FindAttribute takes it as the end of the tag.
        std::string tag;
        tag.reserve(std::min(size, j + 1) - i);
        for (size_t k = i; k < std::min(size, j + 1); ++k) {
            const uint8_t ch = data[k];
            if (ch == 0) continue;
            tag += ch < 0x20 ? ' ' : char(ch);
        }
        i = j;
        uint32_t flags = 0;
        if (!doc.htmlEvidence && LookUpElement(std::string_view(tag).substr(1), flags))
            doc.htmlEvidence = true;
        // Looked for before the script test below, because this is the tag that ends a script.
        // Others inside a script are skipped, so markup that a script would write adds no frames
        // or META texts.
        if (TagIs(tag, "</SCRIPT")) {
            script = false;
            continue;
        }
        if (script) continue;
        if (TagIs(tag, "<SCRIPT")) {
            script = true;
        } else if (TagIs(tag, "<META ")) {
            doc.htmlEvidence = true;
            ReadMeta(doc, tag);
        } else if (TagIs(tag, "<HEAD") && (tag.size() == 5 || tag[5] == '>' || tag[5] == ' ')) {
            // The next character was checked, so a name such as "HEADER" is not taken for HEAD.
            doc.headSeen = doc.htmlEvidence = true;
        } else if (TagIs(tag, "<HTML")) {
            doc.htmlSeen = doc.htmlEvidence = true;
        } else if (TagIs(tag, "<BASE ")) {
            AttributeValue href;
            if (FindAttribute(tag, "HREF", kEncodingShiftJis, kShiftSingle, href) == kAttributeFound)
                doc.ownBase = true;
        } else if (fileInput && TagIs(tag, "<IMG ")) {
            CounterImage(doc, tag);
        } else if (fileInput && (TagIs(tag, "<FRAME ") || TagIs(tag, "<IFRAME "))) {
            AttributeValue src;
            if (FindAttribute(tag, "SRC", doc.encoding, kShiftSingle, src) != kAttributeFound ||
                StartsNoCase(src.text, "about:blank"))
                continue;
            std::string address = FrameAddress(doc, src.text);
            // The limit also ends pages that frame themselves or each other, as addresses already
            // in the table are not looked for.
            if (address.empty() || table.count >= kMaxDocuments) continue;  // not followed
            DocEntry& frame = table.docs[table.count];
            frame = DocEntry{};
            // Has to come before the address is stored, since it cuts the fragment off in place.
            frame.partId = SplitFragment(address);
            frame.url = address;
            frame.host = doc.host;
            frame.state = 1;
            frame.depth = doc.depth + 1;
            frame.parent = int(index);
            ++table.count;
        }
    }
}

// Names that pass as pages without any HTML in them.
bool IsPageName(std::string_view url) {
    const std::string upper = platform::ToUpperAscii(url);
    return EndsWith(upper, ".HTML") || EndsWith(upper, ".SHTML") || EndsWith(upper, ".HTM") ||
           EndsWith(upper, ".TXT");
}

// write may take only part of the text, so the rest is offered again until all of it is gone; a
// call interrupted by a signal is repeated. A full disk is reported as HTMCONV_E_MEMORY.
bool WriteAll(int fd, const std::string& text, int& error) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = errno == ENOMEM || errno == ENOSPC ? HTMCONV_E_MEMORY : HTMCONV_E_IO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// The state of one call, handed through the stages. The context, the table and the options are
// only referred to; the table and the stored streams outlive the call, which makes the reuse modes
// possible.
struct Call {
    HtmConvContext& c;
    DocTable& table;
    RenderOptions render;
    const HtmConvOptions& options;
    std::string source;
    int mode = 0;  // 0 anew, 1 render again, 2 read again
    CheckSettings checkSettings;
};

// Reads a document's bytes: the memory text or the local file.
bool ReadDocument(Call& call, const DocEntry& doc, std::string& bytes) {
    if (call.render.memoryInput) {
        bytes.assign(call.c.memoryText, call.c.memoryLength);
        return true;
    }
    std::error_code ec;
    // A downloaded page is read from its copy in the temp folder. On a new conversion a document
    // is read in InputStage and again in ConvertDocument, so the copy must stay after the first
    // reading.
    auto text = platform::ReadWholeFile(
        doc.downloadFile.empty() ? LocalPath(doc.url) : std::string(call.c.tempFolder) + "/" + doc.downloadFile,
        ec);
    if (!text) {
        call.c.lastError = OpenError(ec.value());
        return false;
    }
    bytes = std::move(*text);
    return true;
}

// Downloads every document of the table that comes from a server, and
// reads and prescans each, frames as they are found.
void RenameChecked(void* user, const std::string& url) {
    auto* check = static_cast<ContentCheck*>(user);
    // The record of the page being fetched is the last one, as InputStage adds it just before the
    // download.
    check->RenameDocument(check->Documents().back(), url);
}

bool InputStage(Call& call) {
    HtmConvContext& c = call.c;
    ContentCheck& check = *c.check;
    const unsigned now = unsigned(std::time(nullptr));
    if (call.render.memoryInput && check.Active()) check.AddDocument("DATA_CONTENTS");
    // The count is read anew on each turn, because Prescan adds the frames it finds: a page with
    // two frames makes the loop run for 0, 1 and 2.
    for (size_t i = 0; i < call.table.count; ++i) {
        DocEntry& doc = call.table.docs[i];
        if (!call.render.memoryInput && check.Active() &&
            check.CheckPage(check.AddDocument(doc.url), c.lists) == 0) {
            c.lastError = HTMCONV_E_REJECTED;
            return false;
        }
        if (!call.render.memoryInput) {
            if (IsHttp(doc.url)) {
                unsigned seed = now + 10u * unsigned(i);
                const std::string_view post =
                    i == 0 && call.options.postData
                        ? std::string_view(call.options.postData, call.options.postDataLength)
                        : std::string_view();
                if (const int error = FetchPage(c, doc, gLastSource, post, seed,
                                                check.Active() ? RenameChecked : nullptr, &check)) {
                    c.lastError = error;
                    return false;
                }
            } else if ((doc.url.find("://") != std::string::npos && !StartsNoCase(doc.url, "file:")) ||
                       !IsHtmlName(LocalPath(doc.url))) {
                // A local source needs an .HTM or .HTML name, and a scheme other than http or file
                // is refused.
                c.lastError = HTMCONV_E_SOURCE;
                return false;
            }
        }
        std::string bytes;
        if (!ReadDocument(call, doc, bytes)) return false;
        Reader r;
        if (!OpenMemory(r, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, *c.heap)) {
            c.lastError = HTMCONV_E_MEMORY;
            return false;
        }
        const uint8_t start = c.engineEncoding == 1 ? kEncodingShiftJis
                              : c.engineEncoding == 3 ? kEncodingEuc
                                                      : kEncodingUnknown;
        uint8_t encoding = kEncodingUnknown;
        const int error = DetectEncoding(r, start, encoding);
        CloseReader(r);
        if (error) {
            c.lastError = error;
            return false;
        }
        // A text without a detected encoding is read as Shift JIS. The value must be set before
        // Prescan, which reads attributes with it.
        doc.encoding = encoding == kEncodingUnknown ? kEncodingShiftJis : encoding;
        Prescan(call.table, i, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                !call.render.memoryInput);
        // One known tag is enough, and without one the address must end like a page's: a .TXT file
        // passes, a .GIF does not.
        if (!call.render.memoryInput && !doc.htmlEvidence && !IsPageName(doc.url)) {
            c.lastError = HTMCONV_E_NOT_HTML;
            return false;
        }
        if (!call.render.memoryInput && check.Active() && !doc.ratingLabel.empty())
            check.FrameRating(check.Documents().back(), doc.ratingLabel);
        doc.baseWritten = doc.ownBase || call.render.memoryInput;
        doc.state = 2;
        if (call.table.deepest < doc.depth) call.table.deepest = doc.depth;
    }
    return true;
}

// The first pass (unless rendering again) and the rendering pass of one
// document.
bool ConvertDocument(Call& call, size_t index, unsigned& seed, std::vector<int>& files) {
    // The result goes to a new file of its own, or for memory input to the output buffer.
    // Descriptors are only collected here; ConvEngine closes them all, after failures too.
    HtmConvContext& c = call.c;
    DocEntry& doc = call.table.docs[index];
    c.lastError = 0;
    int fd = -1;
    if (!call.render.memoryInput) {
        const int error = CreateNumberedFile(c.workFolder, "qlr", c.textMode ? "txt" : "htm", seed,
                                             doc.resultFile, fd);
        if (error) {
            c.lastError = error;
            return false;
        }
        files.push_back(fd);
    }
    std::string textMode;
    if (call.mode == 1) {
        // The stored stream is used as it is. Documents come in the order in which they were first
        // converted, so the last one sets the length back to the full store.
        c.firstPass.used = doc.passEnd;
    } else {
        std::string bytes;
        if (!ReadDocument(call, doc, bytes)) return false;
        // The page's own 0xFF bytes would open marks of the word stream;
        // only a page with fixed readings keeps them for the word writer,
        // which takes them out.
        std::string clean;
        clean.reserve(bytes.size());
        for (char ch : bytes)
            if (uint8_t(ch) != 0xFF || c.escapeMode) clean += ch;
        doc.passStart = c.firstPass.used;
        FirstPass pass(c, doc, reinterpret_cast<const uint8_t*>(clean.data()), clean.size());
        if (c.textMode) pass.textOut = &textMode;
        if (pass.Run() < 0) return false;
        doc.passEnd = c.firstPass.used;
    }
    std::string out;
    if (c.textMode) {
        out = std::move(textMode);
    } else if (RenderStream(c, call.render, call.table, index, doc.passStart, doc.passEnd, out) < 0) {
        return false;
    }
    if (call.render.memoryInput) return AppendOutput(c, out.data(), out.size());
    int error = 0;
    if (!WriteAll(fd, out, error)) {
        c.lastError = error;
        return false;
    }
    return true;
}

// The reuse test: 0 convert anew, 1 render the stored streams again, 2
// read the documents again.
int ReuseTest(Call& call, const HtmCheckSettings* check) {
    HtmConvContext& c = call.c;
    if (call.options.force == 1 || call.render.memoryInput) return 0;
    // The source is compared with the address of the first document, from which a fragment has
    // been cut, so a source with a fragment is converted anew.
    if (call.table.count == 0 || call.source != call.table.storedUrl || c.firstPass.used == 0 ||
        (check != nullptr) != bool(c.lastHadCheck))
        return 0;
    // An encoding now named is applied to the stored documents by reading them again; going back
    // to none needs a new start, as only InputStage detects encodings.
    if (c.engineEncoding != c.previousEngineEncoding) return c.engineEncoding ? 2 : 0;
    // The roman state of the previous conversion, recorded by each call.
    if (uint8_t(c.romeOn ? 2 : 1) != c.romeState || c.romeOn) return 2;
    return 1;
}

// The download files of the previous conversion go.
void DeleteDownloads(const HtmConvContext& c, DocTable& table) {
    for (size_t i = 0; i < table.count; ++i) {
        DocEntry& d = table.docs[i];
        if (!d.downloadFile.empty()) platform::DeleteFile(std::string(c.tempFolder) + "/" + d.downloadFile);
        d.downloadFile.clear();
    }
}

void SetUpTable(Call& call) {
    HtmConvContext& c = call.c;
    // Comes first, while the count and the file names of the last conversion are still there.
    DeleteDownloads(c, call.table);
    c.firstPass.used = 0;
    call.table.count = 1;
    call.table.deepest = 0;
    DocEntry& doc = call.table.docs[0];
    doc = DocEntry{};
    std::string url = call.source;
    // A source that carries another address after a question mark is replaced by that address:
    // "x?http:y" becomes "http:y".
    const size_t q = url.find("?http");
    if (q != std::string::npos) url = url.substr(q + 1);
    doc.partId = SplitFragment(url);
    doc.url = url;
    doc.state = 1;
}

// The engine runs with the content check's dictionary while the check is
// on, and without it again at the first conversion without the check.
bool SwitchDictionaries(HtmConvContext& c) {
    const bool running = c.listFlags & kListCheckDictionary;
    const bool wanted = c.check->Active();
    if (wanted) {
        std::string path = c.checkDictionary;
        // A relative path is taken from the library folder. The file is looked for before the
        // engine is stopped, so a missing dictionary leaves the running one in place.
        if (!path.empty() && path[0] != '/') path = LibraryFolder() + "/" + path;
        if (!*c.checkDictionary || !platform::PathExists(path)) {
            c.lastError = HTMCONV_E_OTHER;
            return false;
        }
    }
    if (wanted == running) return true;
    HConvStopDic();
    if (HConvReStartDic(wanted ? c.systemList : c.listA, c.userList, 1) != 1) {
        c.lastError = HTMCONV_E_OPEN;
        return false;
    }
    c.listFlags = wanted ? c.listFlags | kListCheckDictionary : c.listFlags & ~kListCheckDictionary;
    return true;
}

// The content check's outcome once every document is converted: a check
// bit sets error 71, and the caller's result handling says whether the
// call still succeeds, fails, or fails without its result files.
bool CheckOutcome(Call& call) {
    HtmConvContext& c = call.c;
    ContentCheck& check = *c.check;
    if (!check.Active()) return true;
    // The statistics must become statuses first, because Decide builds the bits from them.
    check.EvaluateContent(c.lists);
    check.Decide();
    // The bits rule here, not the value Decide returns, so a set bit counts whatever the decision
    // mode made of it.
    if (!check.ResultBits()) return true;
    c.lastError = HTMCONV_E_REJECTED;
    const uint8_t handling = check.Settings().resultHandling;
    if (handling == 1) return true;
    if (handling == 2) {
        for (size_t i = 0; i < call.table.count; ++i) {
            DocEntry& d = call.table.docs[i];
            if (!d.resultFile.empty()) platform::DeleteFile(std::string(c.workFolder) + "/" + d.resultFile);
            d.resultFile.clear();
        }
    }
    return false;
}

// Fills the result block in the thread's output buffer.
bool FillResult(Call& call, HtmConvResult* result) {
    HtmConvContext& c = call.c;
    const size_t n = call.table.count;
    size_t strings = 0;
    for (size_t i = 0; i < n; ++i) {
        const DocEntry& d = call.table.docs[i];
        strings += d.url.size() + d.resultFile.size() + d.partId.size() + 3;
    }
    // One block holds everything: n pointers, then n records, then the strings. With two documents
    // these are two pointers, two records and six strings.
    const size_t head = n * sizeof(HtmDocResult*);
    const size_t total = head + n * sizeof(HtmDocResult) + strings + alignof(HtmDocResult);
    c.output.used = 0;
    if (!ReserveOutput(c, total)) return false;
    std::memset(c.output.data, 0, total);
    auto** pointers = reinterpret_cast<HtmDocResult**>(c.output.data);
    auto* records = reinterpret_cast<HtmDocResult*>(c.output.data + head);
    char* text = reinterpret_cast<char*>(records + n);
    auto put = [&](const std::string& s) {
        std::memcpy(text, s.c_str(), s.size() + 1);
        const char* at = text;
        text += s.size() + 1;
        return at;
    };
    for (size_t i = 0; i < n; ++i) {
        const DocEntry& d = call.table.docs[i];
        HtmDocResult& r = records[i];
        pointers[i] = &r;
        r.source = put(d.url);
        r.resultFile = put(d.resultFile);
        r.partId = put(d.partId);
        r.level = uint8_t(d.depth);
        r.grade = call.render.level;
        r.form = call.render.form;
        r.encoding = d.encoding == kEncodingShiftJis ? HTMCONV_DOC_SJIS
                     : d.encoding == kEncodingJis    ? HTMCONV_DOC_JIS
                     : d.encoding == kEncodingEuc || d.encoding == kEncodingSjisOrEuc
                         ? HTMCONV_DOC_EUC
                         : HTMCONV_DOC_UNKNOWN;
    }
    c.output.used = total;
    std::memset(result, 0, sizeof *result);
    for (unsigned char& s : result->summary) s = 1;
    if (c.check->Active()) {
        uint8_t bytes[5];
        c.check->Summary(bytes);
        result->check = bytes[0];
        std::memcpy(result->summary, bytes + 1, 4);
        for (size_t i = 0; i < n; ++i) {
            const DocCheck* d = c.check->FindDocument(call.table.docs[i].url, false);
            if (!d) continue;
            ContentCheck::DocumentBytes(*d, records[i].check);
            // The handle stays with the content check, which frees it at its next set-up, so it
            // must not be used from the result after that.
            records[i].checkDetail = d->ratingDetails;
        }
    }
    result->documentCount = unsigned(n);
    result->documents = pointers;
    return true;
}

// Runs the stages of one call: reuse test, input unless documents are reused, conversion, check
// outcome, result block. With result handling 1 a flagged call returns 1 although lastError holds
// the rejection.
int ConvEngine(Call& call, const HtmCheckSettings* check, HtmConvResult* result) {
    HtmConvContext& c = call.c;
    c.lastError = 0;
    if (!call.render.memoryInput && call.source.empty()) {
        c.lastError = HTMCONV_E_NOT_HTML;
        return 0;
    }
    call.mode = ReuseTest(call, check);
    if (call.mode != 0) {
        for (size_t i = 0; i < call.table.count; ++i) {
            DocEntry& d = call.table.docs[i];
            // Dropping the old names leaves the last call's result files alone if this call fails
            // and deletes its own.
            d.resultFile.clear();
            d.state = 2;
            d.baseWritten = d.ownBase;
        }
        if (call.mode == 2) {
            // The same documents, read again in the encoding now asked for.
            c.firstPass.used = 0;
            // ReuseTest gives 2 for a changed encoding only if one is named, so the value here is
            // 1 or 3, not 0.
            if (c.engineEncoding != c.previousEngineEncoding)
                for (size_t i = 0; i < call.table.count; ++i)
                    call.table.docs[i].encoding =
                        c.engineEncoding == 1 ? kEncodingShiftJis : kEncodingEuc;
        }
    } else {
        SetUpTable(call);
        // Set up only on a new start: reused documents keep the records and statuses of the call
        // that read them.
        c.check->SetUp(check ? &call.checkSettings : nullptr);
        if (!InputStage(call) || !SwitchDictionaries(c)) {
            DeleteDownloads(c, call.table);
            return 0;
        }
    }
    call.table.storedUrl = call.table.docs[0].url;
    c.lastHadCheck = check != nullptr;

    // Frames first, so that their result names are known when their
    // parents' FRAME elements are written.
    std::vector<int> files;
    bool ok = true;
    // With deepest at 2 the rounds take depth 2, 1 and 0, and their seeds lie 10 apart, so that no
    // two rounds begin with the same one.
    for (int depth = call.table.deepest; ok && depth >= 0; --depth) {
        unsigned seed = unsigned(std::time(nullptr)) + 1000u + 10u * unsigned(call.table.deepest - depth);
        for (size_t i = 0; ok && i < call.table.count; ++i) {
            if (call.table.docs[i].depth != depth || call.table.docs[i].state != 2) continue;
            ok = ConvertDocument(call, i, seed, files);
        }
    }
    int closeError = 0;
    // Every descriptor is closed even after a failure. An error at close counts too, as a failed
    // write may be reported only then.
    for (int fd : files)
        if (::close(fd) != 0 && !closeError) closeError = HTMCONV_E_IO;
    if (ok && closeError) {
        c.lastError = closeError;
        ok = false;
    }
    if (!ok) {
        // A document that could not be converted fails the call; its
        // siblings' result files go too, as nobody will be told of them.
        for (size_t i = 0; i < call.table.count; ++i) {
            DocEntry& d = call.table.docs[i];
            if (!d.resultFile.empty())
                platform::DeleteFile(std::string(c.workFolder) + "/" + d.resultFile);
            d.resultFile.clear();
        }
        // An empty store and a count of 0 make the next ReuseTest start anew.
        c.firstPass.used = 0;
        DeleteDownloads(c, call.table);
        call.table.count = 0;
        if (!c.lastError) c.lastError = HTMCONV_E_IO;
        return 0;
    }
    if (!CheckOutcome(call)) return 0;
    if (result && !FillResult(call, result)) return 0;
    return 1;
}

// A link into the work folder while the last source was a page on a
// server: the same path on that server.
bool RewriteLocalLink(const HtmConvContext& c, const std::string& source, std::string& rewritten) {
    if (gLastSource.size() < 7 || gLastSource.compare(0, 7, "http://") != 0) return false;
    if (StartsNoCase(source, "http://")) return false;
    std::string_view rest(source);
    if (StartsNoCase(rest, "file:///")) rest.remove_prefix(8);
    else if (StartsNoCase(rest, "file://")) rest.remove_prefix(7);
    const std::string_view work(c.workFolder);
    std::string_view folder = work;
    if (!folder.empty() && folder[0] == '/' && !rest.empty() && rest[0] != '/') folder.remove_prefix(1);
    if (rest.size() <= folder.size() || rest.compare(0, folder.size(), folder) != 0) return false;
    if (platform::PathExists(source)) return false;
    const std::string_view last(gLastSource);
    const size_t hostEnd = last.find('/', 7);
    const std::string_view host = last.substr(7, hostEnd == std::string_view::npos ? std::string_view::npos : hostEnd - 7);
    std::string dir = "/";
    if (hostEnd != std::string_view::npos) {
        const std::string_view path = last.substr(hostEnd);
        const size_t slash = path.rfind('/');
        // Keeps the path up to its last slash: a last page at "/docs/a.htm" gives "/docs/", so a
        // link to b.htm in the work folder becomes "/docs/b.htm" on that host. A page at "/a.htm"
        // leaves the plain "/".
        if (slash >= 2) dir = std::string(path.substr(0, slash + 1));
    }
    rewritten = "http://" + std::string(host) + dir + std::string(rest.substr(folder.size() + 1));
    return true;
}

}  // namespace

// The last '#' splits the address in place and stays with the returned part: "a.htm#top" leaves
// "a.htm" and gives "#top". Without a '#' the address is unchanged and the part empty.
std::string SplitFragment(std::string& url) {
    const size_t hash = url.rfind('#');
    if (hash == std::string::npos) return {};
    std::string part = url.substr(hash);
    url.erase(hash);
    return part;
}

std::string FrameAddress(const DocEntry& doc, std::string_view value) {
    std::string address = LinkedAddress(doc, value);
    if (!address.empty() && IsFolderAddress(platform::ToUpperAscii(address)) && !EndsWith(address, "/")) address += '/';
    return address;
}

std::string LinkedAddress(const DocEntry& doc, std::string_view value) {
    std::string address;
    if (IsAbsoluteValue(value)) {
        // A page leads only to pages of its own kind: a page on a server
        // never to a local file, a local page never to a file it names
        // outright.
        if (!IsHttp(doc.url) || !IsHttp(value)) return {};
        address = std::string(value);
    } else {
        // A colon ahead of any slash, question mark or number sign marks a scheme: "mailto:x" is
        // refused, while "a/b:c" is a relative address.
        const size_t colon = value.find(':');
        const size_t slash = value.find_first_of("/?#");
        if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash))
            return {};  // another scheme
        address = AbsoluteAddress(doc, value);
        if (!IsHttp(doc.url) && IsHttp(address)) return {};
    }
    return address;
}

std::string AbsoluteAddress(const DocEntry& doc, std::string_view value) {
    std::string out;
    if (ResolveUrl(doc.url, value, doc.host, out)) return out;
    return BaseFolder(doc.url) + std::string(value);
}

int CreateNumberedFile(const char* folder, const char* prefix, const char* extension,
                       unsigned& seed, std::string& name, int& fd) {
    // Numbers start at random within 0 to 32767 and go up by one when a name is taken. The
    // remainder keeps them at five digits, so the 100000 tries meet each possible name once. A
    // start of 42 with prefix "qlr" gives qlr00042.htm. The seed moves on for the caller's next
    // file.
    unsigned number = unsigned(rand_r(&seed)) % 32768;
    for (unsigned tries = 0; tries < 100000; ++tries, ++number) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s%05u.%s", prefix, number % 100000, extension);
        const std::string path = std::string(folder) + "/" + buffer;
        // O_EXCL makes the creation fail when the name exists, so an existing file is not
        // overwritten and the next number is tried.
        fd = ::open(platform::NativePath(path).c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            name = buffer;
            return 0;
        }
        if (errno != EEXIST) return OpenError(errno);
    }
    return HTMCONV_E_OPEN;
}

void ReleaseConversions(HtmConvContext& c) {
    // The table holds the names of the download files, so they are deleted before it. Deleting the
    // check frees the rating details. The null pointers let ConvWorker create both anew.
    if (c.documents) DeleteDownloads(c, *c.documents);
    delete c.documents;
    c.documents = nullptr;
    delete c.check;
    c.check = nullptr;
}

bool WriteSavedFromUrl(const std::string& path, const std::string& url) {
    if (!IsHttp(url)) return false;
    std::string u = url;
    // An address must not close the comment early. Searching from the start each time matters:
    // "-->>" becomes "--->", which holds "-->" again and then becomes "----". Each step removes a
    // '>', so the loop ends.
    for (size_t at; (at = u.find("-->")) != std::string::npos;) u.replace(at, 3, "---");
    std::string escaped;
    for (char ch : u) {
        if (ch == '>') escaped += "%3E";
        else if (ch == '<') escaped += "%3C";
        else if (ch == '"') escaped += "%22";
        else escaped += ch;
    }
    std::error_code ec;
    auto text = platform::ReadWholeFile(path, ec);
    if (!text) return false;
    char head[32];
    // The number in brackets is the length of the address as written, after escaping, with at
    // least four digits: 25 characters give (0025).
    std::snprintf(head, sizeof head, "<!-- saved from url=(%04u)", unsigned(escaped.size()));
    const std::string comment = head + escaped + " -->\r\n";
    size_t point = 0;
    const std::string& t = *text;
    // Goes from tag to tag in search of "<html" among the first 2000 bytes, so that the comment
    // lands just before it; otherwise it goes to the very start.
    for (size_t from = 0;;) {
        const size_t lt = t.find('<', from);
        if (lt == std::string::npos) break;
        const size_t gt = t.find('>', lt);
        if (gt == std::string::npos) break;
        if (platform::EqualsNoCase(std::string_view(t).substr(lt, 5), "<html")) {
            point = lt < 2000 ? lt : 0;
            break;
        }
        if (gt >= 2000) break;
        from = gt + 1;
    }
    // The size test comes first because the subtraction would wrap around on a shorter text. A tag
    // within the last 13 bytes also falls back to the start.
    if (t.size() < 13 || point >= t.size() - 13) point = 0;
    return platform::ReplaceFile(path, t.substr(0, point) + comment + t.substr(point), ec);
}

// Puts the caller's options into the context and the Call, runs the engine and records what the
// next call compares with.
int ConvWorker(HtmConvContext& c, const HtmConvOptions& options, const HtmCheckSettings* check,
               const HtmRomeOptions* rome, HtmConvResult* result) {
    c.romeOn = rome != nullptr;
    if (rome) {
        c.rome = *rome;
        // The engine's eight option bytes for this thread's roman letters.
        const unsigned char env[8] = {
            uint8_t(rome->optionA == 2 ? 1 : 2),
            2,
            uint8_t(rome->optionB == 2 ? 2 : 1),
            uint8_t(rome->optionC == 2 ? 1 : rome->optionC == 3 ? 3 : 2),
            1,
            1,
            2,
            uint8_t(rome->wordsOnly == 1 ? 1 : 0)};
        HConvPhraseRomeEnv(env);
    }
    if (HConvSelectFilterDic(options.grade) != 1) return 0;
    // 3 and 4 name an encoding, which InputStage hands to the detection as Shift JIS or EUC; with
    // other values the detection starts from unknown.
    c.engineEncoding = options.encoding == 3 ? 1 : options.encoding == 4 ? 3 : 0;
    if (!c.documents) {
        c.documents = new (std::nothrow) DocTable;
        if (!c.documents) {
            c.lastError = HTMCONV_E_MEMORY;
            return 0;
        }
    }
    if (!c.check) c.check = new ContentCheck;
    Call call{c, *c.documents, RenderOptions{}, options, options.source ? options.source : "", 0, {}};
    if (check) {
        CheckSettings& s = call.checkSettings;
        s.kindCount = std::min(check->kindCount, 8u);
        std::memcpy(s.kinds, check->kinds, 8);
        s.decisionMode = check->decisionMode;
        s.decisionFlag = check->decisionFlag;
        s.resultHandling = check->resultHandling;
        s.wordHandling = check->wordHandling;
        s.reportPath = check->reportPath ? check->reportPath : "";
    }
    // With roman letters for the whole text every word is above the level,
    // and hiragana alone becomes spaced words.
    const bool wholeText = c.romeOn && c.rome.wordsOnly == 0;
    // HConvSelectFilterDic got the grade whole; here bit 0x10 is taken off, so 0x13 becomes level
    // 3.
    call.render.level = uint8_t((wholeText ? 0 : options.grade) & ~0x10);
    call.render.form =
        c.romeOn && options.form == HTMCONV_FORM_HIRAGANA ? HTMCONV_FORM_SPACED : options.form;
    call.render.romeOn = c.romeOn;
    if (c.romeOn) {
        call.render.longVowel = c.rome.longVowel;
        call.render.wordsOnly = c.rome.wordsOnly;
    }
    call.render.memoryInput = options.inputKind == HTMCONV_INPUT_MEMORY;
    c.inputKind = options.inputKind;
    c.grade = call.render.level;
    c.form = call.render.form;

    std::string rewritten;
    const bool local = !call.render.memoryInput && RewriteLocalLink(c, call.source, rewritten);
    if (local) call.source = rewritten;
    const int ok = ConvEngine(call, check, result);
    // Recorded after the engine has run, because ReuseTest compares with the state of the call
    // before; it is set on failure as well.
    c.romeState = c.romeOn ? 2 : 1;
    // A rewritten link leaves the last source as it was, so more links of the same page can still
    // be traced to its server.
    if (local || !ok || call.render.memoryInput) return ok;
    gLastSource = options.source ? options.source : "";
    // The files are closed by now and can be replaced. Local documents are passed over, as
    // WriteSavedFromUrl acts on http addresses only, and a failure here does not fail the call.
    if (!c.textMode)
        for (size_t i = 0; i < call.table.count; ++i)
            WriteSavedFromUrl(std::string(c.workFolder) + "/" + call.table.docs[i].resultFile,
                              call.table.docs[i].url);
    return ok;
}

void ForgetLastSource() {
    // RewriteLocalLink then rewrites nothing until another file conversion succeeds.
    gLastSource.clear();
}

}  // namespace kelva::htmconv
