/*
 * One function-local static holds the handler, so it is built at first use; showing text without a
 * handler does nothing.
 */
#include "foundation/standard_message_box.h"

namespace kelva::foundation {

namespace {

StandardMessageBoxHandler& Handler() {
    static StandardMessageBoxHandler handler;
    return handler;
}

}  // namespace

void SetStandardMessageBoxHandler(StandardMessageBoxHandler handler) {
    Handler() = std::move(handler);
}

void ShowStandardMessageBox(const std::string& text) {
    if (Handler()) Handler()(text);
}

}  // namespace kelva::foundation
