// Everyday sentences read with the language dictionary the build generates
// from the speech lexicon: each phonetic string is compared with the
// golden one byte for byte. After an intended change of the grammar or
// the dictionary, KELVA_UPDATE_GOLDEN=1 rewrites the golden file from the
// current output (review the difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "qd7mlg6.h"

namespace {

struct GoldenLine {
    std::string sentence;  // UTF-8
    std::string phonetic;  // UTF-8
};

std::vector<GoldenLine> ReadGolden(const std::string& path) {
    std::ifstream in(path);
    std::vector<GoldenLine> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        lines.push_back(
            {line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
    }
    return lines;
}

TEST(GoldenSentences, ReadAsRecorded) {
    const std::string goldenPath = KELVA_GOLDEN_SENTENCES;
    auto golden = ReadGolden(goldenPath);
    ASSERT_GE(golden.size(), 20u) << goldenPath;

    LNG_INITPARAM init{};
    init.systemDictionary = KELVA_SPEECH_DICTIONARY_FILE;
    AnalysisContext* context = nullptr;
    ASSERT_EQ(LNG_analyzeInit(&context, &init), LNG_OK) << KELVA_SPEECH_DICTIONARY_FILE;
    for (auto& line : golden) {
        const std::string text = kelva::platform::FromUtf8(line.sentence);
        LNG_ANALYZEPARAM p{};
        p.text = text.c_str();
        p.unitMode = LNG_UNIT_WHOLE;
        ASSERT_EQ(LNG_analyze(context, &p), LNG_OK) << line.sentence;
        const std::string phonetic = kelva::platform::ToUtf8(std::string(p.result, p.resultLength));
        std::free(p.result);
        if (std::getenv("KELVA_UPDATE_GOLDEN"))
            line.phonetic = phonetic;
        else
            EXPECT_EQ(phonetic, line.phonetic) << line.sentence;
    }
    LNG_analyzeEnd(context);

    if (std::getenv("KELVA_UPDATE_GOLDEN")) {
        std::ifstream in(goldenPath);
        std::ostringstream out;
        for (std::string l; std::getline(in, l) && !l.empty() && l[0] == '#';) out << l << "\n";
        for (const auto& line : golden) out << line.sentence << "\t" << line.phonetic << "\n";
        std::ofstream(goldenPath) << out.str();
    }
}

}  // namespace
