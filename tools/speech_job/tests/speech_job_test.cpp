// The speech job as a user runs it: where the text comes from, what it
// says and writes, and what it says and leaves behind when something is
// wrong.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/process.h"
#include "testing/test_support.h"

namespace {

// The job takes UTF-8 text, while narrow literals here are code page 932.
std::string U8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

using kelva::testing::ReadWav;
using kelva::testing::Wav;

// Seconds of sound and of silence: 20 ms frames whose RMS is above and
// below about -40 dB of full scale.
struct Loudness {
    double sound = 0, silence = 0;
};

Loudness Measure(const Wav& wav) {
    Loudness out;
    const size_t frame = wav.rate / 50;
    for (size_t at = 0; frame && at + frame <= wav.samples.size(); at += frame) {
        double sum = 0;
        for (size_t i = at; i < at + frame; ++i) sum += double(wav.samples[i]) * wav.samples[i];
        (std::sqrt(sum / frame) > 300 ? out.sound : out.silence) += 0.02;
    }
    return out;
}

struct JobRun {
    int code;
    std::string output;  // standard output and error
};

class SpeechJobProcessTest : public ::testing::Test {
  protected:
    // Runs the job through the shell with the given arguments (already
    // quoted) and standard input from a file holding input.
    // stdinRedirect replaces the redirection from that file ("<&-" closes
    // standard input).
    JobRun Job(const std::string& args, const std::string& input = "",
               const std::string& stdinRedirect = "") {
        const std::string in = folder_.Write("stdin.txt", input);
        const std::string out = folder_.File("output.txt");
        std::string command = "'";
        const std::string redirect = stdinRedirect.empty() ? "<'" + in + "'" : stdinRedirect;
        for (const std::string& part : {std::string(KELVA_SPEECH_JOB), std::string("' "), args,
                                        std::string(" "), redirect, std::string(" >'"), out,
                                        std::string("' 2>&1")})
            command += part;
        std::string error;
        // The command goes in a script, so that its UTF-8 reaches the shell as it is.
        const std::string script = folder_.Write("run.sh", command + "\n");
        auto pid = kelva::platform::StartProcess("/bin/sh", {script}, "", &error);
        EXPECT_GT(pid, 0) << error;
        auto exit = kelva::platform::WaitForProcess(pid);
        std::ifstream text(out);
        return {exit.result == kelva::platform::WaitResult::Exited ? exit.code : -1,
                std::string(std::istreambuf_iterator<char>(text), {})};
    }
    std::string Quoted(const std::string& name) {
        std::string quoted = "'";
        return quoted.append(folder_.File(name)).append("'");
    }
    bool Exists(const std::string& name) { return kelva::platform::PathExists(folder_.File(name)); }

    kelva::testing::TempFolder folder_{"speech-job"};
};

TEST_F(SpeechJobProcessTest, SaysThePhoneticStringAndWritesItsSpeech) {
    JobRun run = Job(U8(u8"'今日は晴れ。' ") + Quoted("a.wav"));
    ASSERT_EQ(run.code, 0) << run.output;
    // Both the generated dictionary and the small one read it so.
    EXPECT_NE(run.output.find(U8(u8"phonetic string: キョ’ーワ　ハレ．\n")), std::string::npos)
        << run.output;
    const Wav wav = ReadWav(folder_.File("a.wav"));
    ASSERT_GT(wav.rate, 0u) << "not a 16-bit mono WAV file";
    // About a second of speech, with silence before and after it.
    const Loudness l = Measure(wav);
    EXPECT_GT(l.sound, 0.4) << l.sound << " s of sound";
    EXPECT_GT(l.silence, 0.05) << l.silence << " s of silence";
    EXPECT_LT(l.sound + l.silence, 4.0);
}

TEST_F(SpeechJobProcessTest, TakesTheTextFromAnArgumentAFileOrStandardInput) {
    JobRun arg = Job(U8(u8"'今日は晴れ。' ") + Quoted("a.wav"));
    EXPECT_EQ(arg.code, 0) << arg.output;
    EXPECT_TRUE(Exists("a.wav"));
    folder_.Write("text.txt", U8(u8"今日は晴れ。\n今日は晴れ。\n"));
    JobRun file = Job("--file " + Quoted("text.txt") + " " + Quoted("b.wav"));
    EXPECT_EQ(file.code, 0) << file.output;
    JobRun in = Job("- " + Quoted("c.wav"), U8(u8"今日は晴れ。"));
    EXPECT_EQ(in.code, 0) << in.output;
    auto a = kelva::platform::StatPath(folder_.File("a.wav"));
    auto b = kelva::platform::StatPath(folder_.File("b.wav"));
    auto c = kelva::platform::StatPath(folder_.File("c.wav"));
    ASSERT_TRUE(a && b && c);
    EXPECT_GT(a->size, 44u);
    EXPECT_GT(b->size, a->size);
    EXPECT_EQ(c->size, a->size);
}

TEST_F(SpeechJobProcessTest, SaysWhatIsWrongAndLeavesNoFile) {
    struct Case {
        const char* name;
        std::string args;
        int code;
        const char* says;
    } cases[] = {
        {"no arguments", "", 2, "usage:"},
        {"nothing to speak", U8(u8"'。' ") + Quoted("out.wav"), 1, "nothing to speak"},
        {"no code page 932 form", U8(u8"'晴😀' ") + Quoted("out.wav"), 2, "U+1F600"},
        {"not UTF-8", "\"$(printf '\\377')\" " + Quoted("out.wav"), 2, "not valid UTF-8"},
        {"missing folder", U8(u8"'今日' ") + Quoted("none/out.wav"), 1, "cannot write"},
        {"missing text file", "--file " + Quoted("none.txt") + " " + Quoted("out.wav"), 2,
         "cannot read"},
        {"an option as the text", "--fiel " + Quoted("memo.txt") + " " + Quoted("out.wav"), 2,
         "usage:"},
        {"an option as the output", U8(u8"'今日' --file"), 2, "usage:"},
    };
    for (const Case& c : cases) {
        JobRun run = Job(c.args);
        EXPECT_EQ(run.code, c.code) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << ": " << run.output;
        EXPECT_FALSE(Exists("out.wav")) << c.name;
    }
}

TEST_F(SpeechJobProcessTest, NeverTakesAnOptionForTheTextNorOverwritesWhatIsNotSpeech) {
    // The output's name forgotten: a usage error, and the text file kept.
    folder_.Write("memo.txt", "my notes");
    JobRun forgot = Job("--file " + Quoted("memo.txt"));
    EXPECT_EQ(forgot.code, 2) << forgot.output;
    EXPECT_NE(forgot.output.find("usage:"), std::string::npos) << forgot.output;
    // A text file, or a folder, named as the output is left as it is.
    JobRun text = Job(U8(u8"'今日は晴れ。' ") + Quoted("memo.txt"));
    EXPECT_EQ(text.code, 2) << text.output;
    EXPECT_NE(text.output.find("not a WAV file"), std::string::npos) << text.output;
    std::error_code ec;
    EXPECT_EQ(kelva::platform::ReadWholeFile(folder_.File("memo.txt"), ec).value_or(""),
              "my notes");
    // A WAV file is replaced.
    ASSERT_EQ(Job(U8(u8"'今日' ") + Quoted("a.wav")).code, 0);
    EXPECT_EQ(Job(U8(u8"'今日は晴れ。' ") + Quoted("a.wav")).code, 0);
}

TEST_F(SpeechJobProcessTest, AStandardInputThatCannotBeReadIsSaidSo) {
    for (const char* redirect : {"</", "<&-"}) {  // a folder; closed
        JobRun run = Job("- " + Quoted("out.wav"), "", redirect);
        EXPECT_EQ(run.code, 2) << redirect << ": " << run.output;
        EXPECT_NE(run.output.find("could not be read from standard input"), std::string::npos)
            << redirect << ": " << run.output;
        EXPECT_FALSE(Exists("out.wav"));
    }
}

TEST_F(SpeechJobProcessTest, StoppedBySignalItLeavesNothingKilledItsLeftoverIsClearedNextTime) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += U8(u8"今日は晴れ、明日は雨が降るでしょう。\n");
    folder_.Write("long.txt", text);
    kelva::testing::TempFolder scratch("job-tmp");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string script = folder_.Write(
            "stop.sh", "TMPDIR='" + scratch.Path() + "' exec '" + KELVA_SPEECH_JOB + "' --file " +
                           Quoted("long.txt") + " " + Quoted("out.wav") + " >/dev/null 2>&1\n");
        std::string error;
        auto pid = kelva::platform::StartProcess("/bin/sh", {script}, "", &error);
        ASSERT_GT(pid, 0) << error;
        // Once its replacement of out.wav is being written, it is stopped.
        auto writing = [&] {
            for (const auto& e : std::filesystem::directory_iterator(folder_.Path()))
                if (e.path().filename().string().rfind("out.wav.", 0) == 0) return true;
            return false;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!writing() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(writing());
        ASSERT_EQ(kill(pid, signal), 0);
        auto exit = kelva::platform::WaitForProcess(pid);
        EXPECT_EQ(exit.result, kelva::platform::WaitResult::Signalled);
        EXPECT_EQ(exit.code, signal);
        for (const auto& e : std::filesystem::directory_iterator(folder_.Path()))
            EXPECT_EQ(e.path().filename().string().rfind("out.wav", 0), std::string::npos)
                << e.path();
        EXPECT_TRUE(std::filesystem::is_empty(scratch.Path())) << "scratch files left";
    }
    // A replacement left by a writer that was killed outright goes at the
    // next run beside it.
    const std::string leftover = "out.wav.4194305.0.1.tmp";
    folder_.Write(leftover, "half a file");
    ASSERT_EQ(Job(U8(u8"'今日' ") + Quoted("out.wav")).code, 0);
    EXPECT_FALSE(Exists(leftover));
}

}  // namespace
