/*
 * Keeps one engine per process and runs its life: the first start creates the work block, binds
 * the analyser, opens a session and loads the filter dictionary, later starts only count, and the
 * last end releases it all. The session can also be stopped and started alone while the library
 * stays bound. Errors go to one of two fields, chosen by control_, so the code of a failed start
 * can still be read after its state is gone.
 */
#include "engine.h"

#include <new>

#include "dictionary_lists.h"

namespace kelva::hconv {

Engine& Engine::Instance() {
    static Engine engine;
    return engine;
}

void Engine::SetError(unsigned code) {
    if (control_)
        lastError_ = uint16_t(code);
    else
        savedError_ = code;
}

unsigned Engine::GetError() const {
    return control_ ? lastError_ : savedError_;
}

const std::string& Engine::LoadError() const {
    return work_ ? work_->binding.loadError : loadError_;
}

bool Engine::SessionStarted() const {
    return work_ && work_->binding.started;
}

unsigned Engine::StartSession(const char* systemList, const char* userList, bool includeSystem) {
    AnalyzerBinding& b = work_->binding;
    SessionLists lists = MakeSessionLists(folder_, systemList, userList, includeSystem);
    // These pointers lead into the strings of lists, which must live until the create call
    // returns.
    kvo_initdata init{lists.profile.data(), lists.system.data(), lists.user.data()};
    kvo_session session = nullptr;
    if (b.createOnInitdata(&session, &init) != 0) {
        b.started = false;
        return HCONV_E_SESSION;
    }
    b.session = session;
    b.started = true;
    return 0;
}

void Engine::StopSession() {
    AnalyzerBinding& b = work_->binding;
    if (!b.started) return;
    b.started = false;
    b.destroy(b.session);
    b.session = nullptr;
}

int Engine::Start(const char* folder, const char* systemList, const char* userList) {
    savedError_ = 0;
    // A running engine keeps its folder and lists; the new arguments are ignored.
    if (refCount_ > 0) {
        ++refCount_;
        return 1;
    }
    unsigned code = 0;
    work_.reset(new (std::nothrow) Work);
    if (!work_) {
        savedError_ = HCONV_E_MEMORY;
        return 0;
    }
    control_ = true;
    lastError_ = 0;
    env_[0] = env_[1] = 0;
    // Without a folder the one from an earlier start stays in use, since Release does not clear
    // it.
    if (folder && *folder) folder_ = folder;
    code = BindAnalyzer(work_->binding, folder_);
    if (!code) code = StartSession(systemList, userList, true);
    if (!code && userList && *userList) userListCopy_ = userList;
    if (!code) reloadList_ = MakeSessionLists(folder_, systemList, userList, true).user;
    if (!code && !filter_.Load(FolderPrefix(folder_), 1)) code = HCONV_E_FILTER;
    if (code) {
        // Copied before Release drops work_; the code is stored after it in savedError_, which
        // GetError reads once control_ is false.
        loadError_ = work_->binding.loadError;
        Release();
        savedError_ = code;
        return 0;
    }
    refCount_ = 1;
    return 1;
}

void Engine::Release() {
    filter_.Free();
    if (work_) {
        // The session goes first, since destroying it calls through a pointer that the unbind
        // clears.
        StopSession();
        UnbindAnalyzer(work_->binding);
    }
    userListCopy_.clear();
    reloadList_.clear();
    reloads_ = 0;
    guard_.Close();
    areas_.FreeAll();
    work_.reset();
    control_ = false;
    refCount_ = 0;
}

void Engine::Term() {
    if (refCount_ == 0) return;
    if (refCount_ > 1) {
        --refCount_;
        return;
    }
    Release();
}

void Engine::StopDic() {
    if (work_) StopSession();
}

int Engine::ReStartDic(const char* systemList, const char* userList, int includeSystem) {
    if (!work_) {
        SetError(HCONV_E_SESSION);
        return 0;
    }
    if (work_->binding.started) return 1;
    if (StartSession(systemList, userList, includeSystem != 0)) {
        SetError(HCONV_E_SESSION);
        return 0;
    }
    return 1;
}

void Engine::SetEnv(int value) {
    if (value == 1 || value == 2) env_[0] = uint8_t(value);
    if (value == 3 || value == 4) env_[1] = uint8_t(value);
}

int Engine::SelectFilterDic(uint8_t flags) {
    // Only the high four bits choose: 0x1F gives kind 2, 0x20 gives kind 1.
    const int kind = (flags & 0xF0) == 0x10 ? 2 : 1;
    if (filter_.Kind() == kind) return 1;
    // Load frees the old dictionary first, so a failure leaves kind 0 and the next call tries
    // again.
    if (!filter_.Load(FolderPrefix(folder_), kind)) {
        SetError(HCONV_E_FILTER);
        return 0;
    }
    return 1;
}

int Engine::GetStringGrade(const char* text) const {
    return text ? filter_.StringGrade(text) : 0;
}

}  // namespace kelva::hconv
