/*
 * Holds one decoded image and paints it whole, in part or scaled to a rectangle. LoadFromFile
 * drops the old picture before it tries the new file, so after a failure Draw returns false
 * instead of showing the previous image. GetRect supplies the rectangle for whichever of source
 * and destination the caller leaves out.
 */
#include "foundation/ui/picture_bitmap.h"

#include <cerrno>
#include <fstream>

#include "foundation/logs.h"

namespace kelva::foundation {

void FitRectKeepAspect(const RECT& src, RECT& dest) {
    int64_t sw = src.right - src.left, sh = src.bottom - src.top;
    int64_t w = dest.right - dest.left, h = dest.bottom - dest.top;
    if (sw <= 0 || sh <= 0) return;
    // Cross-multiplying compares the two aspect ratios without losing a fraction to division.
    // Fitting 40 x 40 into 60 x 80 gives 2400 < 3200, so the width stays 60, the height becomes 60
    // and top moves down by 10.
    if (w * sh < sw * h) {
        int64_t nh = w * sh / sw;
        dest.top += static_cast<int32_t>((h - nh) / 2);
        dest.bottom = dest.top + static_cast<int32_t>(nh);
    } else {
        int64_t nw = sw * h / sh;
        dest.left += static_cast<int32_t>((w - nw) / 2);
        dest.right = dest.left + static_cast<int32_t>(nw);
    }
}

void CPictureBitmap::Clear() {
    m_bitmap.Reset();
    m_loaded = false;
    m_path.clear();
}

bool CPictureBitmap::LoadFromFile(const std::string& path) {
    Clear();
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        TraceLog("Failed to open file %s, Error:0x%x\n", path.c_str(),
                 static_cast<unsigned>(errno));
        return false;
    }
    std::streamoff size = in.tellg();
    if (size <= 0) return false;
    in.seekg(0);
    // Reading one byte separates a file that cannot be read from one that cannot be decoded; the
    // path is recorded only past this point.
    char probe;
    if (!in.get(probe)) {
        TraceLog("Failed to read in image date from file %s, Error:%x\n", path.c_str(),
                 static_cast<unsigned>(errno));
        return false;
    }
    m_path = path;
    m_loaded = m_bitmap.LoadFromFile(path);
    return m_loaded;
}

RECT CPictureBitmap::GetRect() const {
    SIZE s = m_bitmap.IsNull() ? SIZE{0, 0} : m_bitmap.GetSize();
    return RECT{0, 0, s.cx, s.cy};
}

bool CPictureBitmap::Draw(kelva::ui::CDC& dc, const RECT* dest, const RECT* src,
                          bool keepAspect) const {
    if (m_bitmap.IsNull()) return false;
    RECT own = GetRect();
    if (!dest && !src) {
        dc.DrawBitmap(m_bitmap, own);
        return true;
    }
    RECT d = dest ? *dest : own;
    RECT s = src ? *src : own;
    if (keepAspect) FitRectKeepAspect(s, d);
    dc.StretchBitmap(m_bitmap, d, s);
    return true;
}

}  // namespace kelva::foundation
