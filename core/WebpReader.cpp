// WebP reader. A still picture goes through the incremental decoder, fed a
// slice of the file at a time, so that a load can be cancelled between
// slices and a cut file shows the rows it holds; an animation through the
// library's animation decoder, which composes each frame on its canvas.
#include "core/WebpReader.h"

#include "core/IsoFile.h"
#include "core/PictureRows.h"
#include "platform/os/File.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace qel {

namespace {

// Bytes handed to the decoder between two looks at the cancel flag.
constexpr size_t Slice = 256 << 10;

const char* StatusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid WebP parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "damaged WebP data";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "unsupported WebP feature";
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "WebP file ends too soon";
    default:
        return "damaged WebP file";
    }
}

// The decoder and the output rows it allocated into the caller's buffer record.
struct IncrementalDecoder {
    WebPDecoderConfig Config{};
    WebPIDecoder* Decoder = nullptr;
    ~IncrementalDecoder() {
        if (Decoder) WebPIDelete(Decoder);
        WebPFreeDecBuffer(&Config.output);
    }
};

LoadResult LoadStill(PictureBuffer& picture, const LoadRequest& request,
                     const std::vector<uint8_t>& data, const WebPBitstreamFeatures& features) {
    const int32_t w = features.width, h = features.height;
    const bool alpha = features.has_alpha != 0;
    // The library's output rows, and a lossless picture's own ARGB plane.
    const int64_t output = int64_t(w) * h * (alpha ? 4 : 3);
    const int64_t plane = features.format == 1 ? 0 : int64_t(w) * h * 4;
    const int64_t working = int64_t(data.size()) + output + plane;
    PictureRows rows(picture, request);
    rows.Prepare(w, h, false, 1, working);

    IncrementalDecoder idec;
    if (!WebPInitDecoderConfig(&idec.Config)) return LoadResult::Failed("WebP library mismatch");
    idec.Config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
    idec.Decoder = WebPINewDecoder(&idec.Config.output);
    if (!idec.Decoder) return LoadResult::Failed(PictureTooLarge().what());
    const RowFormat format{alpha ? RowLayout::Bgra : RowLayout::Bgr};
    int put = 0;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (size_t fed = 0; fed < data.size() && status == VP8_STATUS_SUSPENDED;) {
        if (request.CancelRequested()) return LoadResult::Failed("cancelled");
        fed = std::min(data.size(), fed + Slice);
        status = WebPIUpdate(idec.Decoder, data.data(), fed);
        int lastY = 0, width = 0, height = 0, stride = 0;
        const uint8_t* out = WebPIDecGetRGB(idec.Decoder, &lastY, &width, &height, &stride);
        if (!out || width != w || height != h) continue;
        for (; put < std::min(lastY, h); ++put)
            rows.PutRow(out + int64_t(put) * stride, format);
    }
    rows.Finish();
    if (status == VP8_STATUS_OK) return LoadResult::Done();
    if (put == 0) return LoadResult::Failed(StatusText(status));
    return LoadResult::Partial(std::string(StatusText(status)) + " (" + std::to_string(put) +
                               " of " + std::to_string(h) + " rows)");
}

// The ICCP chunk of an extended file (the demuxer checks the container).
void ReadProfile(const std::vector<uint8_t>& data, PictureColour& into) {
    const WebPData whole{data.data(), data.size()};
    WebPDemuxer* demux = WebPDemux(&whole);
    if (!demux) return;
    WebPChunkIterator chunk;
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) &&
        WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        into.TakeIcc(chunk.chunk.bytes, chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
}

} // namespace

bool LooksLikeWebp(const uint8_t* head, size_t size) {
    return size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

struct WebpFrames::Decoder {
    WebPAnimDecoder* Anim = nullptr;
    ~Decoder() {
        if (Anim) WebPAnimDecoderDelete(Anim);
    }
};

WebpFrames::WebpFrames() = default;
WebpFrames::~WebpFrames() = default;

int64_t WebpFrames::WorkingBytes() const {
    // The file, the library's canvas and its copy of the previous canvas
    // (the disposal of the frame before), and one frame's decode at most a canvas.
    return int64_t(Data.size()) + 3 * int64_t(CanvasWidth) * CanvasHeight * 4;
}

LoadResult WebpFrames::Open(std::vector<uint8_t> data, const LoadRequest& request) {
    Data = std::move(data);
    const WebPData whole{Data.data(), Data.size()};
    // The canvas size and frame count from the container before anything is
    // allocated for them.
    WebPDemuxer* demux = WebPDemux(&whole);
    if (!demux) return LoadResult::Failed("damaged WebP animation");
    const auto w = int64_t(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
    const auto h = int64_t(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
    const auto frames = int64_t(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
    WebPDemuxDelete(demux);
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
        return LoadResult::Failed("WebP canvas of no size");
    Profile.Clear();
    ReadProfile(Data, Profile);
    if (frames <= 0) return LoadResult::Failed("WebP animation without a frame");
    CanvasWidth = int32_t(w);
    CanvasHeight = int32_t(h);
    if (PictureRows::BitmapBytes(request, CanvasWidth, CanvasHeight, false, 1, WorkingBytes()) < 0)
        throw PictureTooLarge();
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return LoadResult::Failed("WebP library mismatch");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    Anim = std::make_unique<Decoder>();
    Anim->Anim = WebPAnimDecoderNew(&whole, &options);
    if (!Anim->Anim) return LoadResult::Failed("damaged WebP animation");
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(Anim->Anim, &info)) Loops = int32_t(info.loop_count & 0xFFFF);
    Count = int32_t(std::min<int64_t>(frames, INT32_MAX));
    return LoadResult::Done();
}

// Frame number's rectangle on the canvas (1 is the first), and whether it is
// cleared to transparent before the next frame.
FrameArea WebpFrames::FrameRect(int32_t number, bool* disposes) const {
    WebPIterator it;
    FrameArea a;
    if (!WebPDemuxGetFrame(WebPAnimDecoderGetDemuxer(Anim->Anim), number, &it)) return a;
    a.Left = std::clamp(it.x_offset, 0, CanvasWidth);
    a.Top = std::clamp(it.y_offset, 0, CanvasHeight);
    a.Width = std::clamp(it.width, 0, CanvasWidth - a.Left);
    a.Height = std::clamp(it.height, 0, CanvasHeight - a.Top);
    if (disposes) *disposes = it.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND;
    WebPDemuxReleaseIterator(&it);
    return a;
}

LoadResult WebpFrames::Next() {
    if (!Anim || !Anim->Anim || !WebPAnimDecoderHasMoreFrames(Anim->Anim)) {
        Shown = Count;
        return LoadResult::Failed("no more frames");
    }
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(Anim->Anim, &canvas, &timestamp) || !canvas) {
        Shown = Count;
        return LoadResult::Failed("damaged WebP frame " + std::to_string(Shown + 1));
    }
    ++Shown;
    Area = FrameRect(Shown, nullptr);
    bool cleared = false;
    const FrameArea before = Shown > 1 ? FrameRect(Shown - 1, &cleared) : FrameArea{};
    if (cleared) Area = Area.Union(before);
    Pixels = canvas;
    Timestamp = timestamp;
    return LoadResult::Done();
}

LoadResult LoadWebp(PictureBuffer& picture, const LoadRequest& request) {
    std::vector<uint8_t> data;
    try {
        os::BinaryFile file(request.FileName);
        const int64_t size = file.Size();
        // The file is held whole while it decodes: it counts against the budget.
        if (size > LoadLimit(request.MaxPixels).Bytes()) throw PictureTooLarge();
        data.resize(size_t(size));
        file.ReadExact(data.data(), data.size());
    } catch (const PictureTooLarge&) {
        throw;
    } catch (const std::exception& e) {
        return LoadResult::Failed(e.what());
    }
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
    if (status != VP8_STATUS_OK) return LoadResult::Failed(StatusText(status));
    if (features.width <= 0 || features.height <= 0)
        return LoadResult::Failed("WebP picture of no size");
    ReadProfile(data, picture.Colour);
    if (!features.has_animation) return LoadStill(picture, request, data, features);

    WebpFrames frames;
    const LoadResult opened = frames.Open(std::move(data), request);
    if (opened.IsFailed()) return opened;
    if (request.CancelRequested()) return LoadResult::Failed("cancelled");
    const LoadResult first = frames.Next();
    if (first.IsFailed()) return first;
    PictureRows rows(picture, request);
    rows.Prepare(frames.Width(), frames.Height(), false, 1, frames.WorkingBytes());
    rows.PutRows(frames.Canvas(), int64_t(frames.Width()) * 4, frames.Height(), {RowLayout::Rgba},
                 DecodeThreads());
    rows.Finish();
    return first;
}

} // namespace qel
