// Everyday sentences analysed with the generated dictionary: words and the
// reading of each (golden_sentences.txt: sentence, tab, the morphs as
// surface/first reading).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "analyser_data.h"
#include "platform/cp932.h"
#include "qelanlz.h"

namespace {

std::string Analyse(kvo_session s, const std::string& utf8) {
    std::string text = kelva::platform::FromUtf8(utf8);
    kvo_morph list = nullptr;
    if (int r = kvo_analyze_string(s, text.data(), int(text.size()), &list))
        return "status " + std::to_string(r);
    std::string out;
    kvo_morph m = nullptr;
    char surface[512];
    unsigned char data[512];
    for (kvo_get_first_morph(s, list, &m); m; kvo_get_next_morph_list(s, m, &m)) {
        int length = 0;
        kvo_morph_lex(s, m, surface, &length);
        kvo_morph_application_data(s, m, data);
        const auto readings = kelva::data::ipadic::ReadingsOf(data);
        if (!out.empty()) out += " ";
        out += kelva::platform::ToUtf8(std::string(surface, length));
        if (!readings.empty()) out += "/" + kelva::platform::ToUtf8(readings.front());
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
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_EQ(Analyse(s, line.substr(0, tab)), line.substr(tab + 1));
        ++count;
    }
    EXPECT_GT(count, 0);
    EXPECT_EQ(kvo_destroy(s), 0);
}

}  // namespace
