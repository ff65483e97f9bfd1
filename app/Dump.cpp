/*
 * Writes a picture buffer to disk as a BMP in two ways. The raw dump puts a 14-byte file header
 * before the buffer's own bytes from Info on, so the bits stay as stored. The drawn dump has
 * pm::DecodeBitmapPieces feed a sink that turns 32-bit pixels into padded 24-bit rows: Start
 * writes the header, Pixels appends, and Finish closes the file and gives the first failure.
 */
#include "app/Dump.h"

#include "core/PictureBitmap.h"
#include "platform/pm/DeviceBitmap.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace qel {

std::string WriteBufferDump(const PictureBuffer& picture, const std::string& path) {
    const int64_t end = int64_t(pic::Bits) + picture.BitsLength;
    // A negative length, or bits reaching past the allocation, would make the fwrite below read
    // outside the buffer.
    if (picture.BitsLength < 0 || end > picture.AllocSize())
        return "picture buffer is inconsistent";
    const int64_t body = end - pic::Info;
    const int64_t fileSize = 14 + body;
    if (fileSize > std::numeric_limits<uint32_t>::max()) return "picture too large for a BMP file";
    uint8_t head[14] = {'B', 'M'};
    // The size field is unsigned: the casts keep the bit pattern of sizes from 2 GiB up to the
    // 32-bit limit.
    pic::Put32(head, 2, int32_t(uint32_t(fileSize)));
    pic::Put32(head, 10, 14 + (pic::Bits - pic::Info));
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!out) return "cannot write " + path;
    const bool ok =
        std::fwrite(head, 1, sizeof head, out.get()) == sizeof head &&
        std::fwrite(picture.Data() + pic::Info, 1, size_t(body), out.get()) == size_t(body);
    // The close comes first in the test so that it happens even after a short write; it also
    // flushes, so a full disk may show only here.
    if (std::fclose(out.release()) != 0 || !ok) return "cannot write " + path;
    return {};
}

namespace {

// Pieces of the bitmap as the rows of a 24-bit BMP file, each piece in one write.
class Bmp24Rows final : public pm::PixelSink {
  public:
    explicit Bmp24Rows(const std::string& path) : Path(path) {}

    bool Start(int32_t width, int32_t height) override {
        uint8_t head[54];
        if (!Bmp24Header(width, height, head)) return Fail("picture too large for a BMP file");
        Out.reset(std::fopen(Path.c_str(), "wb"));
        if (!Out) return Fail("cannot write " + Path);
        Width = width;
        // Bytes that bring a row to a multiple of 4: width 5 gives 15 bytes, and -15 & 3 is 1.
        Padding = int(-(int64_t(width) * 3) & 3);
        return Write(head, sizeof head);
    }

    // Pieces must arrive in order and without gaps, since the bytes are only appended; first
    // serves just to find the column. It may lie inside a row: with width 5, first 7 starts at
    // column 2.
    bool Pixels(int64_t first, int64_t count, const uint32_t* pixels) override {
        // Three bytes a pixel, and the padding of every row that ends here.
        const size_t most = size_t(count) * 3 + size_t(count / Width + 1) * 3;
        if (Bytes.size() < most) Bytes.resize(most);
        uint8_t* to = Bytes.data();
        int64_t x = first % Width;
        for (int64_t i = 0; i < count; ++i) {
            to[0] = uint8_t(pixels[i]);
            to[1] = uint8_t(pixels[i] >> 8);
            to[2] = uint8_t(pixels[i] >> 16);
            to += 3;
            if (++x == Width) {
                for (int k = 0; k < Padding; ++k)
                    *to++ = 0;
                x = 0;
            }
        }
        return Write(Bytes.data(), size_t(to - Bytes.data()));
    }

    // "" or why the file is not whole.
    std::string Finish() {
        // An earlier reason is kept over a failed close.
        if (Out && std::fclose(Out.release()) != 0 && Why.empty()) Why = "cannot write " + Path;
        return Why;
    }

  private:
    bool Fail(std::string why) {
        Why = std::move(why);
        return false;
    }
    bool Write(const uint8_t* p, size_t n) {
        return std::fwrite(p, 1, n, Out.get()) == n || Fail("cannot write " + Path);
    }

    std::string Path, Why;
    std::unique_ptr<FILE, int (*)(FILE*)> Out{nullptr, std::fclose};
    // Not 0, as Pixels divides by it.
    int64_t Width = 1;
    int Padding = 0;
    std::vector<uint8_t> Bytes;
};

} // namespace

PictureDump WritePictureDump(const PictureBuffer& picture, const std::string& path,
                             int64_t piecePixels) {
    const uint8_t* p = picture.Data();
    // A length beyond the allocation is cut here, not refused as in WriteBufferDump; an allocation
    // ending before Bits gives a negative count.
    const int64_t bits =
        std::min<int64_t>(picture.BitsLength, int64_t(picture.AllocSize()) - pic::Bits);
    if (bits < 0) return {true, "no bitmap"};
    Bmp24Rows file(path);
    std::string why = pm::DecodeBitmapPieces(p + pic::Info, pic::Bits - pic::Info, p + pic::Bits,
                                             size_t(bits), piecePixels, file);
    if (!why.empty()) return {true, std::move(why)};
    return {false, file.Finish()};
}

} // namespace qel
