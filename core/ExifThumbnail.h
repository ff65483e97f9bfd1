#pragma once
// The small JPEG a camera stores in a photograph's EXIF block (IFD1), which
// gives a thumbnail without decoding the photograph where it is large enough.
#include "platform/pm/DeviceBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

struct ExifPreview {
    std::vector<uint8_t> Jpeg;     // the embedded JPEG's bytes
    int Orientation = 1;           // IFD0's, which the preview shares
    int32_t Width = 0, Height = 0; // the photograph's own size as stored (SOF)
};

// Walks the head of a JPEG file (bounded) for the first EXIF APP1 and the
// frame header; false when there is no usable preview.
bool ReadExifPreview(const std::string& fileName, ExifPreview& out);

// Decodes a small JPEG held in memory the right way up for orientation;
// "" or the reason it is refused (larger than maxPixels, damaged, CMYK).
std::string DecodeJpegBytes(const std::vector<uint8_t>& jpeg, int orientation, int64_t maxPixels,
                            pm::DeviceBitmap& out);

} // namespace qel
