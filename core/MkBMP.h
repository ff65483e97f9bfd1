#pragma once
// The three reader layers of the viewer object: gamma tables and picture buffer,
// the PNG/MNG decoder, the BMP reader.
#include "core/LoadResult.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace qel {

class tMingBMPObject;

// Picture buffer layout (offsets in bytes, little-endian integers).
namespace pic {
constexpr int32_t AllocSize = 0;
constexpr int32_t ShownWidth = 4;
constexpr int32_t ShownHeight = 8;
constexpr int32_t PictureWidth = 12;
constexpr int32_t PictureHeight = 16;
constexpr int32_t Info = 20;
constexpr int32_t ColourTable = 84;
constexpr int32_t Bits = 1108;
constexpr int32_t InitialSize = 3150848;

inline int32_t Get32(const uint8_t* p, int32_t at) {
    uint32_t v = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                 uint32_t(p[at + 3]) << 24;
    return int32_t(v);
}
inline void Put32(uint8_t* p, int32_t at, int32_t value) {
    uint32_t v = uint32_t(value);
    p[at] = uint8_t(v);
    p[at + 1] = uint8_t(v >> 8);
    p[at + 2] = uint8_t(v >> 16);
    p[at + 3] = uint8_t(v >> 24);
}
inline void Put16(uint8_t* p, int32_t at, uint16_t v) {
    p[at] = uint8_t(v);
    p[at + 1] = uint8_t(v >> 8);
}
} // namespace pic

constexpr int64_t DefaultMaxPixels = 700'000'000;

// The JPEG library's records for one decode; defined by the JPEG reader so that
// the library's types stay out of this header.
struct JpegStateRecord;
struct JpegStateDeleter {
    void operator()(JpegStateRecord* state) const;
};

class JpegViewClass {
  public:
    JpegViewClass();
    virtual ~JpegViewClass();
    JpegViewClass(const JpegViewClass&) = delete;
    JpegViewClass& operator=(const JpegViewClass&) = delete;

    long double Gamma = 1.0L;
    std::unique_ptr<JpegStateRecord, JpegStateDeleter> JpegState;
    std::string FileName;
    uint8_t* Picture = nullptr;
    uint8_t GammaPalette[256][4] = {};
    uint8_t GammaTable[256] = {};
    // Bytes of Bits that the last load wrote (padded rows, or a BMP file's bits).
    int64_t BitsLength = 0;
    // Largest bitmap a load may ask for (--max-megapixels).
    int64_t MaxPixels = DefaultMaxPixels;

    // Throws PictureTooLarge when the size is invalid, beyond MaxPixels, beyond
    // the buffer's signed 32-bit sizes, or cannot be allocated. bytesPerPixel
    // gives the rows the caller writes (1 for the 8-bit form).
    void EnsureBufferSize(int32_t width, int32_t height, int bytesPerPixel = 3);
    // Grows the block to at least `needed` bytes (never shrinks); PictureTooLarge
    // beyond the signed 32-bit AllocSize or when memory runs out.
    void EnsureAllocSize(int64_t needed);
    void PrepareBitmap24(int32_t width, int32_t height);
    void PrepareBitmap8(int32_t width, int32_t height);
    void BuildGammaTables();

    int32_t AllocSize() const { return pic::Get32(Picture, pic::AllocSize); }
    int32_t PictureWidth() const { return pic::Get32(Picture, pic::PictureWidth); }
    int32_t PictureHeight() const { return pic::Get32(Picture, pic::PictureHeight); }

    LoadResult LoadJpeg();
};

class MingViewClass : public JpegViewClass {
  public:
    MingViewClass();
    ~MingViewClass() override;

    tMingBMPObject* Decoder = nullptr;

    void PassGammaToDecoder();
    LoadResult LoadPng();
};

class BitmapViewClass : public MingViewClass {
  public:
    LoadResult LoadBmp();
};

} // namespace qel
