// The dwell click's sounds through the wave-out device. A thread of the
// port's own reads each wave file and plays it, so the user-interface
// thread never waits for a file or the sound device; a new sound stops
// the one still playing. A file that cannot be read or played, or no
// sound device, plays nothing and leaves one line in the trace log: the
// click goes on without its sound.
#pragma once

#include <string>
#include <thread>

#include "dwell_ports.h"

namespace kelva::input {

class WaveFileSound final : public IDwellSound {
  public:
    WaveFileSound() = default;
    // Stops the sound and ends the thread (a sound asked for before is
    // started and stopped at once); trace lines not yet written are dropped.
    ~WaveFileSound() override;
    WaveFileSound(const WaveFileSound&) = delete;
    WaveFileSound& operator=(const WaveFileSound&) = delete;

    // Returns at once; the sound starts on the port's thread.
    void Play(const std::string& path) override;

  private:
    std::thread m_thread;
    HWND m_player = nullptr;    // the port's thread: what to play, the device's notices
    HWND m_reporter = nullptr;  // the user-interface thread: the trace lines
};

}  // namespace kelva::input
