// AVIF reader. The file is read whole (libavif keeps pointers into it), the
// decoder's own pixel limit is the load's, and every frame is converted by
// libavif to 8-bit BGR(A) (deeper samples rounded by it), or for an HDR
// transfer to 16-bit RGB(A) that PictureRows tone-maps. irot and imir become the EXIF orientation
// PictureRows turns the rows by.
#include "core/AvifReader.h"

#include "core/IsoFile.h"
#include "core/PictureRows.h"

#include <avif/avif.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace qel {

bool LooksLikeAvif(const uint8_t* head, size_t size) {
    return IsoKindOf(head, size) == IsoKind::Avif;
}

namespace {

// The EXIF orientation of a rotation by angle × 90° anti-clockwise followed
// by a mirror (-1 none, 0 top and bottom exchanged, 1 left and right).
int OrientationOf(const avifImage& image) {
    static constexpr int Table[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
    const int angle = image.transformFlags & AVIF_TRANSFORM_IROT ? image.irot.angle & 3 : 0;
    const int mirror = image.transformFlags & AVIF_TRANSFORM_IMIR ? (image.imir.mode & 1) : -1;
    return Table[angle][mirror + 1];
}

SampleTransfer TransferOf(const avifImage& image) {
    if (image.depth <= 8) return SampleTransfer::Sdr;
    switch (image.transferCharacteristics) {
    case AVIF_TRANSFER_CHARACTERISTICS_SMPTE2084:
        return SampleTransfer::Pq;
    case AVIF_TRANSFER_CHARACTERISTICS_HLG:
        return SampleTransfer::Hlg;
    default:
        return SampleTransfer::Sdr;
    }
}

std::string Reason(avifResult r, const avifDecoder* d) {
    if (r == AVIF_RESULT_OUT_OF_MEMORY) return PictureTooLarge().what();
    const std::string detail = d ? d->diag.error : "";
    return OneLine(detail.empty() ? avifResultToString(r)
                                  : std::string(avifResultToString(r)) + ": " + detail);
}

} // namespace

struct AvifFrames::State {
    std::vector<uint8_t> File;
    avifDecoder* Decoder = nullptr;
    ~State() {
        if (Decoder) avifDecoderDestroy(Decoder);
    }
};

AvifFrames::AvifFrames(const LoadRequest& request) : Request(request), S(new State) {}
AvifFrames::~AvifFrames() = default;

LoadResult AvifFrames::Open() {
    FileBytes file = ReadFileBytes(Request);
    if (file.Failure) return *file.Failure;
    S->File = std::move(file.Bytes);
    S->Decoder = avifDecoderCreate();
    if (!S->Decoder) return LoadResult::Failed(PictureTooLarge().what());
    avifDecoder* d = S->Decoder;
    d->maxThreads = DecodeThreads();
    // The exact limit is checked against the container's size below; the
    // library's own stops a coded frame far beyond it.
    d->imageSizeLimit =
        uint32_t(std::clamp<int64_t>(Request.MaxPixels * 2, 1, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
    // Files of older encoders lack boxes the strict rules want (pixi, clap
    // details); they decode fine.
    d->strictFlags = AVIF_STRICT_DISABLED;
    d->ignoreXMP = AVIF_TRUE;
    d->ignoreExif = AVIF_TRUE;
    avifResult r = avifDecoderSetIOMemory(d, S->File.data(), S->File.size());
    if (r == AVIF_RESULT_OK) r = avifDecoderParse(d);
    if (r != AVIF_RESULT_OK) return LoadResult::Failed(Reason(r, d));
    return LoadResult::Done();
}

int AvifFrames::FrameCount() const {
    return S->Decoder ? S->Decoder->imageCount : 0;
}

double AvifFrames::FrameSeconds() const {
    return S->Decoder ? S->Decoder->imageTiming.duration : 0;
}

LoadResult AvifFrames::Next(PictureBuffer& picture) {
    avifDecoder* d = S->Decoder;
    if (!d) return LoadResult::Failed("not opened");
    const avifImage& parsed = *d->image;
    const auto width = int32_t(std::min<uint32_t>(parsed.width, INT32_MAX));
    const auto height = int32_t(std::min<uint32_t>(parsed.height, INT32_MAX));
    const int orientation = OrientationOf(parsed);
    // The decoder's planes, the alpha plane and the converted frame beside the file.
    const int64_t sample = parsed.depth > 8 ? 2 : 1;
    const int64_t pixels = int64_t(width) * height;
    int64_t planeQuarters = 12; // 4:4:4
    if (parsed.yuvFormat == AVIF_PIXEL_FORMAT_YUV422) planeQuarters = 8;
    if (parsed.yuvFormat == AVIF_PIXEL_FORMAT_YUV420) planeQuarters = 6;
    if (parsed.yuvFormat == AVIF_PIXEL_FORMAT_YUV400) planeQuarters = 4;
    if (d->alphaPresent) planeQuarters += 4;
    const bool deepOut = TransferOf(parsed) != SampleTransfer::Sdr;
    const int64_t rgbBytes = (d->alphaPresent ? 4 : 3) * (deepOut ? 2 : 1);
    const int64_t working =
        int64_t(S->File.size()) + pixels * (sample * planeQuarters / 4 + rgbBytes);
    if (PictureRows::BitmapBytes(Request, width, height, false, orientation, working) < 0)
        return LoadResult::Failed(PictureTooLarge().what());
    if (Request.CancelRequested()) return LoadResult::Failed("cancelled");

    const avifResult r = avifDecoderNextImage(d);
    if (r != AVIF_RESULT_OK) return LoadResult::Failed(Reason(r, d));
    const avifImage& image = *d->image;
    // The coded frame may disagree with the container's size.
    if (int64_t(image.width) != width || int64_t(image.height) != height)
        return LoadResult::Failed("frame size differs from the picture's");
    if (Request.CancelRequested()) return LoadResult::Failed("cancelled");

    const bool alpha = image.alphaPlane != nullptr;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, &image);
    RowFormat format;
    const SampleTransfer transfer = TransferOf(image);
    if (transfer != SampleTransfer::Sdr) {
        rgb.depth = 16; // libavif scales to the full 16 bits
        rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
        format = {alpha ? RowLayout::Rgba : RowLayout::Rgb, 16, transfer};
    } else {
        rgb.depth = 8;
        // libyuv's shortcut from 10 and 12 bits is off by up to 2; libavif's own rounds.
        rgb.avoidLibYUV = image.depth > 8 ? AVIF_TRUE : AVIF_FALSE;
        rgb.format = alpha ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
        format = {alpha ? RowLayout::Bgra : RowLayout::Bgr, 8, SampleTransfer::Sdr};
    }
    std::unique_ptr<uint8_t[]> pixelsOut; // every byte written by the conversion
    PictureRows rows(picture, Request);
    try {
        rows.Prepare(width, height, false, orientation, working);
        rgb.rowBytes = uint32_t(width) * avifRGBImagePixelSize(&rgb);
        pixelsOut =
            std::make_unique_for_overwrite<uint8_t[]>(size_t(rgb.rowBytes) * size_t(height));
    } catch (const std::bad_alloc&) {
        return LoadResult::Failed(PictureTooLarge().what());
    } catch (const PictureTooLarge& e) {
        return LoadResult::Failed(e.what());
    }
    rgb.pixels = pixelsOut.get();
    const avifResult converted = avifImageYUVToRGB(&image, &rgb);
    if (converted != AVIF_RESULT_OK) return LoadResult::Failed(Reason(converted, nullptr));
    if (Request.CancelRequested()) return LoadResult::Failed("cancelled");
    rows.PutRows(rgb.pixels, rgb.rowBytes, height, format, DecodeThreads());
    rows.Finish();
    // colr: an ICC profile, or the coded primaries and transfer (nclx).
    if (image.icc.size > 0) {
        picture.Colour.TakeIcc(image.icc.data, image.icc.size);
    } else {
        picture.Colour.Primaries = image.colorPrimaries;
        picture.Colour.Transfer = image.transferCharacteristics;
    }
    return LoadResult::Done();
}

LoadResult LoadAvif(PictureBuffer& picture, const LoadRequest& request) {
    AvifFrames frames(request);
    const LoadResult opened = frames.Open();
    if (opened.IsFailed()) return opened;
    return frames.Next(picture);
}

} // namespace qel
