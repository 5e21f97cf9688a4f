// make_grade_filters KANJIDIC2_XML_GZ NOTICE OUT_FOLDER
// Writes QELFlt.idx/.dic (school grades), QELFltj.idx/.dic (proficiency
// levels) and the source's notice QELFlt-LICENSE.txt into OUT_FOLDER.
#include <zlib.h>

#include <cstdio>
#include <exception>
#include <string>

#include "grade_filters.h"
#include "platform/file_io.h"

namespace {

// Inflates the whole file into memory by appending each chunk to one string. zlib hands data
// without a gzip header through unchanged, so a plain XML file loads too.
std::string ReadGzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    std::string out;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    // The last gzread result tells the end of the data (0) from an error (negative). It is kept so
    // that the handle is closed before the throw.
    const bool failed = n < 0;
    gzclose(f);
    if (failed) throw std::runtime_error("cannot read " + path);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s KANJIDIC2_XML_GZ NOTICE OUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        using namespace kelva;
        // The unpacked text is a temporary that dies with this statement. That is fine because
        // KanjiGrades holds numbers only, no views into the text.
        const auto kanji = data::ParseKanjiDictionary(ReadGzip(argv[1]));
        const std::string out = std::string(argv[3]) + "/";
        // Parsing and both filters finish before the first replacement, so a dictionary that fails
        // to parse leaves OUT_FOLDER as it was.
        const data::FilterFiles grades = data::MakeFilter(kanji, 1);
        const data::FilterFiles levels = data::MakeFilter(kanji, 2);
        platform::ReplaceFileOrThrow(out + "QELFlt.idx", grades.index);
        platform::ReplaceFileOrThrow(out + "QELFlt.dic", grades.data);
        platform::ReplaceFileOrThrow(out + "QELFltj.idx", levels.index);
        platform::ReplaceFileOrThrow(out + "QELFltj.dic", levels.data);
        platform::ReplaceFileOrThrow(
            out + "QELFlt-LICENSE.txt",
            "QELFlt.idx, QELFlt.dic, QELFltj.idx and QELFltj.dic are made from KANJIDIC2\n"
            "(package kanjidic-xml), whose notice follows.\n\n" +
                platform::ReadWholeFileOrThrow(argv[2]));
        // The first number also counts kanji that got no label. The other two overlap, since one
        // kanji can have both a grade and a level.
        std::printf("%zu kanji: %zu with a school grade, %zu with a proficiency level\n",
                    kanji.size(), grades.entries, levels.entries);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_grade_filters: %s\n", e.what());
        return 1;
    }
    return 0;
}
