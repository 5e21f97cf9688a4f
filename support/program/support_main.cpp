// Kelvasupport: the support tool the browser starts for a version-up or a
// dictionary update. It takes no arguments; the request is in the user's
// "Temp/Kelvasupport.dat".
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "foundation/app_folders.h"
#include "support_app.h"
#include "ui/message_loop.h"

namespace {

void OutOfMemory() {
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr,
                     "Usage: Kelvasupport\n"
                     "Carries out the request Kelva left in Temp/Kelvasupport.dat of the user's "
                     "data folder.\n");
        return std::string(argv[1]) == "--help" ? 0 : 2;
    }
    std::set_new_handler(OutOfMemory);
    using namespace kelva;
    // Windows when a display opens; otherwise the tool works on and
    // reports on standard error.
    ui::Initialize();
    const support::SupportFolders folders =
        support::SupportFolders::Of(foundation::UserDataFolder(), foundation::ProgramFolder());
    support::CSupportApp app(folders, support::RealSupportPorts(folders));
    return app.Run();
}
