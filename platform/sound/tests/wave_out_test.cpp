// The wave-out devices: when each buffer comes back, what reset and close
// do while buffers are out, what the WAV file holds, and whether this
// machine's default sound device opens.
#include "platform/wave_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "testing/test_support.h"

namespace kelva::platform {
namespace {

using std::chrono::milliseconds;

constexpr WAVEFORMATEX kMono16k{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};

struct DoneNotice {
    WPARAM device;
    WAVEHDR* header;
    int64_t atMs;
};

// A window that records every MM_WOM_DONE with the clock's time.
class WaveOutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = CreateWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == MM_WOM_DONE)
                done_.push_back({w, reinterpret_cast<WAVEHDR*>(l), MessageClockNow().count()});
            return 0;
        });
    }
    void TearDown() override {
        DestroyWindow(window_);
        SetWaveOutBackend(WaveOutBackend::Default);
    }
    WAVEHDR* Header(DWORD bytes) {
        auto& data = memory_.emplace_back(bytes, '\x11');
        auto& header = headers_.emplace_back();
        header = WAVEHDR{};
        header.lpData = data.data();
        header.dwBufferLength = bytes;
        return &header;
    }

    HWND window_ = nullptr;
    std::vector<DoneNotice> done_;
    std::deque<std::string> memory_;
    std::deque<WAVEHDR> headers_;
};

TEST_F(WaveOutTest, TheNullDeviceHandsEachBufferBackWhenItsSoundWouldEnd) {
    MessagePump pump;
    SetWaveOutBackend(WaveOutBackend::Null);
    HWAVEOUT device = nullptr;
    ASSERT_EQ(WaveOutOpen(&device, &kMono16k, window_), MMSYSERR_NOERROR);
    // 32,000 bytes a second: 1 s, 0.5 s, then 0.25 s after a pause.
    WAVEHDR* first = Header(32000);
    WAVEHDR* second = Header(16000);
    for (WAVEHDR* h : {first, second}) {
        ASSERT_EQ(WaveOutPrepareHeader(device, h), MMSYSERR_NOERROR);
        ASSERT_EQ(WaveOutWrite(device, h), MMSYSERR_NOERROR);
        EXPECT_TRUE(h->dwFlags & WHDR_INQUEUE);
    }
    EXPECT_EQ(WaveOutUnprepareHeader(device, first), WAVERR_STILLPLAYING);
    EXPECT_EQ(WaveOutClose(device), WAVERR_STILLPLAYING);
    pump.Advance(milliseconds(999));
    EXPECT_TRUE(done_.empty());
    pump.Advance(milliseconds(1001));
    ASSERT_EQ(done_.size(), 2u);
    EXPECT_EQ(done_[0].header, first);
    EXPECT_EQ(done_[0].atMs, 1000);
    EXPECT_EQ(done_[1].header, second);
    EXPECT_EQ(done_[1].atMs, 1500);
    EXPECT_EQ(done_[0].device, reinterpret_cast<WPARAM>(device));
    EXPECT_EQ(first->dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    // The device ran dry at 1.5 s: the next buffer starts when written.
    WAVEHDR* third = Header(8000);
    ASSERT_EQ(WaveOutPrepareHeader(device, third), MMSYSERR_NOERROR);
    ASSERT_EQ(WaveOutWrite(device, third), MMSYSERR_NOERROR);
    pump.Advance(milliseconds(1000));
    ASSERT_EQ(done_.size(), 3u);
    EXPECT_EQ(done_[2].atMs, 2250);
    for (WAVEHDR* h : {first, second, third})
        EXPECT_EQ(WaveOutUnprepareHeader(device, h), MMSYSERR_NOERROR);
    EXPECT_EQ(WaveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(WaveOutClose(device), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, ResetHandsBackEveryBufferAtOnceAndInOrder) {
    MessagePump pump;
    SetWaveOutBackend(WaveOutBackend::Null);
    HWAVEOUT device = nullptr;
    ASSERT_EQ(WaveOutOpen(&device, &kMono16k, window_), MMSYSERR_NOERROR);
    std::vector<WAVEHDR*> written;
    for (int i = 0; i < 3; ++i) {
        written.push_back(Header(32000));
        ASSERT_EQ(WaveOutPrepareHeader(device, written.back()), MMSYSERR_NOERROR);
        ASSERT_EQ(WaveOutWrite(device, written.back()), MMSYSERR_NOERROR);
    }
    pump.Advance(milliseconds(1200));
    ASSERT_EQ(done_.size(), 1u);
    ASSERT_EQ(WaveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(WaveOutClose(device), MMSYSERR_NOERROR);  // nothing is out any more
    pump.RunPending();
    ASSERT_EQ(done_.size(), 3u);
    EXPECT_EQ(done_[1].header, written[1]);
    EXPECT_EQ(done_[2].header, written[2]);
    EXPECT_EQ(done_[2].atMs, 1200);
    pump.Advance(milliseconds(5000));  // no timer of the closed device fires
    EXPECT_EQ(done_.size(), 3u);
}

TEST_F(WaveOutTest, MisuseIsRefusedWithTheReason) {
    SetWaveOutBackend(WaveOutBackend::Null);
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX float32{3, 1, 16000, 64000, 4, 32, 0};
    EXPECT_EQ(WaveOutOpen(&device, &float32, window_), WAVERR_BADFORMAT);
    EXPECT_FALSE(LastWaveOutOpenFailure().empty());
    EXPECT_EQ(WaveOutOpen(&device, &kMono16k, nullptr), MMSYSERR_INVALPARAM);
    ASSERT_EQ(WaveOutOpen(&device, &kMono16k, window_), MMSYSERR_NOERROR);
    WAVEHDR* header = Header(100);
    EXPECT_EQ(WaveOutWrite(device, header), WAVERR_UNPREPARED);
    EXPECT_EQ(WaveOutWrite(nullptr, header), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(WaveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(WaveOutPrepareHeader(device, header), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, TheWavFileCollectsEveryDeviceOpenedUntilItIsFinished) {
    kelva::testing::TempFolder folder("wave-out");
    const std::string path = folder.File("out.wav");
    SetWaveOutBackend(WaveOutBackend::WavFile, path);
    std::string expected;
    for (int open = 0; open < 2; ++open) {
        HWAVEOUT device = nullptr;
        ASSERT_EQ(WaveOutOpen(&device, &kMono16k, window_), MMSYSERR_NOERROR);
        WAVEHDR* header = Header(6);
        header->lpData[0] = static_cast<char>('a' + open);
        expected.append(header->lpData, 6);
        ASSERT_EQ(WaveOutPrepareHeader(device, header), MMSYSERR_NOERROR);
        ASSERT_EQ(WaveOutWrite(device, header), MMSYSERR_NOERROR);
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, window_, MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE));
        EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(header));
        EXPECT_EQ(WaveOutClose(device), MMSYSERR_NOERROR);
    }
    HWAVEOUT other = nullptr;
    const WAVEFORMATEX stereo{WAVE_FORMAT_PCM, 2, 16000, 64000, 4, 16, 0};
    EXPECT_EQ(WaveOutOpen(&other, &stereo, window_), WAVERR_BADFORMAT);
    EXPECT_FALSE(PathExists(path));  // not in place before it is finished
    std::string error;
    ASSERT_TRUE(FinishWaveOutFile(error)) << error;
    std::error_code ec;
    auto bytes = ReadWholeFile(path, ec);
    ASSERT_TRUE(bytes) << ec.message();
    ASSERT_EQ(bytes->size(), 44u + expected.size());
    EXPECT_EQ(bytes->substr(44), expected);
    EXPECT_FALSE(FinishWaveOutFile(error));
}

// A program that chooses the file through its environment and ends
// normally finds the file in place.
TEST(WaveOutFileProcessTest, AFileNamedInTheEnvironmentIsInPlaceWhenTheProgramEnds) {
    kelva::testing::TempFolder folder("wave-out");
    const std::string path = folder.File("env.wav");
    const pid_t child = kelva::testing::ForkChild(
        [&] {
            setenv("KELVA_WAVE_OUT", ("wav:" + path).c_str(), 1);
            HWND window = CreateWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
            char pcm[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            WAVEHDR header{pcm, sizeof pcm, 0, 0, 0, 0, nullptr, 0};
            HWAVEOUT device = nullptr;
            if (WaveOutOpen(&device, &kMono16k, window) || WaveOutPrepareHeader(device, &header) ||
                WaveOutWrite(device, &header))
                return 1;
            std::exit(0);  // as the program ends: through exit, not by returning here
        },
        30);
    EXPECT_EQ(kelva::testing::ChildExitStatus(child), 0);
    std::error_code ec;
    auto bytes = ReadWholeFile(path, ec);
    ASSERT_TRUE(bytes) << ec.message();
    EXPECT_EQ(bytes->size(), 44u + 8u);
}

// The machine's own sound: the default device opens and plays a tenth of
// a second of silence, or the test says why it cannot.
TEST_F(WaveOutTest, TheDefaultSoundDeviceOpensOrSaysWhyNot) {
    unsetenv("KELVA_ALSA_DEVICE");
    SetWaveOutBackend(WaveOutBackend::Alsa);
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX voice{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    const MMRESULT opened = WaveOutOpen(&device, &voice, window_);
    if (opened != MMSYSERR_NOERROR) {
        const std::string why = LastWaveOutOpenFailure();
        EXPECT_NE(why.find("ALSA"), std::string::npos) << why;
        GTEST_SKIP() << "no sound device here: " << why;
    }
    WAVEHDR* header = Header(4410);
    std::fill_n(header->lpData, 4410, '\0');
    ASSERT_EQ(WaveOutPrepareHeader(device, header), MMSYSERR_NOERROR);
    ASSERT_EQ(WaveOutWrite(device, header), MMSYSERR_NOERROR);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg));  // the only message this thread gets
    EXPECT_EQ(msg.message, MM_WOM_DONE);
    EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(header));
    EXPECT_EQ(WaveOutClose(device), MMSYSERR_NOERROR);
}

// The ALSA backend's own work (its writer thread, the order of the done
// notices, a reset while buffers are out) on ALSA's null device, which
// every machine has.
TEST_F(WaveOutTest, TheAlsaBackendHandsEveryBufferBackInOrderAndOnReset) {
    kelva::testing::ScopedEnv nullDevice("KELVA_ALSA_DEVICE", "null");
    SetWaveOutBackend(WaveOutBackend::Alsa);
    const WAVEFORMATEX voice{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    HWAVEOUT device = nullptr;
    ASSERT_EQ(WaveOutOpen(&device, &voice, window_), MMSYSERR_NOERROR) << LastWaveOutOpenFailure();
    std::vector<WAVEHDR*> written;
    for (int i = 0; i < 4; ++i) {
        written.push_back(Header(4410));
        ASSERT_EQ(WaveOutPrepareHeader(device, written.back()), MMSYSERR_NOERROR);
        ASSERT_EQ(WaveOutWrite(device, written.back()), MMSYSERR_NOERROR);
    }
    const auto wait = [&](size_t count) {
        while (done_.size() < count) {
            MSG msg;
            ASSERT_TRUE(GetMessage(&msg));
            DispatchMessage(&msg);
        }
    };
    wait(4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(done_[i].header, written[i]);
    // A reset while buffers are out gives each of them back.
    for (int i = 0; i < 3; ++i) {
        written.push_back(Header(44100));
        ASSERT_EQ(WaveOutPrepareHeader(device, written.back()), MMSYSERR_NOERROR);
        ASSERT_EQ(WaveOutWrite(device, written.back()), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(WaveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(WaveOutClose(device), MMSYSERR_NOERROR);
    wait(7);
    for (int i = 4; i < 7; ++i) EXPECT_EQ(done_[i].header, written[i]);
}

// Without a choice and without a device, the silent device stands in and
// says so once; with a device, sound plays and nothing is said.
TEST_F(WaveOutTest, WithoutASoundDeviceTheSilentOneStandsInAndSaysSoOnce) {
    unsetenv("KELVA_WAVE_OUT");
    unsetenv("KELVA_ALSA_DEVICE");
    std::vector<std::string> told;
    SetWaveOutFallbackHandler([&](const std::string& why) { told.push_back(why); });
    for (int i = 0; i < 2; ++i) {
        HWAVEOUT device = nullptr;
        ASSERT_EQ(WaveOutOpen(&device, &kMono16k, window_), MMSYSERR_NOERROR);
        EXPECT_EQ(WaveOutClose(device), MMSYSERR_NOERROR);
    }
    SetWaveOutFallbackHandler(nullptr);
    EXPECT_LE(told.size(), 1u);
    if (!told.empty()) {
        EXPECT_NE(told[0].find("ALSA"), std::string::npos) << told[0];
    }
}

}  // namespace
}  // namespace kelva::platform
