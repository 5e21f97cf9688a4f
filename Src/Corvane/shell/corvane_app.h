// The application object of the browser program: one instance for the
// life of the process, reached through GetCorvaneApp(). It answers the
// questions the rest of the program asks it: where the program and the
// user's data live, and who the user is, through the folder services of
// the foundation. Paths are CP932 and end in "/". Used from the
// user-interface thread only.
#pragma once

#include <string>

namespace kelva::shell {

class CCorvaneApp {
  public:
    CCorvaneApp();
    virtual ~CCorvaneApp();
    CCorvaneApp(const CCorvaneApp&) = delete;
    CCorvaneApp& operator=(const CCorvaneApp&) = delete;

    // A copy of the folder of the program's own executable.
    std::string GetProgramFolder() const;

    // The per-user data folder "<application data>/Norvik/Kelva/"; it is
    // not created here. Each call also records the log-on name as the
    // program's user name (see GetUserName).
    std::string GetUserDataFolder();

    // The user name recorded by the last GetUserDataFolder call: the log-on
    // name, or "[Kelva+DefaultUser]" when it is empty or cannot be read.
    const std::string& GetUserName() const;
};

// The one application object.
CCorvaneApp& GetCorvaneApp();

}  // namespace kelva::shell
