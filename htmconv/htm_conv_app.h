// The library's one application object: the lock that serialises the
// session functions, the current session and whether it is started.
#pragma once

#include <mutex>

#include "qelhtm.h"

namespace kelva::htmconv {

class CHtmConvApp {
  public:
    static CHtmConvApp& Instance();

    // Recursive: a session function may call another while holding it.
    std::recursive_mutex& Lock() { return lock_; }

    // A started session: its block becomes the current session.
    void SessionStarted(HtmConvHandle* block);
    // The session ended: the flag drops; the block stays recorded.
    void SessionEnded();
    bool SessionFlag() const;
    HtmConvHandle* CurrentSession() const;

    // Set while a dictionary dialog runs on the stopped engine: a call
    // from that dialog's own loop must not convert meanwhile.
    void SetDictionaryWork(bool on);
    bool DictionaryWork() const;

  private:
    CHtmConvApp() = default;

    mutable std::mutex stateMutex_;
    bool sessionFlag_ = false;
    HtmConvHandle* current_ = nullptr;
    bool dictionaryWork_ = false;
    std::recursive_mutex lock_;
};

}  // namespace kelva::htmconv
