// Where the program and the user's data live, and who the user is: the
// answers the application object gives, kept here so that every layer
// above the platform can ask without knowing the application object.
// Paths are CP932 and end in "/". Used from the user-interface thread only.
#pragma once

#include <string>
#include <string_view>

namespace kelva::foundation {

// A copy of the folder of the program's own executable.
std::string ProgramFolder();

// The per-user data folder "<application data>/Norvik/Kelva/"; it is not
// created here. Each call also records the log-on name as the program's
// user name (see UserName).
std::string UserDataFolder();

// The user name recorded by the last UserDataFolder call: the log-on name,
// or "[Kelva+DefaultUser]" when it is empty or cannot be read.
const std::string& UserName();

// Hook called with every settings, log or list file after it is written and
// with every folder the program creates, and the program folder. It does
// nothing; returns true.
bool SetFileAccess(std::string_view path, std::string_view programFolder);

}  // namespace kelva::foundation
