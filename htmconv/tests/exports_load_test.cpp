// The HTML conversion library as a program loads it: by path, every
// function its header declares resolved by name.
#include <gtest/gtest.h>

#include "platform/shared_library.h"
#include "testing/test_support.h"

namespace {

TEST(ExportsLoadTest, EveryDeclaredFunctionResolves) {
    std::vector<std::string> names = kelva::testing::DeclaredFunctions(KELVA_EXPORTS_HEADER);
    EXPECT_EQ(names.size(), 30u) << "functions read from " << KELVA_EXPORTS_HEADER;
    kelva::platform::SharedLibrary library;
    ASSERT_TRUE(library.Open(KELVA_EXPORTS_LIBRARY)) << library.Error();
    for (const std::string& name : names) EXPECT_NE(library.Symbol(name.c_str()), nullptr) << name;
}

}  // namespace
