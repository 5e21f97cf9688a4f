// The program's bitmap, icon and animation resources: image files named by
// resource id in one folder ("bitmap_<id>.png", "icon_<id>.png",
// "animation_<id>.png"), read through the image loader. The system icons
// of message boxes are icons too, under their own ids. GUI thread only.
#pragma once

#include <string>

#include "ui/dc.h"

namespace kelva::ui {

inline constexpr UINT IDI_HAND = 32513;
inline constexpr UINT IDI_QUESTION = 32514;
inline constexpr UINT IDI_EXCLAMATION = 32515;
inline constexpr UINT IDI_ASTERISK = 32516;

// The folder holding the resource files. Until set: the environment
// variable KELVA_RESOURCE_DIR, else "res" beside the executable.
void SetResourceFolder(const std::string& folder);
std::string GetResourceFolder();

// False (bmp unchanged) when the resource does not exist or cannot be read.
bool LoadBitmapResource(UINT id, CBitmap& bmp);
bool LoadIconResource(UINT id, CBitmap& icon);
// An animation: its frames side by side in one picture.
bool LoadAnimationResource(UINT id, CBitmap& strip);

}  // namespace kelva::ui
