#pragma once
// Picture dumps: the picture buffer as a BMP file, for tests and scripts.
#include "core/PictureBuffer.h"

#include <string>

namespace qel {

// "BM", file size, 4 zero bytes, offBits 1102, then the buffer from Info to the
// end of the bits the last load wrote. Returns "" or why it was not written.
std::string WriteBufferDump(const PictureBuffer& picture, const std::string& path);

} // namespace qel
