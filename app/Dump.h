#pragma once
// Picture dumps: the picture buffer as a BMP file, and the picture as drawn,
// for tests and scripts.
#include "core/PictureBuffer.h"

#include <string>

namespace qel {

// "BM", file size, 4 zero bytes, offBits 1102, then the buffer from Info to the
// end of the bits the last load wrote. Returns "" or why it was not written.
std::string WriteBufferDump(const PictureBuffer& picture, const std::string& path);

struct PictureDump {
    bool Refused = false; // the drawing code refuses the bitmap; no file was made
    std::string Reason;   // "" when the file is written
};

// The picture as drawn at 100 %: DecodePictureBuffer's bitmap as WriteBmp24
// writes it, made from the buffer a band of rows (at most piecePixels pixels)
// at a time, so that the dump takes little more memory than the buffer itself.
PictureDump WritePictureDump(const PictureBuffer& picture, const std::string& path,
                             int64_t piecePixels = int64_t(1) << 19);

} // namespace qel
