/*
 * Counts down one shared atomic counter per kind of operation, so that the call taking a counter
 * from 1 to 0 reports failure and later calls pass until it is set again.
 */
#include "injected_faults.h"

#include <atomic>

#include "platform/fault_injection.h"

namespace kelva::platform {

namespace {

std::atomic<int> gFailWrite{0};
std::atomic<int> gFailMap{0};
std::atomic<int> gFailLoad{0};

// True when an armed countdown reaches this call.
bool Injected(std::atomic<int>& countdown) {
    int n = countdown.load();
    while (n > 0) {
        // With n = 3 three calls return false, false and true. A failed exchange reloads n, so
        // concurrent calls each take their own step.
        if (countdown.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
}

}  // namespace

namespace detail {
bool InjectedWriteFailure() {
    return Injected(gFailWrite);
}
bool InjectedMappingFailure() {
    return Injected(gFailMap);
}
bool InjectedLoadFailure() {
    return Injected(gFailLoad);
}
}  // namespace detail

void FailNthFileWrite(int n) {
    gFailWrite = n < 0 ? 0 : n;
}
void FailNthMapping(int n) {
    gFailMap = n < 0 ? 0 : n;
}
void FailNthLibraryLoad(int n) {
    gFailLoad = n < 0 ? 0 : n;
}

}  // namespace kelva::platform
