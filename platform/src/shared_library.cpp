/*
 * Loads a shared library, looks up symbols in it and records why a load or lookup failed, as a
 * kind and a text. Open must succeed before Symbol can, and both reset the recorded error on
 * success. An object holds one handle at most, which moving hands over. Separately,
 * LoadedFileFolder finds the folder of the library or program that contains a given address.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "injected_faults.h"
#include "platform/folders.h"

namespace kelva::platform {

namespace {

std::string LoaderReason() {
    const char* e = dlerror();
    return e ? FromNativePath(e) : std::string("unknown reason");
}

}  // namespace

// Clearing the source's handle keeps two objects from closing the same one.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)),
      kind_(std::exchange(other.kind_, LibraryError::None)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
        kind_ = std::exchange(other.kind_, LibraryError::None);
    }
    return *this;
}

void SharedLibrary::Fail(LibraryError kind, std::string text) {
    kind_ = kind;
    error_ = std::move(text);
}

bool SharedLibrary::Open(std::string_view path) {
    // A failed load thus leaves this object with no library open, not even the earlier one.
    Close();
    path_ = std::string(path);
    std::string native = NativePath(path);
    if (detail::InjectedLoadFailure()) {
        Fail(LibraryError::OutOfMemory, "cannot load library " + path_ + ": " + strerror(ENOMEM));
        return false;
    }
    // Both error sources are cleared so that what is read after a failure comes from this dlopen.
    dlerror();
    errno = 0;
    handle_ = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const int loadErrno = errno;
        std::string reason = LoaderReason();
        struct stat st;
        // Only a name with a slash is a plain path; without one the loader searches its own
        // folders, and stat would prove nothing. When both tests hold, NotFound wins over
        // OutOfMemory.
        bool missing = native.find('/') != std::string::npos && stat(native.c_str(), &st) != 0 &&
                       (errno == ENOENT || errno == ENOTDIR);
        // The loader reports memory failures only in its text.
        bool memory = loadErrno == ENOMEM || reason.find(strerror(ENOMEM)) != std::string::npos;
        Fail(missing  ? LibraryError::NotFound
             : memory ? LibraryError::OutOfMemory
                      : LibraryError::LoadFailed,
             "cannot load library " + path_ + ": " + reason);
        return false;
    }
    Fail(LibraryError::None, {});
    return true;
}

// Keeps path_ and the recorded error. Pointers from Symbol must not be used afterwards, as the
// library may be unmapped.
void SharedLibrary::Close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

void* SharedLibrary::Symbol(const char* name) {
    if (!handle_) {
        Fail(LibraryError::NotOpen, std::string("no library open to look up ") + name);
        return nullptr;
    }
    dlerror();
    void* p = dlsym(handle_, name);
    // A symbol may legitimately be null; only dlerror tells failure apart.
    if (const char* e = dlerror()) {
        Fail(LibraryError::SymbolMissing,
             "no symbol " + std::string(name) + " in library " + path_ + ": " + FromNativePath(e));
        return nullptr;
    }
    Fail(LibraryError::None, {});
    // A null result with kind_ at None means the symbol itself is null.
    return p;
}

namespace {

// The name the program was started with (its first argument).
std::string StartedAs() {
    FILE* f = std::fopen("/proc/self/cmdline", "rb");
    if (!f) return {};
    std::string first;
    for (int c; (c = std::fgetc(f)) != EOF && c != 0;) first += char(c);
    std::fclose(f);
    return first;
}

}  // namespace

std::string LoadedFileFolder(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info)) return {};
    std::string file = info.dli_fname ? info.dli_fname : "";
    if (file.empty() || file == StartedAs()) {
        // The program itself is reported by the name it was started with.
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
        if (n <= 0) return {};
        // readlink adds no terminator, so the length has to come from n.
        file.assign(buf, size_t(n));
    } else if (file[0] != '/') {
        // A library opened by a relative path.
        char* full = realpath(file.c_str(), nullptr);
        if (!full) return {};
        file = full;
        std::free(full);
    }
    // The cut keeps the trailing slash: "/opt/a/lib.so" is shortened to "/opt/a/".
    return FromNativePath(file.substr(0, file.rfind('/') + 1));
}

}  // namespace kelva::platform
