#pragma once
// The three reader layers of the viewer object: gamma tables and the shown
// picture buffer, the PNG/MNG decoder, the BMP reader.
//
// Each reader writes the buffer it is given and reads only the request (file
// name, gamma tables, size limit, cancel flag), plus the reader state kept in
// the object (the JPEG library's records, the PNG decoder and its palette
// carry-over); one load runs at a time. The forms without arguments load
// FileName into Picture with the object's own tables.
#include "core/LoadRequest.h"
#include "core/LoadResult.h"
#include "core/PictureBuffer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace qel {

class tMingBMPObject;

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
    PictureBuffer Picture; // the picture shown
    GreyPalette GammaPalette = {};
    uint8_t GammaTable[256] = {};
    // Largest bitmap a load may ask for (--max-megapixels).
    int64_t MaxPixels = DefaultMaxPixels;
    // The pane's background as 0x00RRGGBB, carried in every request.
    uint32_t Background = DefaultBackground;
    // The display's colours every request carries; none while colours are
    // not managed (the dump modes).
    std::shared_ptr<const DisplayColours> Display;

    // Clamps Gamma and rebuilds both tables; the shown buffer's colour table
    // follows only while it holds the grey ramp (never a BMP's own table).
    void BuildGammaTables();

    // A load of fileName as kind with the object's tables and limit as they are now.
    virtual LoadRequest Request(std::string fileName, PictureKinds kind) const;

    LoadResult LoadJpeg(PictureBuffer& into, const LoadRequest& in);
    LoadResult LoadJpeg() { return LoadJpeg(Picture, Request(FileName, PictureKinds::Jpeg)); }
};

// The PNG decoder lends the palette of the last palette image it read to one
// without a palette of its own: red, green, blue and alpha of each entry.
struct PngPalette {
    std::array<int32_t, 256 * 4> Entries{};
    bool operator==(const PngPalette&) const = default;
};

class MingViewClass : public JpegViewClass {
  public:
    MingViewClass();
    ~MingViewClass() override;

    tMingBMPObject* Decoder = nullptr;

    void PassGammaToDecoder();
    // Also takes the decoder's DisplayGamma, which the PNG reader applies.
    LoadRequest Request(std::string fileName, PictureKinds kind) const override;

    LoadResult LoadPng(PictureBuffer& into, const LoadRequest& in);
    LoadResult LoadPng() { return LoadPng(Picture, Request(FileName, PictureKinds::Png)); }

    // The palette the next palette image without one of its own would show.
    PngPalette CarriedPalette() const;
    // Loads taken out of their order lend the palette themselves: the next
    // PNG load starts from this one.
    void CarryPalette(const PngPalette& palette);
    // Whether the image the PNG decoder read last is a palette image.
    bool ReadPaletteImage() const;
};

class BitmapViewClass : public MingViewClass {
  public:
    LoadResult LoadBmp(PictureBuffer& into, const LoadRequest& in);
    LoadResult LoadBmp() { return LoadBmp(Picture, Request(FileName, PictureKinds::Bmp)); }
};

} // namespace qel
