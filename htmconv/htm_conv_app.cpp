/*
 * Keeps the process-wide record of the current session, its started flag and the dictionary-work
 * flag. Each read and write of them takes stateMutex_, which is separate from the recursive lock
 * that Lock() hands out.
 */
#include "htm_conv_app.h"

namespace kelva::htmconv {

CHtmConvApp& CHtmConvApp::Instance() {
    static CHtmConvApp app;
    return app;
}

void CHtmConvApp::SessionStarted(HtmConvHandle* block) {
    std::lock_guard<std::mutex> guard(stateMutex_);
    current_ = block;
    sessionFlag_ = true;
}

void CHtmConvApp::SessionEnded() {
    std::lock_guard<std::mutex> guard(stateMutex_);
    // current_ keeps its value, so a caller must test SessionFlag() before it uses
    // CurrentSession().
    sessionFlag_ = false;
}

bool CHtmConvApp::SessionFlag() const {
    std::lock_guard<std::mutex> guard(stateMutex_);
    return sessionFlag_;
}

HtmConvHandle* CHtmConvApp::CurrentSession() const {
    std::lock_guard<std::mutex> guard(stateMutex_);
    return current_;
}

void CHtmConvApp::SetDictionaryWork(bool on) {
    std::lock_guard<std::mutex> guard(stateMutex_);
    dictionaryWork_ = on;
}

bool CHtmConvApp::DictionaryWork() const {
    std::lock_guard<std::mutex> guard(stateMutex_);
    return dictionaryWork_;
}

}  // namespace kelva::htmconv
