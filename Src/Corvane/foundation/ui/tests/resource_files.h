// The placeholder pictures drawn for the build, for tests that load them.
#pragma once

#include <string>

namespace kelva::foundation::testing {

inline std::string ResourceFile(const char* name) {
    std::string path = KELVA_TEST_RESOURCE_DIR;
    path.append("/").append(name);
    return path;
}

}  // namespace kelva::foundation::testing
