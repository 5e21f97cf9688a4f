/*
 * Lists the word's phonemes, works out in parallel which mora each belongs to, and prints one
 * label per phoneme from its neighbours and that position. The two silences have no mora of their
 * own, so they get separate formats that carry just the size of the word beside them.
 */
#include "hts_labels.h"

#include <cstdio>

namespace kelva::voice_data {

std::vector<std::string> WordLabels(const Word& word) {
    const std::vector<std::string> phones = WordPhonemes(word);
    // The mora (1-based) each phoneme belongs to; 0 for the silences.
    std::vector<int> moraOf{0};
    // Must yield one entry per phoneme of WordPhonemes, in the same order, as both are read with
    // one index. The morae "ka" and "i" give 0 1 1 2 0.
    for (size_t m = 0; m < word.size(); ++m) {
        if (!word[m].consonant.empty()) moraOf.push_back(static_cast<int>(m) + 1);
        moraOf.push_back(static_cast<int>(m) + 1);
    }
    moraOf.push_back(0);
    const int morae = static_cast<int>(word.size());
    // Takes a signed index because the first two phonemes ask for neighbours at -2 and -1.
    auto at = [&](long i) -> std::string {
        return i < 0 || i >= static_cast<long>(phones.size()) ? "xx" : phones[i];
    };

    std::vector<std::string> labels;
    char buf[512];
    for (long i = 0; i < static_cast<long>(phones.size()); ++i) {
        std::string quin =
            at(i - 2) + "^" + at(i - 1) + "-" + at(i) + "+" + at(i + 1) + "=" + at(i + 2);
        bool first = i == 0, last = i + 1 == static_cast<long>(phones.size());
        if (first) {
            // The word follows this silence, so its size goes into G and J; the closing silence
            // has it in E and H instead.
            std::snprintf(buf, sizeof buf,
                          "/A:xx+xx+xx/B:xx-xx_xx/C:xx_xx+xx/D:02+xx_xx/E:xx_xx!xx_xx-xx"
                          "/F:xx_xx#xx_xx@xx_xx|xx_xx/G:%d_0%%0_xx_xx/H:xx_xx"
                          "/I:xx-xx@xx+xx&xx-xx|xx+xx/J:1_%d/K:1+1-%d",
                          morae, morae, morae);
        } else if (last) {
            std::snprintf(buf, sizeof buf,
                          "/A:xx+xx+xx/B:02-xx_xx/C:xx_xx+xx/D:xx+xx_xx/E:%d_0!0_xx-xx"
                          "/F:xx_xx#xx_xx@xx_xx|xx_xx/G:xx_xx%%xx_xx_xx/H:1_%d"
                          "/I:xx-xx@xx+xx&xx-xx|xx+xx/J:xx_xx/K:1+1-%d",
                          morae, morae, morae);
        } else {
            // Without a nucleus the accent counts as falling after the last mora.
            int m = moraOf[i];
            // In a word of two morae, field A is -1+1+2 for the first mora and 0+2+1 for the
            // second.
            std::snprintf(buf, sizeof buf,
                          "/A:%d+%d+%d/B:xx-xx_xx/C:02_xx+xx/D:xx+xx_xx/E:xx_xx!xx_xx-xx"
                          "/F:%d_0#0_xx@1_1|1_%d/G:xx_xx%%xx_xx_xx/H:xx_xx"
                          "/I:1-%d@1+1&1-1|1+%d/J:xx_xx/K:1+1-%d",
                          m - morae, m, morae - m + 1, morae, morae, morae, morae, morae);
        }
        labels.push_back(quin + buf);
    }
    return labels;
}

}  // namespace kelva::voice_data
