#pragma once
// Pictures the right way up: the EXIF Orientation tag of a JPEG (1 to 8) and
// the placing of decoded rows into the upright bitmap, so that the picture
// buffer always holds the picture as it is meant to be seen.
#include <cstddef>
#include <cstdint>

namespace qel {

// The Orientation tag (IFD0, 0x0112) of an APP1 payload: "Exif", two zero
// bytes, then a TIFF block in either byte order. 1 for anything else: no EXIF,
// a damaged block, a value outside 1 to 8, a tag beyond the payload.
int ExifOrientation(const uint8_t* payload, size_t size);

// Where the rows of a picture stored Width x Height (as decoded, top row
// first) go in an upright bottom-up bitmap of padded rows. Orientations 5 to 8
// turn rows into columns: the bitmap is then Height x Width. Pixels of 1, 3
// or 4 bytes.
class UprightRows {
  public:
    UprightRows(int orientation, int32_t width, int32_t height, int bytesPerPixel);

    bool Turned() const { return Orientation >= 5; }
    int32_t UprightWidth() const { return Turned() ? Height : Width; }
    int32_t UprightHeight() const { return Turned() ? Width : Height; }

    // Where decoded row y goes when rows stay rows (not Turned): decode into it,
    // then Finish it.
    uint8_t* Row(uint8_t* bits, int64_t rowBytes, int32_t y) const;
    // Mirrors a row in place where the orientation mirrors it (2 and 3).
    void Finish(uint8_t* row) const;
    // Turned: count decoded rows from y on (rows[i] is row y + i) to their
    // columns, in blocks that keep both sides in the cache: one pass.
    void Place(uint8_t* bits, int64_t rowBytes, const uint8_t* const* rows, int32_t y,
               int32_t count) const;

  private:
    int Orientation;
    int32_t Width, Height;
    int Bytes;
};

} // namespace qel
