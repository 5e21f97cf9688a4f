#include "shell/corvane_app.h"

#include "foundation/app_folders.h"

namespace kelva::shell {

CCorvaneApp::CCorvaneApp() = default;
CCorvaneApp::~CCorvaneApp() = default;

std::string CCorvaneApp::GetProgramFolder() const {
    return foundation::ProgramFolder();
}

std::string CCorvaneApp::GetUserDataFolder() {
    return foundation::UserDataFolder();
}

const std::string& CCorvaneApp::GetUserName() const {
    return foundation::UserName();
}

CCorvaneApp& GetCorvaneApp() {
    static CCorvaneApp app;
    return app;
}

}  // namespace kelva::shell
