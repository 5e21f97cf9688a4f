// The HTML conversion library over a large page and over many small
// labels, with the staged libraries and the generated dictionaries:
//   htmconv_page DIST PAGES_FOLDER [REPS]
// 1. a Shift-JIS page of about 300 KB (the test pages' paragraphs
//    repeated) through HtmConvMemory in the ruby form: characters per
//    second, against HConvConvert alone over the same text cut into the
//    same sentences;
// 2. 100 short labels, each written to a file, converted by
//    HtmConvFileEx and its result read and deleted, as the browser does
//    for its own texts.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/shared_library.h"
#include "qelconv.h"
#include "qelhtm.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string, so a
// missing page later fails the "<BODY>" search and adds nothing.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text between tags, cut after each "。" (what the engine sees).
std::vector<std::string> Sentences(const std::string& page) {
    std::vector<std::string> out;
    std::string cur;
    bool tag = false;
    for (size_t i = 0; i < page.size();) {
        // Steps by whole characters, so neither the compare with "。" nor a cut can split a
        // double-byte one. The compare needs the literal to be in the page's own encoding.
        const size_t n = kelva::platform::CharLength(page, i);
        const std::string c = page.substr(i, n);
        i += n;
        // The tag state opens before the append and closes after it, so both brackets stay out of
        // the text: in "<B>語" only 語 reaches cur.
        if (c == "<") tag = true;
        if (!tag && c != "\n") cur += c;
        if (c == ">") tag = false;
        // Text ends at "。", at 250 bytes or where a tag opens. The size is tested after each
        // character, so a double-byte one added at 249 gives 251 bytes, which still fits the
        // 260-byte buffer in main.
        if (c == "。" || cur.size() >= 250 || (tag && !cur.empty())) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        }
    }
    // Keeps text that runs to the end of the page with no "。" or tag after it.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIST PAGES_FOLDER [REPS]\n", argv[0]);
        return 2;
    }
    const std::string dist = argv[1], pages = argv[2];
    const int reps = argc > 3 ? std::atoi(argv[3]) : 3;
    std::string body;
    for (const char* name : {"news.htm", "school.htm", "body.htm"}) {
        const std::string p = Read(pages + "/" + name);
        const size_t b = p.find("<BODY>"), e = p.find("</BODY>");
        // Takes what lies between the tags; 6 is the length of "<BODY>". With b = 10 and e = 50
        // this is 34 bytes from offset 16. A page without both tags in capitals is left out.
        if (b != std::string::npos && e != std::string::npos) body += p.substr(b + 6, e - b - 6);
    }
    std::string page = "<HTML><HEAD><TITLE>bench</TITLE></HEAD><BODY>";
    while (page.size() < 300 * 1024) page += body;
    page += "</BODY></HTML>";
    const size_t characters = kelva::platform::CharCount(page);
    const std::vector<std::string> sentences = Sentences(page);
    // Both the engine and the page conversion are rated by this count, without markup, so their
    // figures can be compared.
    size_t textCharacters = 0;
    for (const std::string& s : sentences) textCharacters += kelva::platform::CharCount(s);

    kelva::platform::SharedLibrary engine, library;
    if (!engine.Open(dist + "/libQelConv.so") || !library.Open(dist + "/libQelHTM.so")) {
        std::fprintf(stderr, "cannot open the staged libraries in %s\n", dist.c_str());
        return 1;
    }
    // decltype only borrows the signatures from the headers; the calls go to the libraries opened
    // from DIST.
    auto hInit = engine.Function<decltype(&HConvInit)>("HConvInit");
    auto hConvert = engine.Function<decltype(&HConvConvert)>("HConvConvert");
    auto hTerm = engine.Function<decltype(&HConvTerm)>("HConvTerm");
    auto init = library.Function<decltype(&HtmConvInit)>("HtmConvInit");
    auto term = library.Function<decltype(&HtmConvTerm)>("HtmConvTerm");
    auto memory = library.Function<decltype(&HtmConvMemory)>("HtmConvMemory");
    auto fileEx = library.Function<decltype(&HtmConvFileEx)>("HtmConvFileEx");

    // The engine alone.
    if (hInit(dist.c_str()) != 1) return 1;
    double best = 1e9;
    for (int r = 0; r < reps; ++r) {
        const auto t0 = Clock::now();
        for (const std::string& s : sentences) {
            // Each sentence gets a fresh writable copy, and that copying is part of the measured
            // time. Nothing reads the result left in first.
            char buffer[260];
            std::snprintf(buffer, sizeof buffer, "%s", s.c_str());
            HConvPhrase* first = nullptr;
            hConvert(buffer, 0, 0, &first);
        }
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    hTerm();
    std::printf("engine alone: %zu text characters in %.3f s, %.0f chars/s\n", textCharacters, best,
                textCharacters / best);

    // mkdtemp overwrites the X's in place, so this must be an array and not a pointer to a
    // literal.
    char work[] = "/tmp/kelva-htmbench-XXXXXX";
    if (!mkdtemp(work)) return 1;
    HtmConvHandle block{};
    if (init(&block, work, work) != 1) return 1;
    best = 1e9;
    size_t outSize = 0;
    for (int r = 0; r < reps; ++r) {
        // Both blocks are set up anew for each run and before the clock starts, so only the
        // library call is timed.
        HtmMemInput in{page.data(), unsigned(page.size()), 0, HTMCONV_FORM_RUBY, 3, 0};
        HtmMemOutput out{};
        const auto t0 = Clock::now();
        if (memory(&block, &in, nullptr, nullptr, &out) != 1) return 1;
        best = std::min(best, Seconds(t0, Clock::now()));
        outSize = out.length;
    }
    std::printf("HtmConvMemory ruby: %zu bytes (%zu characters, %zu of text) in %.3f s, "
                "%.0f text chars/s, %zu bytes out\n",
                page.size(), characters, textCharacters, best, textCharacters / best, outSize);

    const char* labels[] = {"ファイルを開く", "印刷の設定", "文字の大きさ", "読み上げを止める",
                            "お気に入りに追加"};
    best = 1e9;
    for (int r = 0; r < reps; ++r) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 100; ++i) {
            const std::string path = std::string(work) + "/label.htm";
            // The temporary stream is closed at the end of this statement, so the label is fully
            // on disk before HtmConvFileEx is given its path. Each label reuses the same file
            // name.
            std::ofstream(path, std::ios::binary) << "<HTML><BODY>" << labels[i % 5] << "</BODY></HTML>";
            HtmConvOptions o{};
            // Borrows path's buffer, so path must stay alive and unchanged until the call returns.
            o.source = path.c_str();
            o.grade = 1;
            o.form = HTMCONV_FORM_RUBY;
            o.force = 1;
            o.encoding = 3;
            HtmConvResult result{};
            if (fileEx(&block, &o, nullptr, nullptr, &result) != 1) return 1;
            // resultFile is joined to the work folder, which was also passed to init.
            const std::string out = std::string(work) + "/" + result.documents[0]->resultFile;
            // The text is thrown away; the read is there so that its cost counts in the time per
            // label.
            Read(out);
            // Removing both files is timed too, and it leaves the folder empty, which the final
            // rmdir needs.
            unlink(out.c_str());
            unlink(path.c_str());
        }
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    // Seconds for 100 labels times 1000 / 100 is milliseconds for one: 0.5 s gives 5 ms.
    std::printf("100 labels through HtmConvFileEx: %.3f s, %.2f ms a label\n", best, best * 10);
    term(&block);
    rmdir(work);
    return 0;
}
