// Any bytes as a page bitmap: the reader refuses or gives an image whose
// pixels fill exactly its size, and a small image compresses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialogs/thumbnail_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelva::dialogs;
    BmpImage image;
    const int code = ReadBmp(std::string_view(reinterpret_cast<const char*>(data), size), image);
    if (code != kBmpOk) return 0;
    if (image.width <= 0 || image.height <= 0) __builtin_trap();
    if (image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) __builtin_trap();
    // The pixels came from the file: an image never outgrows it more than
    // three bytes a stored byte.
    if (image.rgb.size() > size * 3) __builtin_trap();
    if (static_cast<size_t>(image.width) * image.height <= 4096 && CompressJpeg(image).empty())
        __builtin_trap();
    return 0;
}
