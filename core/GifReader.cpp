// GIF reader: giflib's record-level interface, one frame at a time. The whole
// file is never slurped: a file of many frames costs only the frames read.
#include "core/GifReader.h"

#include "core/IsoFile.h"
#include "core/PictureRows.h"
#include "platform/os/File.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace qel {

// giflib reads a data sub-block's length, then its at most 255 bytes: a
// system call each would cost more than the decode, so reads come from here.
constexpr size_t ReadAhead = 64 << 10;

struct GifFrames::File {
    os::BinaryFile Source;
    GifFileType* Gif = nullptr;
    std::vector<uint8_t> Buffer = std::vector<uint8_t>(ReadAhead);
    size_t At = 0, Held = 0;
    ~File() {
        if (Gif) DGifCloseFile(Gif, nullptr);
    }
};

namespace {

// giflib's reads; an exception must not cross its C frames.
int ReadBytes(GifFileType* gif, GifByteType* to, int count) {
    auto* file = static_cast<GifFrames::File*>(gif->UserData);
    size_t got = 0;
    try {
        while (got < size_t(count)) {
            if (file->At == file->Held) {
                file->At = 0;
                file->Held = file->Source.ReadSome(file->Buffer.data(), file->Buffer.size());
                if (file->Held == 0) break;
            }
            const size_t n = std::min(size_t(count) - got, file->Held - file->At);
            std::memcpy(to + got, file->Buffer.data() + file->At, n);
            file->At += n;
            got += n;
        }
    } catch (const std::exception&) {
        return 0;
    }
    return int(got);
}

std::string Reason(int error) {
    const char* text = GifErrorString(error);
    return text ? text : "damaged GIF file";
}

// Rows of an interlaced frame in the order they are stored.
int32_t InterlacedRow(int32_t i, int32_t height) {
    const int32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int32_t rows =
            starts[pass] < height ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
        if (i < rows) return starts[pass] + i * steps[pass];
        i -= rows;
    }
    return height - 1; // not reached for i < height
}

} // namespace

bool LooksLikeGif(const uint8_t* head, size_t size) {
    return size >= 6 &&
           (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

GifFrames::GifFrames() = default;
GifFrames::~GifFrames() = default;

int64_t GifFrames::WorkingBytes() const {
    // The canvas, the rectangle disposal 3 keeps, a line, the reads' buffer
    // and giflib's own state (its LZW tables and buffers, about 24 KB).
    return int64_t(Pixels.capacity()) + int64_t(Saved.capacity()) + int64_t(Line.capacity()) +
           int64_t(ReadAhead) + (32 << 10);
}

LoadResult GifFrames::Open(const LoadRequest& request, int64_t working) {
    Request = &request;
    In = std::make_unique<File>();
    try {
        In->Source.Open(request.FileName);
    } catch (const std::exception& e) {
        return LoadResult::Failed(e.what());
    }
    int error = 0;
    In->Gif = DGifOpen(In.get(), ReadBytes, &error);
    if (!In->Gif) return LoadResult::Failed(Reason(error));
    const int32_t w = In->Gif->SWidth, h = In->Gif->SHeight;
    if (w <= 0 || h <= 0) return LoadResult::Failed("GIF screen of no size");
    // The canvas and the bitmap it becomes share the budget; disposal 3's
    // copy is at most one more canvas.
    const int64_t canvas = int64_t(w) * h * 4;
    if (PictureRows::BitmapBytes(request, w, h, false, 1, working + 2 * canvas) < 0)
        throw PictureTooLarge();
    CanvasWidth = w;
    CanvasHeight = h;
    Pixels.assign(size_t(canvas), 0);
    return LoadResult::Done();
}

void GifFrames::Dispose() {
    const int64_t stride = int64_t(CanvasWidth) * 4;
    if (LastDisposal == DISPOSE_BACKGROUND) {
        // Cleared to transparent, as browsers do: the pane's colour shows.
        for (int32_t y = 0; y < LastHeight; ++y)
            std::memset(&Pixels[size_t((LastTop + y) * stride + LastLeft * 4)], 0,
                        size_t(LastWidth) * 4);
    } else if (LastDisposal == DISPOSE_PREVIOUS && !Saved.empty()) {
        for (int32_t y = 0; y < LastHeight; ++y)
            std::memcpy(&Pixels[size_t((LastTop + y) * stride + LastLeft * 4)],
                        &Saved[size_t(y) * size_t(LastWidth) * 4], size_t(LastWidth) * 4);
    }
    LastDisposal = 0;
    LastWidth = LastHeight = 0;
}

LoadResult GifFrames::Next() {
    GifFileType* gif = In ? In->Gif : nullptr;
    if (!gif || AtEnd) return LoadResult::Failed("no more frames");
    auto stop = [&](std::string why) {
        AtEnd = true;
        return LoadResult::Failed(Frames == 0 ? std::move(why) : "no more frames");
    };
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
        if (Request->CancelRequested()) return LoadResult::Failed("cancelled");
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return stop(Reason(gif->Error));
        if (record == TERMINATE_RECORD_TYPE) return stop("GIF file without a frame");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return stop(Reason(gif->Error));
            bool looping = false;
            for (bool first = true; block; first = false) {
                // A graphic control extension's first sub-block, after its length byte.
                if (first && code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4)
                    DGifExtensionToGCB(block[0], block + 1, &control);
                // The application block NETSCAPE2.0, then a sub-block 1, count (16-bit).
                if (first && code == APPLICATION_EXT_FUNC_CODE && block[0] == 11)
                    looping = std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
                else if (looping && !first && block[0] >= 3 && block[1] == 1)
                    Loops = block[2] | block[3] << 8;
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return stop(Reason(gif->Error));
            }
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) return stop(Reason(gif->Error));
    const GifImageDesc& d = gif->Image;
    const int32_t fw = d.Width, fh = d.Height, fl = d.Left, ft = d.Top;
    if (fw <= 0 || fh <= 0) return stop("GIF frame of no size");

    // The frame's colours as RGBA; indexes the table lacks show black.
    uint8_t colours[256][4] = {};
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    const int count = map && map->Colors ? std::clamp(map->ColorCount, 0, 256) : 0;
    for (int i = 0; i < 256; ++i) {
        if (i < count) {
            colours[i][0] = map->Colors[i].Red;
            colours[i][1] = map->Colors[i].Green;
            colours[i][2] = map->Colors[i].Blue;
        }
        colours[i][3] = 255;
    }
    const int transparent = control.TransparentColor;

    const bool clears =
        LastDisposal == DISPOSE_BACKGROUND || (LastDisposal == DISPOSE_PREVIOUS && !Saved.empty());
    const FrameArea disposed =
        clears ? FrameArea{LastLeft, LastTop, LastWidth, LastHeight} : FrameArea{};
    Dispose(); // the previous frame's disposal comes before this one is drawn
    // The part of the frame on the canvas; the rest is decoded and dropped.
    const int32_t x0 = std::min(fl, CanvasWidth), y0 = std::min(ft, CanvasHeight);
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(fl) + fw, CanvasWidth));
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(ft) + fh, CanvasHeight));
    const int64_t stride = int64_t(CanvasWidth) * 4;
    LastLeft = x0;
    LastTop = y0;
    LastWidth = x1 - x0;
    LastHeight = y1 - y0;
    LastDisposal = control.DisposalMode;
    Area = disposed.Union({x0, y0, LastWidth, LastHeight});
    Saved.clear();
    if (LastDisposal == DISPOSE_PREVIOUS && LastWidth > 0 && LastHeight > 0) {
        Saved.resize(size_t(LastWidth) * size_t(LastHeight) * 4);
        for (int32_t y = 0; y < LastHeight; ++y)
            std::memcpy(&Saved[size_t(y) * size_t(LastWidth) * 4],
                        &Pixels[size_t((y0 + y) * stride + int64_t(x0) * 4)],
                        size_t(LastWidth) * 4);
    }
    Delay = control.DelayTime * 10;
    ++Frames;
    Line.resize(size_t(fw));
    for (int32_t i = 0; i < fh; ++i) {
        if (Request->CancelRequested()) return LoadResult::Failed("cancelled");
        if (DGifGetLine(gif, Line.data(), fw) == GIF_ERROR) {
            AtEnd = true;
            return LoadResult::Partial(Reason(gif->Error) + " (frame " + std::to_string(Frames) +
                                       ", " + std::to_string(i) + " of " + std::to_string(fh) +
                                       " rows)");
        }
        const int32_t y = ft + (d.Interlace ? InterlacedRow(i, fh) : i);
        if (y >= y1) continue;
        uint8_t* to = &Pixels[size_t(y * stride + int64_t(x0) * 4)];
        for (int32_t x = x0; x < x1; ++x, to += 4) {
            const int index = Line[size_t(x - fl)];
            if (index != transparent) std::memcpy(to, colours[index], 4);
        }
    }
    return LoadResult::Done();
}

LoadResult LoadGif(PictureBuffer& picture, const LoadRequest& request) {
    GifFrames frames;
    const LoadResult opened = frames.Open(request);
    if (opened.IsFailed()) return opened;
    const LoadResult first = frames.Next();
    if (first.IsFailed()) return first;
    PictureRows rows(picture, request);
    rows.Prepare(frames.Width(), frames.Height(), false, 1, frames.WorkingBytes());
    if (request.CancelRequested()) return LoadResult::Failed("cancelled");
    rows.PutRows(frames.Canvas(), int64_t(frames.Width()) * 4, frames.Height(), {RowLayout::Rgba},
                 DecodeThreads());
    rows.Finish();
    return first;
}

} // namespace qel
