/*
 * Holds one code per thread; storing in one thread leaves the others' untouched.
 */
#include "last_error.h"

namespace kelva::quvo {

namespace {
thread_local QUVO_ERROR tLastError = QUVO_OK;
}

void LastErrorSlot::set(QUVO_ERROR code) {
    tLastError = code;
}

QUVO_ERROR LastErrorSlot::get() {
    return tLastError;
}

}  // namespace kelva::quvo
