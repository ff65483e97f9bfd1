#pragma once
// The picture buffer as the drawing code renders it, and plain BMP output of it.
#include "platform/pm/DeviceBitmap.h"
#include "core/PictureBuffer.h"

#include <string>

namespace qel {

// Decodes Info and ColourTable (the 1088 bytes up to Bits) and BitsLength bytes
// of Bits; returns "" or the reason the bitmap is refused.
std::string DecodePictureBuffer(const PictureBuffer& picture, pm::DeviceBitmap& out);

// The 54 bytes in front of the rows of a plain 24-bit Windows BMP of this size
// (file header and 40-byte info header); false when there is no such file.
bool Bmp24Header(int32_t width, int32_t height, uint8_t (&head)[54]);

// A plain 24-bit Windows BMP: 40-byte header, bottom-up, rows padded to 4 bytes.
bool WriteBmp24(const pm::DeviceBitmap& bitmap, const std::string& path);

} // namespace qel
