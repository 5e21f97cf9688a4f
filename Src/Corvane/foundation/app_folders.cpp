#include "foundation/app_folders.h"

#include "platform/folders.h"

namespace kelva::foundation {

namespace {

// Used when the log-on name cannot be read.
constexpr char kDefaultUserName[] = "[Kelva+DefaultUser]";
constexpr size_t kUserNameLimit = 255;  // the log-on name buffer holds 256 with its end

std::string& RecordedUserName() {
    static std::string name;
    return name;
}

}  // namespace

std::string ProgramFolder() {
    return platform::ProgramFolder();
}

std::string UserDataFolder() {
    std::string name = platform::LogOnName();
    if (name.empty() || name.size() > kUserNameLimit) name = kDefaultUserName;
    RecordedUserName() = std::move(name);
    return platform::AppDataFolder() + "Norvik/Kelva/";
}

const std::string& UserName() {
    return RecordedUserName();
}

bool SetFileAccess(std::string_view, std::string_view) {
    return true;
}

}  // namespace kelva::foundation
