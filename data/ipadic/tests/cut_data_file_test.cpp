// The generated dictionary with its data file cut short, as a copy broken
// off or a full disk leaves it: the analyser refuses it when it opens,
// instead of opening and then finding no entry behind the cut.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_io.h"
#include "qelanlz.h"
#include "testing/test_support.h"

namespace {

TEST(AnalyserDictionary, DataFileCutShortIsRefusedWhenTheAnalyserOpens) {
    const std::string dir = KELVA_ANALYSER_DICTIONARY_DIR;
    std::string profile = dir + "/QEL.prf";
    const std::string index = kelva::platform::ReadWholeFileOrThrow(dir + "/QelConv.idx");
    const std::string data = kelva::platform::ReadWholeFileOrThrow(dir + "/QelConv.dic");
    ASSERT_GT(data.size(), 1000000u);
    kelva::testing::TempFolder copy("cut_dictionary");
    kelva::platform::ReplaceFileOrThrow(copy.File("QelConv.idx"), index);

    const struct {
        const char* name;
        size_t length;
        bool opens;
    } cases[] = {{"whole", data.size(), true},
                 {"cut to a tenth", data.size() / 10, false},
                 {"a byte short", data.size() - 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelva::platform::ReplaceFileOrThrow(copy.File("QelConv.dic"), data.substr(0, c.length));
        std::string dicts = copy.File("QelConv.idx");
        kvo_initdata init{profile.data(), dicts.data(), nullptr};
        kvo_session s = nullptr;
        const int status = kvo_create_on_initdata(&s, &init);
        if (c.opens) {
            EXPECT_EQ(status, 0);
        } else {
            EXPECT_NE(status, 0);
            EXPECT_EQ(s, nullptr);
        }
        if (s) {
            EXPECT_EQ(kvo_destroy(s), 0);
        }
    }
}

}  // namespace
