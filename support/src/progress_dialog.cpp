/*
 * Passes each step of a progress box on to the IProgressUi it owns and turns a non-zero answer
 * into a log entry and false. Only Create logs a missing box; the other calls then just return
 * false, so Create comes first.
 */
#include "progress_dialog.h"

#include <algorithm>

namespace kelva::support {

CProgressDialog::~CProgressDialog() {
    if (m_started && m_ui) m_ui->Stop();
}

bool CProgressDialog::Create() {
    if (m_ui) return true;
    m_log.Error(kLogProgressCreate, "コード=-1");
    return false;
}

bool CProgressDialog::Check(int code, const char* call) {
    if (code == 0) return true;
    m_log.Error(kLogProgressCall,
                std::string("呼び出し=") + call + ",コード=" + std::to_string(code));
    return false;
}

bool CProgressDialog::SetAnimation(unsigned resourceId) {
    return m_ui && Check(m_ui->SetAnimation(resourceId), "SetAnimation");
}

bool CProgressDialog::SetTitle(const std::string& cp932) {
    return m_ui && Check(m_ui->SetTitle(cp932), "SetTitle");
}

bool CProgressDialog::SetLine(int line, const std::string& cp932) {
    return m_ui && Check(m_ui->SetLine(line, cp932), "SetLine");
}

bool CProgressDialog::Start() {
    if (!m_ui || !Check(m_ui->Start(), "StartProgressDialog")) return false;
    m_started = true;
    return true;
}

bool CProgressDialog::Stop() {
    if (!m_ui) return false;
    // Cleared before the call, so that the destructor does not stop the box again, even when this
    // stop fails.
    m_started = false;
    return Check(m_ui->Stop(), "StopProgressDialog");
}

bool CProgressDialog::Advance(int64_t n) {
    // With a total of 25,000, three blocks of 10,240 end at 25,000, not 30,720.
    m_completed = std::min(m_completed + n, m_total);
    return m_ui && Check(m_ui->SetProgress(m_completed, m_total), "SetProgress");
}

}  // namespace kelva::support
