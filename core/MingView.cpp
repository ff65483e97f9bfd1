// PNG/MNG layer of the viewer object: drives the decoder over a file into a buffer.
#include "core/MkBMP.h"

#include "png/MiNG.h"

namespace qel {

// Runs one PNG decoder over a file into the caller's buffer and turns the way it stopped into a
// load result. The decoder lives as long as the viewer object, so its palette outlasts a load,
// while LoadPng puts in the request's gamma table and cancel flag each time. The header sizes the
// bitmap before any row is decoded; colour information and completion follow.
MingViewClass::MingViewClass() {
    Decoder = new tMingBMPObject(Picture.Data());
    PassGammaToDecoder();
}

MingViewClass::~MingViewClass() {
    delete Decoder;
}

void MingViewClass::PassGammaToDecoder() {
    std::memcpy(Decoder->DisplayGamma, GammaTable, sizeof GammaTable);
}

// Takes the decoder's table, not GammaTable. LoadPng overwrites that table with its request's, so
// a later Request carries the last one loaded unless PassGammaToDecoder ran in between.
LoadRequest MingViewClass::Request(std::string fileName, PictureKinds kind) const {
    LoadRequest r = JpegViewClass::Request(std::move(fileName), kind);
    std::memcpy(r.DisplayGamma, Decoder->DisplayGamma, sizeof r.DisplayGamma);
    return r;
}

// Both palette copies below take their length from PngPalette, so the decoder's array must be
// exactly as large.
static_assert(sizeof(PngPalette) == sizeof(ChunkRecord::Palette));

PngPalette MingViewClass::CarriedPalette() const {
    PngPalette p;
    std::memcpy(p.Entries.data(), Decoder->PaletteChunk.Palette, sizeof p);
    return p;
}

void MingViewClass::CarryPalette(const PngPalette& palette) {
    std::memcpy(Decoder->PaletteChunk.Palette, palette.Entries.data(), sizeof palette);
}

bool MingViewClass::ReadPaletteImage() const {
    return Decoder->HeaderChunk.Ihdr.ColourType == 3;
}

LoadResult MingViewClass::LoadPng(PictureBuffer& into, const LoadRequest& in) {
    tMingBMPObject& d = *Decoder;
    // Whatever happens, the stream and the row buffers are released and the file closed.
    struct Cleanup {
        tMingBMPObject& Of;
        ~Cleanup() {
            Of.FinishImage();
            Of.CloseFile();
            // The flag is the caller's and the decoder outlives the load: no pointer to it may
            // stay behind.
            Of.CancelFlag = nullptr;
        }
    } cleanup{d};
    std::memcpy(d.DisplayGamma, in.DisplayGamma, sizeof d.DisplayGamma);
    d.CancelFlag = in.Cancel;

    d.OpenFile(in.FileName);
    d.FindImageHeader();
    const IhdrLayout& ihdr = d.HeaderChunk.Ihdr;
    if (d.Stop == DecodeStop::None && !tMiNGObject::RefuseReason(ihdr)) {
        // Rounded up to four pixels, so rows of three bytes a pixel end on a four-byte boundary:
        // width 5 gives 8 pixels, 24 bytes.
        const int32_t padded = (ihdr.Width + 3) / 4 * 4; // RefuseReason keeps this in range
        const LoadLimit limit(in.MaxPixels, tMiNGObject::WorkingBytes(ihdr));
        try {
            into.PrepareBitmap24(padded, ihdr.Height, limit);
        } catch (const PictureTooLarge& e) {
            return LoadResult::Failed(e.what());
        }
        // What the budget leaves once the decoder's working bytes and the bitmap are taken off.
        d.SpareBytes = limit.Bytes() - limit.Working - PictureBuffer::BytesFor(padded, ihdr.Height);
        d.PaddedWidth = padded;
        d.BitmapHeight = ihdr.Height;
        d.BitsSize = int32_t(int64_t(padded) * ihdr.Height * 3); // PrepareBitmap24 checked it
        d.Target = into.Data();
    }
    if (d.Stop == DecodeStop::None) {
        d.StartImage(d.HeaderChunk); // a header RefuseReason names is refused here
        while (!d.ImageDone())
            d.DecodeRow();
    }

    // An sRGB chunk says what an untagged picture is taken for anyway.
    into.Colour.GreyFile = ihdr.ColourType == 0 || ihdr.ColourType == 4;
    if (!d.SrgbChunk) {
        into.Colour.Dropped = d.IccProblem;
        into.Colour.TakeIcc(d.IccProfile.data(), d.IccProfile.size());
    }
    switch (d.Stop) {
    case DecodeStop::None:
        d.CompleteBitmap();
        return LoadResult::Done();
    // These fail whatever RowsDecoded says, and the bitmap is not completed.
    case DecodeStop::OpenFailed:
    case DecodeStop::NoImageHeader:
    case DecodeStop::Refused:
    case DecodeStop::Cancelled:
        return LoadResult::Failed(d.StopReason);
    case DecodeStop::CorruptData:
    case DecodeStop::DataEnded:
        break;
    }
    // Damaged or cut-off data still gives a partial picture if at least one row was decoded.
    if (d.RowsDecoded == 0) return LoadResult::Failed(d.StopReason);
    d.CompleteBitmap();
    return LoadResult::Partial(d.StopReason);
}

} // namespace qel
