/*
 * Turns a numeric resource id into a PNG path and loads that file into a bitmap. Id 12 loaded as
 * an icon comes from icon_12.png in the resource folder.
 */
#include "ui/resources.h"

#include <cstdlib>
#include <filesystem>

namespace kelva::ui {

namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

bool LoadNamed(const char* kind, UINT id, CBitmap& bmp) {
    std::string path = GetResourceFolder() + "/" + kind + "_" + std::to_string(id) + ".png";
    return bmp.LoadFromFile(path);
}

}  // namespace

void SetResourceFolder(const std::string& folder) {
    Folder() = folder;
}

// Works the folder out afresh for each load: the one set by SetResourceFolder, then a non-empty
// KELVA_RESOURCE_DIR, then res beside the executable, or a relative res if the link cannot be
// read.
std::string GetResourceFolder() {
    if (!Folder().empty()) return Folder();
    if (const char* env = std::getenv("KELVA_RESOURCE_DIR"); env && *env) return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("res") : (exe.parent_path() / "res").string();
}

bool LoadBitmapResource(UINT id, CBitmap& bmp) {
    return LoadNamed("bitmap", id, bmp);
}

bool LoadIconResource(UINT id, CBitmap& icon) {
    return LoadNamed("icon", id, icon);
}

bool LoadAnimationResource(UINT id, CBitmap& strip) {
    return LoadNamed("animation", id, strip);
}

}  // namespace kelva::ui
