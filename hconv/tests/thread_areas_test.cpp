// Each thread keeps its own result records; a thread that ends frees its
// area, and the engine's end frees the rest without freeing any twice.
#include <latch>
#include <thread>

#include "engine.h"
#include "engine_fixture.h"

namespace kelva::hconv::test {
namespace {

using ThreadAreasTest = EngineTest;

TEST_F(ThreadAreasTest, TwoThreadsKeepTheirOwnResults) {
    fake_.AddWord("一", 10, 17, 'a', 72, Data({Entry(6, {"いち"})}));
    fake_.AddWord("二", 10, 17, 'a', 72, Data({Entry(6, {"に"})}));
    Start();
    std::latch firstDone(1), secondDone(1);
    std::string firstSeen, secondSeen;
    std::thread a([&] {
        std::string text = "一";
        HConvPhrase* r = nullptr;
        HConvConvert(text.data(), 0, 0, &r);
        firstDone.count_down();
        secondDone.wait();  // the other thread has converted meanwhile
        firstSeen = Describe(r);
    });
    std::thread b([&] {
        firstDone.wait();
        std::string text = "二二";
        HConvPhrase* r = nullptr;
        HConvConvert(text.data(), 0, 0, &r);
        secondSeen = Describe(r);
        secondDone.count_down();
    });
    a.join();
    b.join();
    EXPECT_EQ(firstSeen, "一/１/1");
    EXPECT_EQ(secondSeen, "二/２/1 二/２/1");
    EXPECT_EQ(Engine::Instance().Areas().Count(), 0u) << "both threads freed their areas";
}

TEST_F(ThreadAreasTest, ConcurrentConversionsAndAnEndBeforeTheThreadsEnd) {
    fake_.AddWord("漢字", 1, 1, 81, 57, Data({Entry(1, {"かんじ"})}));
    Start();
    constexpr int kThreads = 4;
    std::latch converted(kThreads), ended(1);
    std::vector<std::thread> threads;
    std::vector<std::string> seen(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                std::string text = "漢字" + std::string(size_t(t), 'a');
                HConvPhrase* r = nullptr;
                HConvConvert(text.data(), 0, 0, &r);
                seen[size_t(t)] = r->surface;
            }
            converted.count_down();
            ended.wait();  // the engine ends while this thread still has its area
        });
    }
    converted.wait();
    EXPECT_EQ(Engine::Instance().Areas().Count(), size_t(kThreads));
    HConvTerm();
    EXPECT_EQ(Engine::Instance().Areas().Count(), 0u);
    ended.count_down();
    for (auto& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[size_t(t)], "漢字");
}

}  // namespace
}  // namespace kelva::hconv::test
