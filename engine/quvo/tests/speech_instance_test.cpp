// Speech instances through the exports: creation and its records, the
// worker's queues and notifications, the stop, reset, pause and restart
// handshakes, and callbacks that fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/message_core.h"
#include "speech_fixture.h"

namespace kelva::quvo::testing {
namespace {

// Exercises speech instances from outside, through the exported calls alone. A test creates an
// instance with a Listener, lends it wave buffers, queues texts under ids and waits for the
// notices that the worker thread delivers. The ids and the order of notices show which text a
// buffer belongs to and whether a control call took effect. Buffer totals are compared after a
// stop notice or a delete, when the worker should hold nothing more. A Listener has to outlive its
// instance, so tests delete the handle before the Listener leaves scope.
constexpr unsigned kPlain = QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PLAIN;
constexpr unsigned kPhonetic = QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PHONETIC;

// Linux lists one directory per live thread under /proc/self/task, so counting the entries counts
// the threads, the calling one included.
size_t ThreadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

using SpeechInstanceTest = SpeechTest;

TEST_F(SpeechInstanceTest, ExportsCheckTheirArgumentsBeforeTheInstance) {
    // A made-up, non-null value: it shows that a refused creation leaves the caller's variable
    // untouched, which a null handle could not show.
    QUVO_HANDLE handle = reinterpret_cast<QUVO_HANDLE>(0x1234);
    EXPECT_EQ(QUVO_create(&handle, nullptr), QUVO_ERR_ARGUMENT);
    EXPECT_EQ(handle, reinterpret_cast<QUVO_HANDLE>(0x1234));
    EXPECT_EQ(QUVO_getVersion(), 0x400000u);

    int value = 0;
    QUVO_WAVEBUFFER* buffer = nullptr;
    QUVO_DICTSTATUS status;
    // The calls run in order while the list is built. Their other arguments are usable, so
    // NOT_READY can come from nothing but the null handle.
    for (QUVO_ERROR code :
         {QUVO_delete(nullptr), QUVO_getInstance(nullptr, &value), QUVO_stop(nullptr),
          QUVO_reset(nullptr), QUVO_pause(nullptr), QUVO_restart(nullptr),
          QUVO_removeWaveBuffer(nullptr, &buffer), QUVO_setAlphabetMode(nullptr, 1),
          QUVO_getSpeed(nullptr, &value), QUVO_getDictStatus(nullptr, &status, sizeof status),
          QUVO_generatePcmStop(nullptr)})
        EXPECT_EQ(code, QUVO_ERR_NOT_READY);

    // Created without a listener, so there is nobody to notify and no worker is running.
    QUVO_HANDLE quiet = Create(nullptr);
    ASSERT_TRUE(quiet);
    // Neither an odd mode number nor a null result pointer counts as an argument error for the
    // alphabet mode.
    EXPECT_EQ(QUVO_setAlphabetMode(quiet, 12345), QUVO_OK);
    EXPECT_EQ(QUVO_getAlphabetMode(quiet, nullptr), QUVO_OK);
    // One byte short of the structure is refused and the exact size is accepted, so the size is
    // checked before anything is filled in.
    EXPECT_EQ(QUVO_getDictStatus(quiet, &status, sizeof status - 1), QUVO_ERR_ARGUMENT);
    ASSERT_EQ(QUVO_getDictStatus(quiet, &status, sizeof status), QUVO_OK);
    EXPECT_EQ(status.paths[0], voice_);
    EXPECT_EQ(status.paths[1], dictionary_);
    EXPECT_STREQ(status.paths[2], "");
    EXPECT_EQ(QUVO_getPitchByFrequency(quiet, nullptr, 0), QUVO_ERR_ARGUMENT);
    // 0x10000 is the first value that no longer fits in 16 bits.
    EXPECT_EQ(QUVO_setPitchByFrequency(quiet, 0x10000), QUVO_ERR_ARGUMENT);
    EXPECT_EQ(QUVO_PhonemeConvert(quiet, nullptr, nullptr, nullptr, nullptr, 4),
              QUVO_ERR_ARGUMENT);
    // Without a worker, queued text has nowhere to go; the engines work.
    EXPECT_EQ(Queue(quiet, 1, "あ"), QUVO_ERR_NOT_READY);
    // Stop needs a worker to answer it and reports NOT_READY, while reset still succeeds without
    // one.
    EXPECT_EQ(QUVO_stop(quiet), QUVO_ERR_NOT_READY);
    EXPECT_EQ(QUVO_reset(quiet), QUVO_OK);
    EXPECT_EQ(Delete(quiet), QUVO_OK);
}

// The first row has both dictionaries missing and expects the language code, so that failure is
// the one reported. From the third row on both dictionaries are good, which leaves the flags, the
// kind or the notify settings as the sole cause of ERR_ARGUMENT.
TEST_F(SpeechInstanceTest, CreationFailsWithTheFailingStepsCode) {
    struct Case {
        const char* name;
        unsigned init, mode, base;
        bool goodLanguage, goodVoice, target;
        int kind;
        QUVO_ERROR code;
    } cases[] = {
        {"no engine initialisable", 3, 0, 0, false, false, false, 0, QUVO_ERR_LNG_DICTIONARY},
        {"bad voice", 2, 0, 0, true, false, false, 0, QUVO_ERR_WAVEDIC_OPEN},
        {"no engine asked for", 4, 0, 0, true, true, false, 0, QUVO_ERR_ARGUMENT},
        {"bad kind", 1, 0, 0, true, true, false, 3, QUVO_ERR_ARGUMENT},
        {"mode without target", 3, 1, 0, true, true, false, 0, QUVO_ERR_ARGUMENT},
        {"unknown mode", 3, 4, 0, true, true, true, 0, QUVO_ERR_ARGUMENT},
        {"base too low", 3, 2, 1023, true, true, true, 0, QUVO_ERR_ARGUMENT},
        {"base too high", 3, 2, 31616, true, true, true, 0, QUVO_ERR_ARGUMENT},
    };
    // A path in the test's folder at which no file is written, so opening it fails.
    const std::string missing = folder_.File("missing.dic");
    for (const Case& c : cases) {
        QUVO_CREATEPARAMDX param{};
        param.initFlags = c.init;
        param.kind = c.kind;
        param.languageDictionary = c.goodLanguage ? dictionary_.c_str() : missing.c_str();
        param.voiceDictionary = c.goodVoice ? voice_.c_str() : missing.c_str();
        param.notifyMode = c.mode;
        param.messageBase = c.base;
        // Any non-null value will do as a target. It keeps the unknown mode and the two bad bases
        // from being refused for want of a window.
        if (c.target) param.target.window = reinterpret_cast<HWND>(1);
        QUVO_HANDLE handle = nullptr;
        EXPECT_EQ(QUVO_createDX(&handle, &param), c.code) << c.name;
        // Whatever step fails, no half-built instance may reach the caller.
        EXPECT_EQ(handle, nullptr) << c.name;
    }
}

TEST_F(SpeechInstanceTest, AWindowHearsReadyOnceAndClosingBeforeTheWorkerEnds) {
    std::vector<MSG> got;
    // The window function stores what it gets, so the order of the messages can be compared at the
    // end.
    HWND window = platform::CreateWindow([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        got.push_back({nullptr, msg, w, l, 0});
        return 0;
    });
    ASSERT_TRUE(window);
    QUVO_CREATEPARAM param{};
    param.languageDictionary = dictionary_.c_str();
    param.voiceDictionary = voice_.c_str();
    param.target.window = window;
    param.userValue = 77;
    param.notifyMode = QUVO_NOTIFY_WINDOW;
    QUVO_HANDLE handle = nullptr;
    ASSERT_EQ(QUVO_create(&handle, &param), QUVO_OK);
    int user = 0;
    EXPECT_EQ(QUVO_getInstance(handle, &user), QUVO_OK);
    EXPECT_EQ(user, 77);
    // The samples and their descriptor are on this stack frame and are used by the instance until
    // the delete hands them back.
    char data[64];
    QUVO_WAVEBUFFER lent{};
    lent.data = data;
    lent.size = sizeof data;
    ASSERT_EQ(QUVO_addWaveBuffer(handle, &lent), QUVO_OK);
    EXPECT_EQ(QUVO_delete(handle), QUVO_OK);
    // PeekMessage does not block: the loop passes on what is waiting in this thread's queue and
    // ends once it is empty.
    MSG msg;
    while (platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE))
        platform::DispatchMessage(&msg);
    // With the message base left at zero the numbers are 6401 for ready, 6402 for closing and 6405
    // for a returned buffer. The closing message comes before the buffer, and the buffer travels
    // as its own address in lParam.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, 6401u);
    EXPECT_EQ(got[0].wParam, reinterpret_cast<WPARAM>(handle));
    EXPECT_EQ(got[1].message, 6402u);
    EXPECT_EQ(got[2].message, 6405u);
    EXPECT_EQ(got[2].lParam, reinterpret_cast<LPARAM>(&lent));
    // Deleting marks an unused buffer as TERMINATED, which sets it apart from one handed back by a
    // stop.
    EXPECT_EQ(lent.error, QUVO_ERR_TERMINATED);
    platform::DestroyWindow(window);
}

TEST_F(SpeechInstanceTest, SynthesisAloneTakesPhoneticStringsOnly) {
    Listener listener;
    QUVO_HANDLE handle = Create(&listener, 2);
    ASSERT_TRUE(handle);
    // Plain text needs the language engine, which this instance was created without. The phonetic
    // string queued next goes straight to synthesis.
    EXPECT_EQ(Queue(handle, 1, "あ"), QUVO_ERR_NOT_READY);
    EXPECT_EQ(Queue(handle, 2, "ア。", 4, kPhonetic), QUVO_OK);
    // Lending after queueing is allowed: the worker holds the text until there is a buffer to
    // fill.
    listener.Lend(2);
    EXPECT_TRUE(listener.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    EXPECT_FALSE(listener.Pcm().empty());
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

TEST_F(SpeechInstanceTest, QueuesHoldSixtyFourEntries) {
    Listener listener;
    QUVO_HANDLE handle = Create(&listener);
    ASSERT_TRUE(handle);
    ASSERT_EQ(QUVO_pause(handle), QUVO_OK);  // the worker takes nothing meanwhile
    for (unsigned id = 1; id <= 64; ++id) ASSERT_EQ(Queue(handle, id, "あ"), QUVO_OK) << id;
    // The 65th text is refused at once; the call does not wait for room.
    EXPECT_EQ(Queue(handle, 65, "あ"), QUVO_ERR_QUEUE_FULL);
    // Lend returns how many buffers were accepted, here 64 of the 65 offered.
    EXPECT_EQ(listener.Lend(65), 64);
    // The text queue is still full here, yet the answer is ERR_ARGUMENT and not QUEUE_FULL, so the
    // id is checked before the room. The same holds for the text buffer without a unit and the
    // one-byte wave buffer below.
    EXPECT_EQ(Queue(handle, 0xC0000001, "あ"), QUVO_ERR_ARGUMENT);
    QUVO_TEXTBUFFER noUnit{"あ", 2, 0, kPlain};
    EXPECT_EQ(QUVO_addTextBuffer(handle, 1, &noUnit), QUVO_ERR_ARGUMENT);
    char one[1];
    QUVO_WAVEBUFFER small{};
    small.data = one;
    small.size = 1;
    EXPECT_EQ(QUVO_addWaveBuffer(handle, &small), QUVO_ERR_ARGUMENT);
    // Taken back without notices.
    QUVO_WAVEBUFFER* back = nullptr;
    ASSERT_EQ(QUVO_removeWaveBuffer(handle, &back), QUVO_OK);
    EXPECT_NE(back, nullptr);
    EXPECT_EQ(QUVO_removeWaveBufferAll(handle), QUVO_OK);
    // Removing from an empty queue is no error. The call succeeds and sets the pointer to null, so
    // callers have to test the pointer and not the code.
    EXPECT_EQ(QUVO_removeWaveBuffer(handle, &back), QUVO_OK);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(Delete(handle), QUVO_OK);
    // Counted after the delete, when no more notices can come. The 64 texts dropped by the delete
    // are not reported as done either.
    EXPECT_EQ(listener.Count(QUVO_NOTIFY_WAVEBUFFER), 0u);
    EXPECT_EQ(listener.Count(QUVO_NOTIFY_TEXTDONE), 0u);
}

TEST_F(SpeechInstanceTest, StopHandsBackLentBuffersThenTheWorkerSaysStopped) {
    Listener listener;
    // Relending is off so that a returned buffer does not go round again and add to the exact
    // number of notices checked below.
    listener.relend = false;
    QUVO_HANDLE handle = Create(&listener);
    ASSERT_TRUE(handle);
    ASSERT_EQ(listener.Lend(2), 2);
    ASSERT_EQ(QUVO_stop(handle), QUVO_OK);
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_STOP));
    auto notices = listener.Notices();
    ASSERT_EQ(notices.size(), 4u);  // ready, two buffers, stop
    // Notice 0 is ready, so the buffers are 1 and 2. No text was queued, hence nothing is filled.
    // Because both come before the stop notice, a caller who has seen that notice has all the
    // buffers back.
    for (int i : {1, 2}) {
        EXPECT_EQ(notices[i].code, QUVO_NOTIFY_WAVEBUFFER);
        EXPECT_EQ(notices[i].buffer.error, QUVO_ERR_STOPPED);
        EXPECT_EQ(notices[i].buffer.filled, 0u);
    }
    EXPECT_EQ(notices[3].code, QUVO_NOTIFY_STOP);
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

TEST_F(SpeechInstanceTest, TwoInstancesSpeakAtOnceAndReturnEveryBuffer) {
    Listener body, link;
    // Each instance has its own listener and its own text id, 10 or 20, so a notice or buffer
    // delivered to the wrong one shows up in the checks below.
    QUVO_HANDLE a = Create(&body), b = Create(&link);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(body.Lend(2, 44100), 2);
    ASSERT_EQ(link.Lend(2, 44100), 2);
    const std::string text = Sentences(3);
    ASSERT_EQ(Queue(a, 10, text), QUVO_OK);
    ASSERT_EQ(Queue(b, 20, "今日は晴れ。"), QUVO_OK);
    ASSERT_TRUE(body.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    ASSERT_TRUE(link.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    for (Listener* l : {&body, &link}) {
        // Bytes of the source text accounted for so far. A piece may fill several buffers, so its
        // length is added once, at the buffer flagged FIRST. The short text has six characters of
        // three UTF-8 bytes each, so its total has to reach 18 with no gap or overlap.
        uint32_t covered = 0;
        for (const Notice& n : l->Notices()) {
            if (n.code == QUVO_NOTIFY_TEXTDONE) {
                EXPECT_EQ(n.lParam, l == &body ? 10 : 20);
            }
            if (n.code != QUVO_NOTIFY_WAVEBUFFER) continue;
            EXPECT_EQ(n.buffer.error, 0u);
            EXPECT_EQ(n.buffer.textId, l == &body ? 10u : 20u);
            // Samples take two bytes, and a buffer may not end in the middle of one.
            EXPECT_EQ(n.buffer.filled % 2, 0u);
            if (n.buffer.flags & QUVO_WAVE_FIRST) {
                EXPECT_EQ(n.buffer.offset, covered);  // pieces follow each other
                covered += n.buffer.length;
            }
        }
        EXPECT_EQ(covered, l == &body ? text.size() : std::string("今日は晴れ。").size());
        EXPECT_GT(l->Pcm().size(), 16000u);  // more than half a second
    }
    EXPECT_EQ(Delete(a), QUVO_OK);
    EXPECT_EQ(Delete(b), QUVO_OK);
    // Compared after both deletes, when neither worker can still be counting.
    EXPECT_EQ(body.lent, body.returned);
    EXPECT_EQ(link.lent, link.returned);
}

TEST_F(SpeechInstanceTest, StopInALongTextIsPromptAndLosesNoBuffer) {
    Listener listener;
    QUVO_HANDLE handle = Create(&listener);
    ASSERT_TRUE(handle);
    // Two texts are pending, so the stop has to drop the one being spoken and the one still
    // waiting behind it.
    ASSERT_EQ(Queue(handle, 1, Sentences(30)), QUVO_OK);
    ASSERT_EQ(Queue(handle, 2, Sentences(1)), QUVO_OK);
    ASSERT_EQ(listener.Lend(2, 2048), 2);
    // Two buffers are lent, so a third notice means that one has already gone round again and
    // speech is well under way.
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_WAVEBUFFER, 3));
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(QUVO_stop(handle), QUVO_OK);
    // This times the stop call itself; the stop notice is awaited separately. The limit is
    // generous so that a loaded machine does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_STOP));
    EXPECT_EQ(listener.Count(QUVO_NOTIFY_TEXTDONE), 0u);
    EXPECT_EQ(listener.lent, listener.returned);
    // The instance goes on with new text.
    ASSERT_EQ(listener.Lend(2, 2048), 2);
    ASSERT_EQ(Queue(handle, 3, "あ。"), QUVO_OK);
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    // The stopped texts gave no TEXTDONE, so the one awaited belongs to text 3, and it arrives
    // after that text's last buffer.
    EXPECT_EQ(listener.Notices().back().lParam, 3);
    EXPECT_EQ(Delete(handle), QUVO_OK);
    EXPECT_EQ(listener.lent, listener.returned);
}

// An undisturbed run supplies the reference sound. The second run, with the same text and buffer
// size, is paused twice and must produce the same samples.
TEST_F(SpeechInstanceTest, PauseAndRestartGoOnWhereTheyStopped) {
    const std::string text = Sentences(4);
    Listener plain;
    QUVO_HANDLE first = Create(&plain);
    plain.Lend(2, 2048);
    ASSERT_EQ(Queue(first, 1, text), QUVO_OK);
    ASSERT_TRUE(plain.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    EXPECT_EQ(Delete(first), QUVO_OK);

    Listener paused;
    QUVO_HANDLE handle = Create(&paused);
    ASSERT_EQ(QUVO_pause(handle), QUVO_OK);
    // Pauses do not add up: the single restart below undoes both.
    ASSERT_EQ(QUVO_pause(handle), QUVO_OK);
    paused.Lend(2, 2048);
    ASSERT_EQ(Queue(handle, 1, text), QUVO_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(paused.Count(QUVO_NOTIFY_WAVEBUFFER), 0u);
    ASSERT_EQ(QUVO_restart(handle), QUVO_OK);
    // Waits until sound is flowing, so that the next pause falls inside the text and not before
    // it.
    ASSERT_TRUE(paused.WaitForCode(QUVO_NOTIFY_WAVEBUFFER, 3));
    ASSERT_EQ(QUVO_pause(handle), QUVO_OK);
    const size_t seen = paused.Count(QUVO_NOTIFY_WAVEBUFFER);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // At most the piece under way when the pause came.
    EXPECT_LE(paused.Count(QUVO_NOTIFY_WAVEBUFFER), seen + 1);
    // Shows that the pause really came before the end of the text; otherwise the comparison below
    // would prove nothing about resuming.
    EXPECT_EQ(paused.Count(QUVO_NOTIFY_TEXTDONE), 0u);
    ASSERT_EQ(QUVO_restart(handle), QUVO_OK);
    ASSERT_TRUE(paused.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    // Equal samples mean that nothing was lost, repeated or spoken afresh at either pause.
    EXPECT_EQ(paused.Pcm(), plain.Pcm());
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

TEST_F(SpeechInstanceTest, ResetDropsPendingTextAndRestoresTheVoice) {
    Listener listener;
    QUVO_HANDLE handle = Create(&listener);
    ASSERT_TRUE(handle);
    int speed = 0, numeric = 0;
    ASSERT_EQ(QUVO_getSpeed(handle, &speed), QUVO_OK);
    // Picks a value sure to differ from the current one: 9 becomes 8, anything else becomes 9.
    // Without a real change, the restored value would prove nothing.
    ASSERT_EQ(QUVO_setSpeed(handle, speed == 9 ? 8 : 9), QUVO_OK);
    ASSERT_EQ(QUVO_getNumericMode(handle, &numeric), QUVO_OK);
    ASSERT_EQ(QUVO_setNumericMode(handle, numeric == 2 ? 4 : 2), QUVO_OK);
    // No buffers: the worker waits inside the first text.
    for (unsigned id = 1; id <= 3; ++id) ASSERT_EQ(Queue(handle, id, Sentences(1)), QUVO_OK);
    ASSERT_EQ(QUVO_reset(handle), QUVO_OK);
    // The reset is complete once its notice has come, so the settings are read after it.
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_RESET));
    int now = 0;
    ASSERT_EQ(QUVO_getSpeed(handle, &now), QUVO_OK);
    EXPECT_EQ(now, speed);
    ASSERT_EQ(QUVO_getNumericMode(handle, &now), QUVO_OK);
    EXPECT_EQ(now, numeric);
    // These are the first buffers the instance gets, so sound from texts 1 to 3 could appear here
    // if the reset had let one survive. The loop below checks the ids for that.
    listener.Lend(2);
    ASSERT_EQ(Queue(handle, 4, "あ。"), QUVO_OK);
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    for (const Notice& n : listener.Notices()) {
        if (n.code == QUVO_NOTIFY_TEXTDONE) {
            EXPECT_EQ(n.lParam, 4);
        }
        if (n.code == QUVO_NOTIFY_WAVEBUFFER) {
            EXPECT_EQ(n.buffer.textId, 4u);
        }
    }
    EXPECT_EQ(Delete(handle), QUVO_OK);
}

TEST_F(SpeechInstanceTest, AFailingCallbackIsReportedAndTheWorkerGoesOn) {
    for (bool throws : {false, true}) {
        Listener listener;
        // Fails on buffer notices alone, first by returning non-zero and then by throwing. The
        // error and done notices get through normally, so the test can see them.
        listener.hook = [&](unsigned code, LPARAM) -> int {
            if (code != QUVO_NOTIFY_WAVEBUFFER) return 0;
            if (throws) throw std::runtime_error("the caller's fault");
            return 1;
        };
        QUVO_HANDLE handle = Create(&listener);
        ASSERT_TRUE(handle);
        listener.Lend(2);
        ASSERT_EQ(Queue(handle, 1, "あ。"), QUVO_OK);
        ASSERT_EQ(Queue(handle, 2, "か。"), QUVO_OK);
        // Both texts have to finish although the callback failed on their buffers.
        ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_TEXTDONE, 2)) << throws;
        // One fault notice is enough; how many there are depends on how many buffers the texts
        // fill.
        bool reported = false;
        for (const Notice& n : listener.Notices())
            reported |= n.code == QUVO_NOTIFY_ERROR && n.lParam == LPARAM(QUVO_ERR_FAULT);
        EXPECT_TRUE(reported) << throws;
        EXPECT_EQ(Delete(handle), QUVO_OK);
    }
}

TEST_F(SpeechInstanceTest, CallsFromTheWorkerThatWouldWaitForItAreBusy) {
    Listener listener;
    std::vector<QUVO_ERROR> codes;
    // The hook runs on the worker's own thread. A stop or delete there would wait for the very
    // thread that is making the call and never return, so these calls have to refuse at once.
    listener.hook = [&](unsigned code, LPARAM) -> int {
        if (code == QUVO_NOTIFY_TEXTDONE) {
            // Delete is refused like the rest and must leave the instance whole, since the real
            // delete below still has to succeed.
            for (auto call : {QUVO_stop, QUVO_reset, QUVO_pause, QUVO_restart, QUVO_delete})
                codes.push_back(call(listener.handle));
        }
        return 0;
    };
    QUVO_HANDLE handle = Create(&listener);
    ASSERT_TRUE(handle);
    ASSERT_EQ(Queue(handle, 1, ""), QUVO_OK);  // done at once, no buffer needed
    ASSERT_TRUE(listener.WaitForCode(QUVO_NOTIFY_TEXTDONE));
    EXPECT_EQ(Delete(handle), QUVO_OK);  // the worker has ended: its codes can be read
    // Exactly five codes also means that TEXTDONE came once; a second one would have made ten.
    EXPECT_EQ(codes, std::vector<QUVO_ERROR>(5, QUVO_ERR_BUSY));
    EXPECT_EQ(listener.Count(QUVO_NOTIFY_WAVEBUFFER), 0u);
}

TEST_F(SpeechInstanceTest, ManyCyclesLeaveNoThreadBehind) {
    // One cycle first: a sanitizer's own helper thread starts with the first
    // thread the process makes.
    {
        Listener listener;
        ASSERT_EQ(Delete(Create(&listener)), QUVO_OK);
    }
    const size_t before = ThreadCount();
    for (int i = 0; i < 200; ++i) {
        Listener listener;
        QUVO_HANDLE handle = Create(&listener);
        ASSERT_TRUE(handle);
        listener.Lend(2, 1024);
        ASSERT_EQ(Queue(handle, 1, "今日は晴れ。"), QUVO_OK);
        // Even rounds delete at once, perhaps before the worker has picked up the text; odd rounds
        // wait for a first buffer and so delete in the middle of speech.
        if (i % 2) listener.WaitForCode(QUVO_NOTIFY_WAVEBUFFER);
        ASSERT_EQ(Delete(handle), QUVO_OK);
        EXPECT_EQ(listener.lent, listener.returned);
    }
    EXPECT_EQ(ThreadCount(), before);
}

// Random interleavings of the control calls: every buffer comes back
// exactly once and the instance ends cleanly.
TEST_F(SpeechInstanceTest, ControlCallsInAnyOrderReturnEveryBufferOnce) {
    // The seed fixes the sequence of calls, but not how the threads interleave. The second thread
    // never draws from the generator, so it needs no lock.
    std::mt19937 random(::kelva::testing::TestSeed());
    for (int round = 0; round < 6; ++round) {
        Listener listener;
        QUVO_HANDLE handle = Create(&listener);
        ASSERT_TRUE(handle);
        listener.Lend(3, 1024);
        // Queues from a second thread while this one stops, resets and pauses. The results are
        // ignored because a refusal, such as a full queue, is a fair outcome here. Ids 100 to 109
        // stay clear of the step numbers 0 to 19.
        std::thread other([&] {
            for (int i = 0; i < 10; ++i) Queue(handle, 100 + i, Sentences(1));
        });
        for (int step = 0; step < 20; ++step) {
            switch (random() % 6) {
                case 0:
                    QUVO_stop(handle);
                    break;
                case 1:
                    QUVO_reset(handle);
                    break;
                case 2:
                    QUVO_pause(handle);
                    break;
                case 3:
                    QUVO_restart(handle);
                    break;
                case 4:
                    listener.Lend(1, 1024);
                    break;
                default:
                    Queue(handle, step, "あ。");
            }
            // About one step in three sleeps, so that some calls find the worker busy and others
            // follow each other directly.
            if (random() % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The second thread uses the handle and has to finish before the handle is deleted.
        other.join();
        // The last random call may have been a pause, so the delete has to end a paused worker
        // too.
        EXPECT_EQ(Delete(handle), QUVO_OK);
        EXPECT_EQ(listener.lent, listener.returned) << round;
    }
}

}  // namespace
}  // namespace kelva::quvo::testing
