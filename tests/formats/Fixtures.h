#pragma once
// Pictures for the AVIF, HEIF and JPEG XL reader tests, made on the fly: a PNG
// source written here, encoded by the Debian encoders (avifenc, heif-enc,
// cjxl) or assembled box by box, and the libraries' own decodes of the result
// as the reference the picture buffer is compared with.
#include "core/LoadRequest.h"
#include "core/PictureBuffer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempTree.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qel::test {

// An RGBA picture, 8 or 16 bits per sample, top row first.
struct Rgba {
    int Width = 0, Height = 0;
    int Bits = 8;
    std::vector<uint16_t> Samples; // Width × Height × 4

    uint16_t* At(int x, int y) { return &Samples[(size_t(y) * Width + x) * 4]; }
    const uint16_t* At(int x, int y) const { return &Samples[(size_t(y) * Width + x) * 4]; }
};

// fill(x, y, rgba) sets the four samples of a pixel.
Rgba MakeRgba(int width, int height, int bits,
              const std::function<void(int, int, uint16_t*)>& fill);

// A PNG of the picture: colour type 2 (or 6 with alpha), 8 or 16 bits. An
// EXIF orientation other than 0 adds an eXIf chunk that carries it.
std::string Png(const Rgba& picture, bool alpha, int exifOrientation = 0);

// The picture turned as an EXIF orientation (1 to 8) says: what a viewer shows.
Rgba Oriented(const Rgba& picture, int orientation);

// Runs a program from /usr/bin; throws with its standard error when it fails.
void Tool(const TempTree& t, std::vector<std::string> args);

// The libraries' own decodes, 8 bits per sample, alpha as the file has it.
// AVIF: the first frame, without irot/imir (libavif leaves them to the caller),
// which come back in *angle and *mirror (-1 when absent).
Rgba LibAvif(const std::string& path, int* angle = nullptr, int* mirror = nullptr);
// HEIF: the primary image with the file's transformations.
Rgba LibHeif(const std::string& path);
// JPEG XL: the first frame, upright.
Rgba LibJxl(const std::string& path);

// The picture as the viewer must show it: every pixel composed on the
// background (0x00RRGGBB).
Rgba OnBackground(const Rgba& picture, uint32_t background);

// The largest difference of any sample between the buffer and the picture
// (alpha ignored); the size must match, or the result is 256.
int LargestDifference(const PictureBuffer& buffer, const Rgba& picture);

// A request for a file with the identity gamma table and a grey ramp.
LoadRequest PlainRequest(const std::string& file, uint32_t background = 0x404040);

// The boxes of an ISO base media file, enough to lift the coded picture out of
// a single-image HEIF file and to put several of them into one file again.
struct HeifTile {
    std::string Config; // the whole hvcC box
    std::string Data;   // the coded picture
    int Width = 0, Height = 0;
};
HeifTile HeifTileOf(const std::string& file);

// A HEIF file whose primary item is a grid of columns × rows tiles (all of one
// size; the last column and row are cut to width × height), or a single tile
// when columns and rows are 1; with irot (angle 0 to 3) and imir (mode 0 or 1)
// properties when they are not -1.
std::string HeifGrid(const std::vector<HeifTile>& tiles, int columns, int rows, int width,
                     int height, int angle = -1, int mirror = -1);

} // namespace qel::test
