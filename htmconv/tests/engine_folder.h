// The library's folder for tests: the engine's fake analyser and empty
// grade filters, made the folder the library starts the engine on.
#pragma once

#include <gtest/gtest.h>

#include "conversion_session.h"
#include "platform/file_io.h"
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

}  // namespace kelva::htmconv
