// Picture buffer and gamma tables: the base layer of the viewer object.
#include "core/MkBMP.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace qel {

static int64_t PaddedRow(int32_t width, int bytesPerPixel) {
    return (int64_t(width) * bytesPerPixel + 3) / 4 * 4;
}

JpegViewClass::JpegViewClass() {
    Picture = static_cast<uint8_t*>(std::calloc(1, pic::InitialSize));
    if (!Picture) throw std::bad_alloc();
    pic::Put32(Picture, pic::AllocSize, pic::InitialSize);
    BuildGammaTables();
}

JpegViewClass::~JpegViewClass() {
    std::free(Picture);
}

void JpegViewClass::EnsureBufferSize(int32_t width, int32_t height, int bytesPerPixel) {
    if (width <= 0 || height <= 0) throw PictureTooLarge();
    const int64_t pixels = int64_t(width) * height;
    if (pixels > MaxPixels) throw PictureTooLarge();
    // width * height * 3 + 7112, or the header plus the padded rows when larger.
    int64_t needed = pixels * 3 + 7112;
    needed = std::max(needed, pic::Bits + PaddedRow(width, bytesPerPixel) * height);
    EnsureAllocSize(needed);
}

void JpegViewClass::EnsureAllocSize(int64_t needed) {
    if (needed > std::numeric_limits<int32_t>::max()) throw PictureTooLarge();
    if (needed <= AllocSize()) return;
    void* grown = std::realloc(Picture, size_t(needed));
    if (!grown) throw PictureTooLarge();
    Picture = static_cast<uint8_t*>(grown);
    pic::Put32(Picture, pic::AllocSize, int32_t(needed));
}

static void FillInfo(uint8_t* p, int32_t width, int32_t height, uint16_t bitCount, int64_t image) {
    std::memset(p + pic::PictureWidth, 0, 80);
    uint8_t* info = p + pic::Info;
    pic::Put32(info, 0, 64);
    pic::Put32(info, 4, width);
    pic::Put32(info, 8, height);
    pic::Put16(info, 12, 1);
    pic::Put16(info, 14, bitCount);
    pic::Put32(info, 20, int32_t(image)); // cbImage; fits: EnsureBufferSize checked w*h*3
    pic::Put32(p, pic::PictureWidth, width);
    pic::Put32(p, pic::PictureHeight, height);
}

void JpegViewClass::PrepareBitmap24(int32_t width, int32_t height) {
    EnsureBufferSize(width, height);
    FillInfo(Picture, width, height, 24, int64_t(width) * height * 3);
    BitsLength = PaddedRow(width, 3) * height;
}

void JpegViewClass::PrepareBitmap8(int32_t width, int32_t height) {
    EnsureBufferSize(width, height, 1);
    FillInfo(Picture, width, height, 8, int64_t(width) * height);
    BitsLength = PaddedRow(width, 1) * height;
    std::memcpy(Picture + pic::ColourTable, GammaPalette, sizeof GammaPalette);
}

void JpegViewClass::BuildGammaTables() {
    if (Gamma > 2.2L) Gamma = 2.2L;
    if (Gamma < 0.0L) Gamma = 0.0L;
    // Gamma 0, or one so small that 1 / Gamma is infinite (0 times it is no number).
    const long double exponent =
        Gamma > 0.0L ? 1.0L / Gamma : std::numeric_limits<long double>::infinity();
    const bool limit = std::isinf(exponent);
    for (int i = 0; i < 256; ++i) {
        long double v;
        if (i == 0)
            v = 0;
        else if (limit)
            v = i == 255 ? 255 : 0; // the curve's limit as the exponent grows without bound
        else
            v = 255.0L * std::exp2l(exponent * std::log2l(i / 255.0L));
        if (v > 255) v = 255;
        const auto b = uint8_t(std::roundl(v));
        GammaTable[i] = b;
        std::memset(GammaPalette[i], b, 4);
    }
    std::memcpy(Picture + pic::ColourTable, GammaPalette, sizeof GammaPalette);
}

} // namespace qel
