// The calling thread's last QUVO_ERROR: every failing operation of the
// library stores its code here, so that concurrent failures in different
// threads never mix.
#pragma once

#include "qd7mts6.h"

namespace kelva::quvo {

class LastErrorSlot {
  public:
    static void set(QUVO_ERROR code);
    // The code last stored by this thread; 0 when none was.
    static QUVO_ERROR get();
};

// Stores code as the thread's last error and returns false, the failing
// result of every framework and adapter operation.
inline bool Fail(QUVO_ERROR code) {
    LastErrorSlot::set(code);
    return false;
}

}  // namespace kelva::quvo
