// The progress box of a download: a title, one line of text, a bar and a
// cancel button. IProgressUi is the box itself (a window, a text on
// standard error without a display, or a test's fake); each call answers
// 0 or an error code. CProgressDialog is what the actions use: it keeps
// the byte counts and logs every failing call (30, 31).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support_log.h"

namespace kelva::support {

class IProgressUi {
  public:
    virtual ~IProgressUi() = default;
    virtual int SetAnimation(unsigned resourceId) = 0;
    virtual int SetTitle(const std::string& cp932) = 0;
    virtual int SetLine(int line, const std::string& cp932) = 0;
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int SetProgress(int64_t completed, int64_t total) = 0;
    virtual bool HasUserCancelled() = 0;
    // Handles one pending user-interface event, if any, without waiting.
    virtual void PumpOne() {}
};

class CProgressDialog {
  public:
    // The animation shown while a download runs.
    static constexpr unsigned kAnimationId = 144;

    CProgressDialog(std::unique_ptr<IProgressUi> ui, CSupportLog& log)
        : m_ui(std::move(ui)), m_log(log) {}
    ~CProgressDialog();

    // False (log 30) when there is no box to show.
    bool Create();
    bool SetAnimation(unsigned resourceId);
    bool SetTitle(const std::string& cp932);
    bool SetLine(int line, const std::string& cp932);
    bool Start();
    bool Stop();
    void SetTotal(int64_t total) {
        m_total = total;
        m_completed = 0;
    }
    // completed += n, capped at the total, and shown.
    bool Advance(int64_t n);
    bool HasUserCancelled() { return m_ui && m_ui->HasUserCancelled(); }
    void PumpOne() {
        if (m_ui) m_ui->PumpOne();
    }
    int64_t Total() const { return m_total; }
    int64_t Completed() const { return m_completed; }

  private:
    bool Check(int code, const char* call);

    std::unique_ptr<IProgressUi> m_ui;
    CSupportLog& m_log;
    bool m_started = false;
    int64_t m_total = 0;
    int64_t m_completed = 0;
};

}  // namespace kelva::support
