// Where pointer positions come from: a source that calls back with the
// pointer's screen position whenever it may have moved.
#pragma once

#include <functional>
#include <memory>

namespace kelva::hook {

class PointerSource {
  public:
    // Called on the source's own thread with the pointer's screen position.
    using Moved = std::function<void(int x, int y)>;

    virtual ~PointerSource() = default;
    // Starts reporting; false when the source cannot run (nothing started).
    virtual bool Start(Moved moved) = 0;
    // Stops reporting; once it returns true no call of moved runs or comes.
    virtual bool Stop() = 0;
};

// Reading the X11 display named by DISPLAY. Automatic: XInput2 raw motion
// where the server has it, else polling; Polling: always polling.
enum class X11Watch { Automatic, Polling };
std::unique_ptr<PointerSource> MakeX11PointerSource(X11Watch watch = X11Watch::Automatic);

}  // namespace kelva::hook
