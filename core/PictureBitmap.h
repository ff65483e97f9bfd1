#pragma once
// The picture buffer as the drawing code renders it, and plain BMP output of it.
#include "platform/pm/DeviceBitmap.h"
#include "core/PictureBuffer.h"

#include <string>

namespace qel {

// Decodes Info and ColourTable (the 1088 bytes up to Bits) and BitsLength bytes
// of Bits; returns "" or the reason the bitmap is refused.
std::string DecodePictureBuffer(const PictureBuffer& picture, pm::DeviceBitmap& out);

// A plain 24-bit Windows BMP: 40-byte header, bottom-up, rows padded to 4 bytes.
bool WriteBmp24(const pm::DeviceBitmap& bitmap, const std::string& path);

} // namespace qel
