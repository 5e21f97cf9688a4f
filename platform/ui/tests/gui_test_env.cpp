// Settings every GUI test process shares.
#include <cstdlib>

namespace {

// The virtual display has no session bus: GTK's accessibility bridge would
// start a bus of its own (a child process) in every test to find none.
const bool gNoBridge = [] { return setenv("NO_AT_BRIDGE", "1", 0) == 0; }();

}  // namespace

// GTK, fontconfig and GLib keep caches and type data for the life of the
// process on purpose; only leaks of our own allocations count.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango\n"
           "leak:libcairo.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libatk\n"
           "leak:libdbus\n"
           "leak:libwebkit2gtk-4.1.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libsoup-3.0.so\n";
}
