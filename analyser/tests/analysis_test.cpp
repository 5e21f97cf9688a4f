#include <gtest/gtest.h>

#include "pavo/search.h"
#include "pavo_fixture.h"
#include "platform/cp932.h"

namespace kelva::pavo {
namespace {

using testing::Sjis;

TEST(ProbeTest, Print) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    for (const char8_t* s : {u8"東京都に行く", u8"ここではきものをぬぐ", u8"ガラパゴスを見る",
                             u8"猫町に行く", u8"ＡＢＣを見る", u8"１２３本", u8"三百人",
                             u8"東京でＡ４を見る", u8"もふもふを見る", u8"東京、京都。",
                             u8"学生活", u8""}) {
        auto a = testing::AnalyseText(*core, Sjis(s));
        std::cout << a.result << " " << kelva::platform::ToUtf8(a.Words(*core)) << "\n";
    }
}

}  // namespace
}  // namespace kelva::pavo
