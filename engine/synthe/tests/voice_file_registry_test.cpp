/*
 * Checks that voice files are mapped once per full path and counted by reference. A
 * VoiceDictionary holds one reference from construction to destruction, while direct Open and
 * Release calls must be paired by the caller. Each test has its own registry and temporary folder,
 * so the entry and reference counts can be compared exactly. Failed opens, whether from a missing
 * file, bad contents or a failed mapping, must leave no entry behind.
 */
#include "voice_file_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/fault_injection.h"
#include "test_voice.h"
#include "testing/test_support.h"
#include "voice_dictionary.h"

using namespace kelva::synthe;
using kelva::testing::TempFolder;

TEST(VoiceFileRegistry, InstancesShareOneMappingUntilTheLastRelease) {
    TempFolder dir;
    std::string path = dir.Write("voice.dic", TestVoiceBytes({.tiny = true}));
    VoiceFileRegistry registry;
    auto first = std::make_unique<VoiceDictionary>(path, registry);
    auto second = std::make_unique<VoiceDictionary>(path, registry);
    EXPECT_EQ(first->WaveData().data(), second->WaveData().data());
    EXPECT_EQ(registry.EntryCount(), 1u);
    EXPECT_EQ(registry.References(path), 2);
    first.reset();
    EXPECT_EQ(registry.References(path), 1);
    // The view stays readable for the remaining holder.
    EXPECT_EQ(second->Header().sampleRate, 16000u);
    second.reset();
    EXPECT_EQ(registry.EntryCount(), 0u);
    // With the entry gone, a further release reports false instead of driving a count below zero.
    EXPECT_FALSE(registry.Release(path));
}

TEST(VoiceFileRegistry, PathsMatchByTheirFullPath) {
    TempFolder dir;
    std::string path = dir.Write("voice.dic", TestVoiceBytes({.tiny = true}));
    VoiceFileRegistry registry;
    VoiceFileRegistry::View a, b;
    ASSERT_TRUE(registry.Open(path, a));
    // The folder "sub" is never created, so the path has to be reduced to its full form before the
    // file is opened.
    ASSERT_TRUE(registry.Open(dir.File("./sub/../voice.dic"), b));
    EXPECT_EQ(registry.EntryCount(), 1u);
    EXPECT_EQ(a.fullPath, b.fullPath);

    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    VoiceFileRegistry::View c;
    ASSERT_TRUE(registry.Open("voice.dic", c));
    std::filesystem::current_path(old);
    EXPECT_EQ(registry.References(path), 3);

    // Another spelling in letter case is another path.
    VoiceFileRegistry::View d;
    EXPECT_FALSE(registry.Open(dir.File("VOICE.DIC"), d));
    EXPECT_EQ(registry.EntryCount(), 1u);
    // Three opens succeeded (a, b and c) and the refused d added no reference, so exactly three
    // releases empty the registry.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(registry.Release(path));
    EXPECT_EQ(registry.EntryCount(), 0u);
}

TEST(VoiceFileRegistry, RejectedFilesAreReleasedAtOnce) {
    TempFolder dir;
    std::vector<uint8_t> bytes = TestVoiceBytes({.tiny = true});
    bytes[0] = 0;
    std::string path = dir.Write("bad.dic", bytes);
    VoiceFileRegistry registry;
    // A constructor that throws never gets its destructor run, so the reference must be given back
    // during construction itself.
    EXPECT_THROW(VoiceDictionary(path, registry), VoiceFileError);
    EXPECT_THROW(VoiceDictionary(dir.File("missing.dic"), registry), VoiceFileError);
    EXPECT_EQ(registry.EntryCount(), 0u);
}

TEST(VoiceFileRegistry, VoiceThatCannotBeMappedIsAnErrorAndKeepsNothing) {
    TempFolder dir;
    std::string path = dir.Write("voice.dic", TestVoiceBytes({.tiny = true}));
    VoiceFileRegistry registry;
    kelva::platform::FailNthMapping(1);
    EXPECT_THROW(VoiceDictionary(path, registry), VoiceFileError);
    // Switched off before the retry, which needs a real mapping.
    kelva::platform::FailNthMapping(0);
    EXPECT_EQ(registry.EntryCount(), 0u);
    // The failure is not remembered: the next open maps the file.
    VoiceDictionary voice(path, registry);
    EXPECT_EQ(voice.Header().sampleRate, 16000u);
    EXPECT_EQ(registry.References(path), 1);
}

TEST(VoiceFileRegistry, ConcurrentOpensAndReleases) {
    TempFolder dir;
    std::vector<std::string> paths = {dir.Write("a.dic", TestVoiceBytes({.tiny = true})),
                                      dir.Write("b.dic", TestVoiceBytes({.tiny = true}))};
    VoiceFileRegistry registry;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread alternates between the files, and neighbouring threads start on
                // different ones, so entries are shared, dropped and mapped again while others
                // open them.
                VoiceDictionary voice(paths[(t + i) % 2], registry);
                ASSERT_EQ(voice.SampleRate(), 16000u);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(registry.EntryCount(), 0u);
}
