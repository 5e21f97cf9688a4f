// The morphs of a text analysed through the analyser's exported interface,
// with the readings of each from its application data (all CP932).
#pragma once

#include <string>
#include <vector>

#include "analyser_data.h"
#include "qelanlz.h"

namespace kelva::data::ipadic::testing {

struct AnalysedMorph {
    std::string surface;
    std::vector<std::string> readings;
};

// 0 with the morphs in order, or the analysis' own failure status.
inline int AnalyseMorphs(kvo_session s, std::string text, std::vector<AnalysedMorph>& morphs) {
    morphs.clear();
    kvo_morph list = nullptr;
    if (int r = kvo_analyze_string(s, text.data(), int(text.size()), &list)) return r;
    kvo_morph m = nullptr;
    char surface[512];
    unsigned char data[512];
    for (kvo_get_first_morph(s, list, &m); m; kvo_get_next_morph_list(s, m, &m)) {
        int length = 0;
        kvo_morph_lex(s, m, surface, &length);
        kvo_morph_application_data(s, m, data);
        morphs.push_back({std::string(surface, length), ReadingsOf(data)});
    }
    return 0;
}

}  // namespace kelva::data::ipadic::testing
