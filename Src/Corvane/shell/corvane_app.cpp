#include "shell/corvane_app.h"

#include "platform/folders.h"

namespace {

// Used when the log-on name cannot be read.
constexpr char kDefaultUserName[] = "[Kelva+DefaultUser]";
constexpr size_t kUserNameLimit = 255;  // the log-on name buffer holds 256 with its end

}  // namespace

CCorvaneApp::CCorvaneApp() = default;
CCorvaneApp::~CCorvaneApp() = default;

std::string CCorvaneApp::GetProgramFolder() const {
    return kelva::platform::ProgramFolder();
}

std::string CCorvaneApp::GetUserDataFolder() {
    std::string name = kelva::platform::LogOnName();
    if (name.empty() || name.size() > kUserNameLimit) name = kDefaultUserName;
    m_userName = name;
    return kelva::platform::AppDataFolder() + "Norvik/Kelva/";
}

CCorvaneApp& GetCorvaneApp() {
    static CCorvaneApp app;
    return app;
}

bool SetFileAccess(std::string_view, std::string_view) {
    return true;
}
