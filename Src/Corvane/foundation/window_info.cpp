/*
 * Carries two window rectangles between memory and a profile file, one section per rectangle and
 * one number per edge. Load and Save hold the same named mutex for their whole run, so instances
 * of the program take turns. SetPath has to come first, as it names the file.
 */
#include "foundation/window_info.h"

#include "foundation/app_folders.h"
#include "platform/named_mutex.h"

namespace kelva::foundation {

namespace {

constexpr char kFileName[] = "WinInfo.dat";
constexpr char kMutexName[] = "mutex_Kelva_WinInfoFile";
// Same order as the rects arrays in Load and Save, which are paired with it by index.
constexpr const char* kSections[] = {"フレーム", "ソフトウェアキーボード"};

}  // namespace

void CWindowInfo::SetPath(std::string_view folder) {
    CProfileFile::SetPath(std::string(folder) + kFileName);
}

bool CWindowInfo::Load() {
    platform::NamedMutex mutex(kMutexName);
    platform::NamedMutexLock lock(mutex);
    ParsedOnce parsed(*this);
    RECT* rects[] = {&m_frameRect, &m_keyboardRect};
    for (int i = 0; i < 2; ++i) {
        rects[i]->left = ReadInt(kSections[i], "左", 0);
        rects[i]->top = ReadInt(kSections[i], "上", 0);
        rects[i]->right = ReadInt(kSections[i], "右", 0);
        rects[i]->bottom = ReadInt(kSections[i], "下", 0);
    }
    return true;
}

bool CWindowInfo::Save() {
    platform::NamedMutex mutex(kMutexName);
    platform::NamedMutexLock lock(mutex);
    const RECT* rects[] = {&m_frameRect, &m_keyboardRect};
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        // The write stands before "&& ok", so one failure does not skip the remaining values.
        ok = WriteInt(kSections[i], "左", rects[i]->left) && ok;
        ok = WriteInt(kSections[i], "上", rects[i]->top) && ok;
        ok = WriteInt(kSections[i], "右", rects[i]->right) && ok;
        ok = WriteInt(kSections[i], "下", rects[i]->bottom) && ok;
    }
    ok = Flush() && ok;
    SetFileAccess(m_path, ProgramFolder());
    return ok;
}

}  // namespace kelva::foundation
