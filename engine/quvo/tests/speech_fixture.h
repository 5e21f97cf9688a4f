// Speech instances for tests: the fixture language dictionary and the test
// voice in a temporary folder, and a listener that records every
// notification of an instance (by callback) and, when asked, lends each
// returned buffer again.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "qd7mts6.h"
#include "testing/test_support.h"

namespace kelva::quvo::testing {

struct Notice {
    unsigned code;
    LPARAM lParam;
    QUVO_WAVEBUFFER buffer;  // a copy, for QUVO_NOTIFY_WAVEBUFFER
    std::string pcm;         // its filled bytes
};

class Listener {
  public:
    Listener();
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // The user value that finds this listener from the callback.
    int slot() const { return slot_; }
    static int Callback(QUVO_HANDLE instance, unsigned code, int userValue, LPARAM lParam,
                        LPARAM extra);

    // Lends n new buffers of size bytes; returns how many were accepted.
    int Lend(int n, DWORD size = 4096);
    // Waits until pred() holds (under the lock). Gives up only when no
    // notice at all came for 30 s: a slow machine still gets there, a hung
    // instance does not hold the run.
    bool WaitFor(const std::function<bool()>& pred);
    bool WaitForCode(unsigned code, size_t count = 1);
    size_t Count(unsigned code);
    std::vector<Notice> Notices();
    std::string Pcm();  // every filled byte, in order

    QUVO_HANDLE handle = nullptr;
    std::atomic<bool> relend{true};
    // Called for every notice before it is recorded, on the notifying
    // thread, without the lock; its result (or exception) is the callback's.
    std::function<int(unsigned code, LPARAM lParam)> hook;
    std::atomic<int> lent{0}, returned{0};

  private:
    friend class SpeechTest;
    // Deletes the instance the fixture made for this listener, so that it
    // hands the lent buffers back while their memory is still here.
    std::function<void()> release_;
    int slot_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Notice> notices_;
    std::deque<std::vector<char>> memory_;
    std::deque<QUVO_WAVEBUFFER> records_;
};

class SpeechTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // An instance with notifications to the listener (mode 1), or none.
    QUVO_HANDLE Create(Listener* listener, unsigned initFlags = 3);
    // Deletes an instance made by Create (the others go in TearDown).
    QUVO_ERROR Delete(QUVO_HANDLE handle);
    QUVO_ERROR Queue(QUVO_HANDLE handle, unsigned id, const std::string& text, int unit = 4,
                     unsigned flags = QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PLAIN);

    kelva::testing::TempFolder folder_{"quvo"};
    std::string dictionary_, voice_;
    std::vector<QUVO_HANDLE> handles_;
};

// Plain text the fixture dictionary reads: a sentence repeated n times.
std::string Sentences(int n);

}  // namespace kelva::quvo::testing
