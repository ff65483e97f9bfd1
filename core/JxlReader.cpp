// JPEG XL reader. The file is handed to libjxl whole, decoded on every core
// with its thread runner; libjxl applies the orientation and composes
// animation frames. The picture comes as 8-bit RGB(A), or for deeper samples
// 16-bit, which PictureRows rounds or (PQ, HLG) tone-maps. A cut file shows
// what libjxl can flush of the frame.
#include "core/JxlReader.h"

#include "core/IsoFile.h"
#include "core/PictureRows.h"

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace qel {

bool LooksLikeJxl(const uint8_t* head, size_t size) {
    static const uint8_t Container[12] = {0, 0, 0, 12, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if (size >= 2 && head[0] == 0xFF && head[1] == 0x0A) return true;
    return size >= 12 && std::memcmp(head, Container, 12) == 0;
}

// The pixels' colours: an encoded RGB space by its H.273 numbers (libjxl
// uses the same), anything else (grey, custom primaries or curves) as the ICC
// profile libjxl makes of it.
void ReadColour(JxlDecoder* d, const JxlColorEncoding* encoded, PictureColour& into) {
    if (encoded && encoded->color_space == JXL_COLOR_SPACE_RGB &&
        encoded->transfer_function != JXL_TRANSFER_FUNCTION_GAMMA &&
        encoded->primaries != JXL_PRIMARIES_CUSTOM &&
        (encoded->white_point == JXL_WHITE_POINT_D65 ||
         (encoded->white_point == JXL_WHITE_POINT_DCI && encoded->primaries == JXL_PRIMARIES_P3))) {
        into.Primaries = uint16_t(encoded->primaries);
        if (encoded->primaries == JXL_PRIMARIES_P3 && encoded->white_point == JXL_WHITE_POINT_D65)
            into.Primaries = 12; // Display P3
        into.Transfer = uint16_t(encoded->transfer_function);
        return;
    }
    size_t n = 0;
    if (JxlDecoderGetICCProfileSize(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &n) !=
        JXL_DEC_SUCCESS)
        return;
    if (n > MostProfileBytes) return into.TakeIcc(nullptr, n); // says it is too large
    std::vector<uint8_t> icc(n);
    if (JxlDecoderGetColorAsICCProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc.data(), n) ==
        JXL_DEC_SUCCESS)
        into.TakeIcc(icc.data(), n);
}

struct JxlFrames::State {
    std::vector<uint8_t> File;
    JxlDecoder* Decoder = nullptr;
    void* Runner = nullptr;
    JxlBasicInfo Info{};
    SampleTransfer Transfer = SampleTransfer::Sdr;
    PictureColour Colour; // of the pixels libjxl hands out
    bool Opened = false;
    bool Last = false;
    double Seconds = 0;
    ~State() {
        if (Decoder) JxlDecoderDestroy(Decoder);
        if (Runner) JxlThreadParallelRunnerDestroy(Runner);
    }
};

JxlFrames::JxlFrames(const LoadRequest& request) : Request(request), S(new State) {}
JxlFrames::~JxlFrames() = default;

namespace {

// Bytes a decode takes beside the output: libjxl keeps the frame as float
// planes (colour and extra channels), and an animation's canvas once more.
int64_t WorkingFor(const JxlBasicInfo& info, int64_t fileBytes, int64_t outBytes) {
    constexpr int64_t Beyond = std::numeric_limits<int64_t>::max() / 2; // no budget admits it
    const int64_t pixels = int64_t(info.xsize) * info.ysize; // both below 2^32: no overflow
    const int64_t planes = 3 + int64_t(info.num_extra_channels);
    int64_t bytes = 0;
    if (pixels > std::numeric_limits<int32_t>::max() ||
        __builtin_mul_overflow(pixels, planes * 4 * (info.have_animation ? 2 : 1), &bytes))
        return Beyond;
    return std::min(bytes + fileBytes + outBytes, Beyond);
}

} // namespace

LoadResult JxlFrames::Open() {
    FileBytes file = ReadFileBytes(Request);
    if (file.Failure) return *file.Failure;
    S->File = std::move(file.Bytes);
    S->Decoder = JxlDecoderCreate(nullptr);
    S->Runner = JxlThreadParallelRunnerCreate(nullptr, size_t(DecodeThreads()));
    if (!S->Decoder || !S->Runner) return LoadResult::Failed(PictureTooLarge().what());
    JxlDecoder* d = S->Decoder;
    if (JxlDecoderSetParallelRunner(d, JxlThreadParallelRunner, S->Runner) != JXL_DEC_SUCCESS ||
        JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME |
                                         JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d, S->File.data(), S->File.size()) != JXL_DEC_SUCCESS)
        return LoadResult::Failed("cannot start the decoder");
    // The input stays open: a cut file then asks for more, and what it holds
    // of the frame can be flushed.
    for (;;) {
        const JxlDecoderStatus s = JxlDecoderProcessInput(d);
        if (s == JXL_DEC_BASIC_INFO) {
            if (JxlDecoderGetBasicInfo(d, &S->Info) != JXL_DEC_SUCCESS)
                return LoadResult::Failed("no picture size");
            const JxlBasicInfo& i = S->Info;
            if (i.xsize == 0 || i.ysize == 0 || i.xsize > INT32_MAX || i.ysize > INT32_MAX ||
                PictureRows::BitmapBytes(Request, int32_t(i.xsize), int32_t(i.ysize), false,
                                         int(i.orientation),
                                         WorkingFor(i, int64_t(S->File.size()), 0)) < 0)
                return LoadResult::Failed(PictureTooLarge().what());
        } else if (s == JXL_DEC_COLOR_ENCODING) {
            JxlColorEncoding c{};
            const bool encoded =
                JxlDecoderGetColorAsEncodedProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &c) ==
                JXL_DEC_SUCCESS;
            ReadColour(d, encoded ? &c : nullptr, S->Colour);
            if (S->Info.bits_per_sample > 8 && encoded) {
                if (c.transfer_function == JXL_TRANSFER_FUNCTION_PQ)
                    S->Transfer = SampleTransfer::Pq;
                else if (c.transfer_function == JXL_TRANSFER_FUNCTION_HLG)
                    S->Transfer = SampleTransfer::Hlg;
            }
            S->Opened = true;
            return LoadResult::Done();
        } else if (s == JXL_DEC_NEED_MORE_INPUT) {
            return LoadResult::Failed("cut short before the picture");
        } else {
            return LoadResult::Failed("not a JPEG XL picture libjxl can read");
        }
    }
}

bool JxlFrames::Animated() const {
    return S->Info.have_animation;
}

bool JxlFrames::End() const {
    return S->Last;
}

int32_t JxlFrames::LoopCount() const {
    return int32_t(std::min<uint32_t>(S->Info.animation.num_loops, INT32_MAX));
}

double JxlFrames::FrameSeconds() const {
    return S->Seconds;
}

LoadResult JxlFrames::Next(PictureBuffer& picture) {
    if (!S->Opened) return LoadResult::Failed("not opened");
    JxlDecoder* d = S->Decoder;
    const JxlBasicInfo& info = S->Info;
    const bool alpha = info.alpha_bits > 0;
    const bool deep = info.bits_per_sample > 8;
    const JxlPixelFormat format{alpha ? 4u : 3u, deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                                JXL_NATIVE_ENDIAN, 0};
    // libjxl hands out the upright picture: its sides as the orientation turns them.
    const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
    const auto width = int32_t(turned ? info.ysize : info.xsize);
    const auto height = int32_t(turned ? info.xsize : info.ysize);
    std::unique_ptr<uint8_t[]> out; // every byte written by libjxl, even a cut frame's flush
    size_t outBytes = 0;
    PictureRows rows(picture, Request);
    bool cut = false;
    for (;;) {
        if (Request.CancelRequested()) return LoadResult::Failed("cancelled");
        const JxlDecoderStatus s = JxlDecoderProcessInput(d);
        if (s == JXL_DEC_FRAME) {
            JxlFrameHeader header{};
            S->Seconds = 0;
            const bool known = JxlDecoderGetFrameHeader(d, &header) == JXL_DEC_SUCCESS;
            S->Last = known && header.is_last;
            if (known && info.have_animation && info.animation.tps_numerator > 0)
                S->Seconds = double(header.duration) * info.animation.tps_denominator /
                             info.animation.tps_numerator;
        } else if (s == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            size_t size = 0;
            if (JxlDecoderImageOutBufferSize(d, &format, &size) != JXL_DEC_SUCCESS)
                return LoadResult::Failed("no output size");
            const int64_t working = WorkingFor(info, int64_t(S->File.size()), int64_t(size));
            try {
                rows.Prepare(width, height, false, 1, working);
                out = std::make_unique_for_overwrite<uint8_t[]>(size);
                outBytes = size;
            } catch (const std::bad_alloc&) {
                return LoadResult::Failed(PictureTooLarge().what());
            } catch (const PictureTooLarge& e) {
                return LoadResult::Failed(e.what());
            }
            if (JxlDecoderSetImageOutBuffer(d, &format, out.get(), outBytes) != JXL_DEC_SUCCESS)
                return LoadResult::Failed("output buffer refused");
        } else if (s == JXL_DEC_FULL_IMAGE) {
            break;
        } else if (s == JXL_DEC_NEED_MORE_INPUT && out &&
                   JxlDecoderFlushImage(d) == JXL_DEC_SUCCESS) {
            cut = true; // what the file holds of the frame
            break;
        } else if (s == JXL_DEC_NEED_MORE_INPUT || s == JXL_DEC_SUCCESS) {
            return LoadResult::Failed("cut short before the picture");
        } else {
            return LoadResult::Failed("damaged JPEG XL data");
        }
    }
    const size_t rowBytes = size_t(width) * format.num_channels * (deep ? 2 : 1);
    const RowFormat rowFormat{alpha ? RowLayout::Rgba : RowLayout::Rgb, deep ? 16 : 8,
                              deep ? S->Transfer : SampleTransfer::Sdr};
    if (Request.CancelRequested()) return LoadResult::Failed("cancelled");
    rows.PutRows(out.get(), int64_t(rowBytes), height, rowFormat, DecodeThreads());
    rows.Finish();
    picture.Colour = S->Colour;
    picture.Colour.GreyFile = info.num_color_channels == 1;
    return cut ? LoadResult::Partial("cut short") : LoadResult::Done();
}

LoadResult LoadJxl(PictureBuffer& picture, const LoadRequest& request) {
    JxlFrames frames(request);
    const LoadResult opened = frames.Open();
    if (opened.IsFailed()) return opened;
    return frames.Next(picture);
}

} // namespace qel
