// Everyday sentences analysed with the generated dictionary: words and the
// reading of each (golden_sentences.txt: sentence, tab, the morphs as
// surface/first reading).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analysed_morphs.h"
#include "analyser_data.h"
#include "platform/cp932.h"
#include "qelanlz.h"

namespace {

// A failed analysis comes back as text such as "status 3", so it shows up as an ordinary mismatch
// against the expected morphs.
std::string Analyse(kvo_session s, const std::string& utf8) {
    std::vector<kelva::data::ipadic::testing::AnalysedMorph> morphs;
    const std::string text = kelva::platform::FromUtf8(utf8);
    if (int r = kelva::data::ipadic::testing::AnalyseMorphs(s, text, morphs))
        return "status " + std::to_string(r);
    std::string out;
    for (const auto& m : morphs) {
        if (!out.empty()) out += " ";
        out += kelva::platform::ToUtf8(m.surface);
        // Only the first reading is compared; a morph without readings stands as its bare surface,
        // with no slash.
        if (!m.readings.empty()) out += "/" + kelva::platform::ToUtf8(m.readings.front());
    }
    return out;
}

TEST(AnalyserDictionary, GoldenSentences) {
    const std::string dir = KELVA_ANALYSER_DICTIONARY_DIR;
    std::string profile = dir, index = dir;
    profile.append("/QEL.prf");
    index.append("/QelConv.idx");
    kvo_initdata init{profile.data(), index.data(), nullptr};
    kvo_session s = nullptr;
    ASSERT_EQ(kvo_create_on_initdata(&s, &init), 0);
    std::ifstream in(KELVA_GOLDEN_SENTENCES);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        // Stops the test here, since npos + 1 wraps to 0 and the whole line would be taken as the
        // expected text.
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_EQ(Analyse(s, line.substr(0, tab)), line.substr(tab + 1));
        ++count;
    }
    // A sentence file that is missing or empty ends the loop at once; without this check the test
    // would pass having compared nothing.
    EXPECT_GT(count, 0);
    EXPECT_EQ(kvo_destroy(s), 0);
}

}  // namespace
