// CProcessEnum: the running processes, one at a time, with the file name
// of their program; the program uses it to find its other instances.
// Method 2 gives the program's file name, method 1 its full path (and
// logs a warning for a process whose program cannot be read). Both are
// always available here. Each First takes a new snapshot. Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/process.h"
#include "platform/win_types.h"

namespace kelva::foundation {

struct ProcessEntry {
    char fileName[256];  // CP932, zero-terminated; empty when unreadable
    DWORD processId;
    WORD flags;  // cleared by Next
};

class CProcessEnum {
  public:
    using Lister = std::function<std::vector<platform::ProcessInfo>()>;

    CProcessEnum();
    explicit CProcessEnum(Lister lister);  // tests list processes of their own
    virtual ~CProcessEnum();

    // Switches to method 1 or 2; any other value keeps the current one.
    // Returns the method in use.
    int SetMethod(int method);
    int GetMethod() const { return m_method; }

    // True when an entry was filled; Next is false after the last process.
    bool First(ProcessEntry& entry);
    bool Next(ProcessEntry& entry);

  private:
    void Fill(ProcessEntry& entry, const platform::ProcessInfo& info) const;

    int m_method = 2;
    Lister m_lister;
    std::vector<platform::ProcessInfo> m_snapshot;
    size_t m_next = 0;
};

}  // namespace kelva::foundation
