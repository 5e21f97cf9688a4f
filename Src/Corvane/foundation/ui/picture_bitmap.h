// CPictureBitmap: one picture read from an image file (the JPEG thumbnails
// of favourite pages, or a BMP), drawn unscaled or stretched, with its
// aspect ratio kept when asked. FitRectKeepAspect is the rule the image
// buttons use too. GUI thread only.
#pragma once

#include <string>

#include "ui/dc.h"

namespace kelva::foundation {

// Shrinks dest to src's aspect ratio and centres it in the space it had
// (integer arithmetic, divisions truncate). src must not be empty.
void FitRectKeepAspect(const RECT& src, RECT& dest);

class CPictureBitmap {
  public:
    CPictureBitmap() = default;
    ~CPictureBitmap() { Clear(); }
    CPictureBitmap(const CPictureBitmap&) = delete;
    CPictureBitmap& operator=(const CPictureBitmap&) = delete;

    // True when the file was decoded. Failures to open or read the file
    // leave a trace line; an empty file or one that is no picture does not.
    bool LoadFromFile(const std::string& path);
    void Clear();
    bool IsLoaded() const { return m_loaded; }
    // The file last loaded: also kept when its decoding failed.
    const std::string& GetPath() const { return m_path; }
    // (0, 0, width, height); empty without a picture.
    RECT GetRect() const;
    const kelva::ui::CBitmap& Bitmap() const { return m_bitmap; }

    // With neither rectangle: the picture unscaled at the origin. With
    // dest only, or both: the source part (the whole picture by default)
    // stretched into dest, narrowed first to the picture's aspect when
    // keepAspect. False when no picture is held.
    bool Draw(kelva::ui::CDC& dc, const RECT* dest = nullptr, const RECT* src = nullptr,
              bool keepAspect = false) const;

  private:
    kelva::ui::CBitmap m_bitmap;
    bool m_loaded = false;
    std::string m_path;
};

}  // namespace kelva::foundation
