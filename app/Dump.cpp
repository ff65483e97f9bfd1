/*
 * Writes a picture buffer out as a BMP file: a 14-byte file header, then the buffer's own bytes
 * unconverted.
 */
#include "app/Dump.h"

#include <cstdio>
#include <limits>
#include <memory>

namespace qel {

std::string WriteBufferDump(const PictureBuffer& picture, const std::string& path) {
    const int64_t end = int64_t(pic::Bits) + picture.BitsLength;
    // Both size checks come before the open, so a refused picture leaves a file already at path
    // untouched.
    if (picture.BitsLength < 0 || end > picture.AllocSize())
        return "picture buffer is inconsistent";
    const int64_t body = end - pic::Info;
    const int64_t fileSize = 14 + body;
    if (fileSize > std::numeric_limits<uint32_t>::max()) return "picture too large for a BMP file";
    uint8_t head[14] = {'B', 'M'};
    pic::Put32(head, 2, int32_t(uint32_t(fileSize)));
    pic::Put32(head, 10, 14 + (pic::Bits - pic::Info));
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!out) return "cannot write " + path;
    const bool ok =
        std::fwrite(head, 1, sizeof head, out.get()) == sizeof head &&
        std::fwrite(picture.Data() + pic::Info, 1, size_t(body), out.get()) == size_t(body);
    // Closing flushes what stdio still buffers, so a full disk may show only here; release() keeps
    // the deleter from closing twice.
    if (std::fclose(out.release()) != 0 || !ok) return "cannot write " + path;
    return {};
}

} // namespace qel
