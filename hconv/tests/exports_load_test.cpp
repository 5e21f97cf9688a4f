// The library as its users load it: by path, every function the header
// declares resolved by name, and nothing of the engine's own beside them.
#include <gtest/gtest.h>

#include "platform/shared_library.h"
#include "testing/test_support.h"

namespace {

TEST(ExportsLoadTest, EveryDeclaredFunctionResolves) {
    const std::vector<std::string> declared =
        kelva::testing::DeclaredFunctions(KELVA_QELCONV_HEADER);
    ASSERT_GE(declared.size(), 16u);
    kelva::platform::SharedLibrary library;
    ASSERT_TRUE(library.Open(KELVA_QELCONV)) << library.Error();
    for (const std::string& name : declared)
        EXPECT_NE(library.Symbol(name.c_str()), nullptr) << name;
    EXPECT_EQ(library.Symbol("_ZN5kelva5hconv6Engine8InstanceEv"), nullptr);
}

}  // namespace
