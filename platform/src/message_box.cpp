/*
 * Passes a message box to a replaceable handler, or does nothing when none is set; the handler is
 * copied under the lock and called outside it, so it may itself set another.
 */
#include "platform/message_box.h"

#include <mutex>

namespace kelva::platform {

namespace {

std::mutex gLock;
MessageBoxHandler gHandler;

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(gLock);
    gHandler = std::move(handler);
}

void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(gLock);
        handler = gHandler;
    }
    if (handler) handler(owner, text, caption);
}

}  // namespace kelva::platform
