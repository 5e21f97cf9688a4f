// The exported functions: each is a call on the process's hook context.
#include "cvhook.h"
#include "hook_context.h"

using kelva::hook::HookContext;

// C linkage keeps the names unmangled, and default visibility exports them even in a build that
// hides symbols.
#define CVH_EXPORT extern "C" __attribute__((visibility("default")))

CVH_EXPORT int CVH_SetMainHWND(HWND hwnd) {
    return HookContext::Instance().SetMainWindow(hwnd);
}

CVH_EXPORT int CVH_SetMouseArea(int area) {
    return HookContext::Instance().SetMouseArea(area);
}

CVH_EXPORT int CVH_IsMouseHooking(void) {
    return HookContext::Instance().IsHooking() ? 1 : 0;
}

CVH_EXPORT int CVH_SetMouseHook(void) {
    // Starting a hook allocates and creates a thread, which can throw. An exception must not cross
    // the C interface, so it becomes the ordinary failure value.
    try {
        return HookContext::Instance().SetMouseHook();
    } catch (...) {
        return -1;
    }
}

CVH_EXPORT int CVH_EndMouseHook(void) {
    try {
        return HookContext::Instance().EndMouseHook();
    } catch (...) {
        return -1;
    }
}
