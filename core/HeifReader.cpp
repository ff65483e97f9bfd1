// HEIF reader. libheif reads the file from memory, decodes the primary image
// with its tiles on every core and turns it as irot/imir say; the picture
// comes out as interleaved RGB(A), 8-bit or 16-bit little-endian words of the
// coded depth that PictureRows rounds or tone-maps.
#include "core/HeifReader.h"

#include "core/IsoFile.h"
#include "core/PictureRows.h"

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace qel {

bool LooksLikeHeif(const uint8_t* head, size_t size) {
    return IsoKindOf(head, size) == IsoKind::Heif;
}

namespace {

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

LoadResult Failure(const heif_error& e) {
    if (e.code == heif_error_Memory_allocation_error)
        return LoadResult::Failed(PictureTooLarge().what());
    return LoadResult::Failed(OneLine(e.message ? e.message : "cannot decode"));
}

SampleTransfer TransferOf(const heif_image_handle* handle, int bits) {
    if (bits <= 8) return SampleTransfer::Sdr;
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return SampleTransfer::Sdr;
    const auto t = nclx->transfer_characteristics;
    heif_nclx_color_profile_free(nclx);
    if (t == heif_transfer_characteristic_ITU_R_BT_2100_0_PQ) return SampleTransfer::Pq;
    if (t == heif_transfer_characteristic_ITU_R_BT_2100_0_HLG) return SampleTransfer::Hlg;
    return SampleTransfer::Sdr;
}

} // namespace

LoadResult LoadHeif(PictureBuffer& picture, const LoadRequest& request) {
    FileBytes file = ReadFileBytes(request);
    if (file.Failure) return *file.Failure;
    std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
    if (!ctx) return LoadResult::Failed(PictureTooLarge().what());
    heif_context_set_max_decoding_threads(ctx.get(), DecodeThreads());
    // libheif refuses images (and grids) of more pixels than this.
    heif_context_set_maximum_image_size_limit(
        ctx.get(), int(std::clamp<int64_t>(request.MaxPixels, 1, INT_MAX)));
    heif_error e = heif_context_read_from_memory_without_copy(ctx.get(), file.Bytes.data(),
                                                              file.Bytes.size(), nullptr);
    if (e.code != heif_error_Ok) return Failure(e);
    heif_image_handle* raw = nullptr;
    e = heif_context_get_primary_image_handle(ctx.get(), &raw);
    if (e.code != heif_error_Ok) return Failure(e);
    std::unique_ptr<heif_image_handle, HandleFree> handle(raw);

    const int32_t width = heif_image_handle_get_width(handle.get());
    const int32_t height = heif_image_handle_get_height(handle.get());
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const int luma = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    const bool deep = luma > 8;
    // The coded planes (up to 3 samples, and alpha), the interleaved result
    // and, for a turned picture, libheif's turned copy; samples of 2 bytes
    // when deep.
    const int64_t sample = deep ? 2 : 1;
    const int64_t working =
        int64_t(file.Bytes.size()) + int64_t(width) * height * sample * (4 + 4 + 4);
    if (PictureRows::BitmapBytes(request, width, height, false, 1, working) < 0)
        return LoadResult::Failed(PictureTooLarge().what());
    if (request.CancelRequested()) return LoadResult::Failed("cancelled");

    const RowFormat format{alpha ? RowLayout::Rgba : RowLayout::Rgb, 8,
                           TransferOf(handle.get(), luma)};
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    heif_image* decoded = nullptr;
    e = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, chroma, options.get());
    if (e.code != heif_error_Ok) return Failure(e);
    std::unique_ptr<heif_image, ImageFree> image(decoded);
    if (request.CancelRequested()) return LoadResult::Failed("cancelled");
    if (heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != height)
        return LoadResult::Failed("decoded size differs from the picture's");
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane) return LoadResult::Failed("no decoded picture");
    RowFormat rowFormat = format;
    if (deep)
        rowFormat.Bits = std::clamp(
            heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved), 9, 16);
    PictureRows rows(picture, request);
    try {
        rows.Prepare(width, height, false, 1, working);
    } catch (const PictureTooLarge& t) {
        return LoadResult::Failed(t.what());
    }
    rows.PutRows(plane, stride, height, rowFormat, DecodeThreads());
    rows.Finish();
    return LoadResult::Done();
}

} // namespace qel
