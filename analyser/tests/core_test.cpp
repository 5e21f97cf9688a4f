#include "pavo/core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lattice/vell.h"
#include "pavo_fixture.h"

namespace kelva::pavo {
namespace {

using testing::FixtureWord;
using testing::Sjis;

// A kernel's core opened over its own folder: the sample tables with these
// symbols, parts of speech and words.
std::unique_ptr<Core> OpenCore(const kelva::testing::TempFolder& dir, const char8_t* symbols,
                               const char8_t* pos, const std::vector<FixtureWord>& words) {
    testing::KernelFiles files = testing::SampleKernelFiles();
    files.symbols = Sjis(symbols) + "UNDEF 222\nNNUM 72\n";
    files.pos = Sjis(pos);
    files.cct.clear();
    files.words = words;
    auto core = std::make_unique<Core>();
    EXPECT_EQ(testing::OpenKernelCore(*core, dir, files), 0);
    return core;
}

struct View {
    int posValue;
    std::string minor;
    std::string appData;
    int unknownCost;
    bool operator==(const View&) const = default;
};

// What analyses of this kernel read: a symbol, a part of speech, a
// dictionary entry, a cost.
View Read(Core& core) {
    View v{};
    symbol_table_lookup(core, "pos", "N", &v.posValue);
    const PosRow* row = pos_row(core, v.posValue);
    v.minor = row && row->minor_name ? *row->minor_name : "";
    auto records = testing::Lookup(core, 0, Sjis(u8"東"));
    if (!records.empty()) {
        unsigned char out[kEntryBodyMax];
        int n = entry_get_application_data(core, 0, records[0].position, out, sizeof out);
        if (n > 0) v.appData.assign(reinterpret_cast<char*>(out), size_t(n));
    }
    v.unknownCost = core.costs.unknown_cost;
    return v;
}

TEST(KernelCoreTest, TwoKernelsKeepTheirOwnTables) {
    kelva::testing::TempFolder dirA("pavo"), dirB("pavo");
    auto a = OpenCore(dirA, u8"[内部品詞]\nC 1\n[pos]\nN 57\n", u8"N C 名詞 一般 0 1 0 1\n",
                      {{Sjis(u8"東"), 1, 1, 81, 57, 0, "A", {}}});
    auto b = OpenCore(dirB, u8"[内部品詞]\nC 1\n[pos]\nN 74\n", u8"N C 名詞 サ変 0 1 0 1\n",
                      {{Sjis(u8"東"), 1, 3, 83, 74, 0, "BB", {}}});
    set_field_value(*b, Sjis(u8"未登録語コスト").c_str(), "7");
    convert_cost_settings(*b);

    const View wantA{57, Sjis(u8"一般"),
                     std::string("\x01\x00"
                                 "A\x00",
                                 4),
                     42};
    const View wantB{74, Sjis(u8"サ変"),
                     std::string("\x02\x00"
                                 "BB\x00",
                                 5),
                     7};
    EXPECT_EQ(Read(*a), wantA);
    EXPECT_EQ(Read(*b), wantB);

    // Each kernel's lattice memory is its own.
    vell* lattice = nullptr;
    {
        CoreScope scope(*b);
        ASSERT_EQ(vell_create(&lattice), VELL_OK);
        vell_arc* arc = nullptr;
        ASSERT_EQ(vell_add_arc(lattice, 0, 1, &arc), VELL_OK);
        ASSERT_EQ(vell_arc_set_codes_from_string(arc, Sjis(u8"東").c_str()), VELL_OK);
    }
    EXPECT_EQ(b->lattice.BlockCount(), 1u);
    EXPECT_EQ(a->lattice.BlockCount(), 0u);
    // A dictionary search of kernel A takes its records from A's arena and
    // leaves B's alone.
    a->arena.Reset();
    b->arena.Reset();
    EXPECT_EQ(Read(*a), wantA);
    EXPECT_EQ(a->arena.BlockCount(), 1u);
    EXPECT_EQ(b->arena.BlockCount(), 0u);
    {
        CoreScope scope(*a);
        // A temporary kernel made and destroyed meanwhile.
        auto temporary = std::make_unique<Core>();
        ASSERT_EQ(install_builtin_parameters(*temporary), 0);
        {
            CoreScope inner(*temporary);
            EXPECT_EQ(&lattice::CurrentLatticeMemory(), &temporary->lattice);
        }
        temporary.reset();
        EXPECT_EQ(&lattice::CurrentLatticeMemory(), &a->lattice);
    }

    // Destroying kernel A leaves B's tables, dictionary and lattice alone.
    a.reset();
    EXPECT_EQ(Read(*b), wantB);
    EXPECT_EQ(lattice->cnnum, 2);
    EXPECT_EQ(lattice->nodes[0].arcs->codes[0], 0x938C);

    pavoend(*b);
    EXPECT_EQ(b->dicts.count, 0);
    EXPECT_EQ(get_field_value(*b, kDictList), nullptr);
    EXPECT_EQ(b->lattice.BlockCount(), 0u);
}

TEST(KernelCoreTest, DestroyedCoreIsNoLongerActive) {
    auto core = std::make_unique<Core>();
    auto* scope = new CoreScope(*core);
    EXPECT_EQ(&lattice::CurrentLatticeMemory(), &core->lattice);
    core.reset();
    // The thread's own lattice memory is current again; nothing points at
    // the freed core.
    EXPECT_NE(lattice::CurrentLatticeMemory().Alloc(16), nullptr);
    delete scope;
    lattice::CurrentLatticeMemory().Reset();
}

}  // namespace
}  // namespace kelva::pavo
