// The library's folder for tests: the engine's fake analyser and empty
// grade filters, made the folder the library starts the engine on.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion_session.h"
#include "platform/file_io.h"
#include "platform/shared_library.h"
#include "testing/test_support.h"

namespace kelva::htmconv {

inline void MakeEngineFolder(testing::TempFolder& folder) {
    std::error_code ec;
    auto lib = platform::ReadWholeFile(KELVA_FAKE_ANALYSER, ec);
    ASSERT_TRUE(lib);
    folder.Write("libQelAnlz.so", *lib);
    folder.Write("QELFlt.idx", "");
    folder.Write("QELFlt.dic", "");
    OverrideLibraryFolder(folder.Path());
}

// Teaches the loaded fake analyser a noun with one hiragana reading (none
// for an empty one), as a dictionary entry's application data holds it.
inline void TeachFakeWord(platform::SharedLibrary& fake, const std::string& surface,
                          const std::string& reading) {
    using AddWord = void (*)(const char*, unsigned char, unsigned char, unsigned char, int, int,
                             unsigned, const unsigned char*, size_t);
    std::vector<unsigned char> data;
    if (!reading.empty()) {
        data = {uint8_t(0x80 | (reading.size() / 2 + 2)), 0x6F, uint8_t(reading.size() / 2)};
        for (size_t i = 1; i < reading.size(); i += 2) data.push_back(uint8_t(reading[i]));
    }
    fake.Function<AddWord>("fake_add_word")(surface.c_str(), 1, 1, 81, 57, 0,
                                            unsigned(data.size()), data.data(), data.size());
}

}  // namespace kelva::htmconv
