/*
 * Walks a snapshot of the running processes: First calls the lister and restarts the position,
 * Next goes on from there, and both turn the current record into the caller's entry through Fill.
 * Next without an earlier First finds an empty snapshot and returns false.
 */
#include "foundation/process_enum.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/logs.h"
#include "platform/cp932.h"

namespace kelva::foundation {

CProcessEnum::CProcessEnum() : CProcessEnum(platform::ListProcesses) {}

CProcessEnum::CProcessEnum(Lister lister) : m_lister(std::move(lister)) {}

CProcessEnum::~CProcessEnum() = default;

int CProcessEnum::SetMethod(int method) {
    if (method == 1 || method == 2) m_method = method;
    return m_method;
}

bool CProcessEnum::First(ProcessEntry& entry) {
    m_snapshot = m_lister();
    m_next = 0;
    if (m_snapshot.empty()) return false;
    Fill(entry, m_snapshot[m_next++]);
    return true;
}

bool CProcessEnum::Next(ProcessEntry& entry) {
    entry.flags = 0;
    if (m_next >= m_snapshot.size()) return false;
    Fill(entry, m_snapshot[m_next++]);
    return true;
}

void CProcessEnum::Fill(ProcessEntry& entry, const platform::ProcessInfo& info) const {
    entry.processId = static_cast<DWORD>(info.pid);
    const std::string& name = m_method == 1 ? info.imagePath : info.name;
    // An unreadable process gets an empty name, never the previous one's.
    std::string cut = platform::TruncateBytes(name, sizeof(entry.fileName) - 1);
    // The cut at 255 bytes leaves room for the terminator in the 256-byte field.
    std::memcpy(entry.fileName, cut.c_str(), cut.size() + 1);
    // The entry still counts as filled, so the walk goes on past such a process.
    if (m_method == 1 && info.imagePath.empty()) {
        char text[256];
        std::snprintf(text, sizeof(text), "プロセスのオープンに失敗しました。(コード:%d)", EACCES);
        ReportWarning("COMN_20000003", text);
    }
}

}  // namespace kelva::foundation
