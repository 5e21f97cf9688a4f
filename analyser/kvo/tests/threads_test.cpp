// Two sessions on two private kernels, used on two threads at once: each
// thread's analyses, dictionary searches and reading lattices give what they
// give on one thread, and (under ThreadSanitizer) share no memory.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kvo_fixture.h"

namespace kelva::kvo::testing {
namespace {

const char8_t* const kTexts[] = {u8"東京に行く", u8"京都、東京。", u8"猫町", u8"東京都"};

// Everything one round of work hands out, as text: the words of each
// analysis, and the arcs of each reading lattice (a prefix search of the
// dictionaries at every position) with all its reading paths.
std::string Round(kvo_session s) {
    std::string out;
    for (const char8_t* text : kTexts) {
        out += Analyse(s, text) + "\n";
        ylat* y = nullptr;
        const int status = kvo_get_ylat(s, Sjis(text).c_str(), &y);
        out += "ylat " + std::to_string(status);
        if (status) continue;
        for (int n = 0; n < y->node_count; ++n) {
            out += " " + std::to_string(y->nodes[n].arc_count);
            for (const ylat_reading* r = y->nodes[n].readings; r; r = r->next)
                out += std::string(":") + r->text;
        }
        ylist* paths = nullptr;
        out += " paths " + std::to_string(kvo_yomi_allpaths(s, y, 0, &paths));
        for (ylist* e = paths; e; e = e->next) out += std::string(" ") + e->text;
        kvo_destroy_ylist(s, &paths);
        kvo_destroy_ylat(s, &y);
        out += "\n";
    }
    return out;
}

TEST(SessionThreadsTest, TwoKernelsOnTwoThreadsAtOnce) {
    Folder folderA, folderB;
    std::string want;
    {
        kvo_session s = nullptr;
        ASSERT_EQ(kvo_create_on_another_profile(&s, folderA.profile.c_str()), 0);
        want = Round(s);
        EXPECT_EQ(kvo_destroy(s), 0);
    }
    ASSERT_NE(want.find(Sjis(u8"東京/73 に/55 行/118 く/119")), std::string::npos) << want;

    // Each thread makes its own session on a private kernel, uses it and
    // destroys it, while the other does the same.
    constexpr int kRounds = 40;
    auto work = [&](const Folder& folder, std::vector<std::string>& got) {
        kvo_session s = nullptr;
        ASSERT_EQ(kvo_create_on_another_profile(&s, folder.profile.c_str()), 0);
        for (int k = 0; k < kRounds; ++k) got.push_back(Round(s));
        EXPECT_EQ(kvo_destroy(s), 0);
    };
    std::vector<std::string> gotA, gotB;
    std::thread first(work, std::cref(folderA), std::ref(gotA));
    std::thread second(work, std::cref(folderB), std::ref(gotB));
    first.join();
    second.join();
    ASSERT_EQ(gotA.size(), size_t(kRounds));
    ASSERT_EQ(gotB.size(), size_t(kRounds));
    for (int k = 0; k < kRounds; ++k) {
        EXPECT_EQ(gotA[size_t(k)], want) << "round " << k;
        EXPECT_EQ(gotB[size_t(k)], want) << "round " << k;
    }
}

}  // namespace
}  // namespace kelva::kvo::testing
