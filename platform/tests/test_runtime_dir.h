// Gives each test its own runtime folder for named objects.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

// Redirects KELVA_RUNTIME_DIR for the object's lifetime. The variable belongs to the whole
// process, so objects may nest but must not overlap otherwise.
class PrivateRuntimeDir {
  public:
    PrivateRuntimeDir() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/kelva-rt-XXXXXX";
        dir_ = mkdtemp(tmpl);
        const char* old = getenv("KELVA_RUNTIME_DIR");
        // The value is copied before setenv, which may invalidate the pointer from getenv.
        if (old) old_ = old, hadOld_ = true;
        setenv("KELVA_RUNTIME_DIR", dir_.c_str(), 1);
    }
    ~PrivateRuntimeDir() {
        if (hadOld_)
            setenv("KELVA_RUNTIME_DIR", old_.c_str(), 1);
        else
            unsetenv("KELVA_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Path() const { return dir_; }

  private:
    std::string dir_, old_;
    bool hadOld_ = false;
};
