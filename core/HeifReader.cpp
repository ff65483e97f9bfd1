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
#include <vector>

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

// The HEVC decoder sizes its frames by the sequence parameter sets it is
// given, not by the image's declared size (ispe), and allocates them before
// libheif checks anything: a few hundred bytes can ask for gigabytes. So every
// SPS the file may hold (hvcC or the coded data) is read first; a byte pair
// that only looks like an SPS header in coded data at worst refuses a picture.
class RbspBits {
  public:
    RbspBits(const uint8_t* p, size_t n) {
        // Emulation prevention: 00 00 03 carries 00 00.
        int zeros = 0;
        for (size_t i = 0; i < n && Bytes.size() < 96; ++i) {
            if (zeros >= 2 && p[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = p[i] == 0 ? zeros + 1 : 0;
            Bytes.push_back(p[i]);
        }
    }
    bool Ok() const { return !Short; }
    uint32_t Bits(int n) {
        uint32_t v = 0;
        while (n-- > 0) {
            if (At >= Bytes.size() * 8) {
                Short = true;
                return 0;
            }
            v = v << 1 | ((Bytes[At / 8] >> (7 - At % 8)) & 1);
            ++At;
        }
        return v;
    }
    void Skip(int n) { Bits(n); }
    // Exp-Golomb; more than 31 leading zeros is no size a frame can have.
    uint64_t Ue() {
        int zeros = 0;
        while (Ok() && Bits(1) == 0)
            if (++zeros > 31) {
                Short = true;
                return 0;
            }
        return (uint64_t(1) << zeros) - 1 + Bits(zeros);
    }

  private:
    std::vector<uint8_t> Bytes;
    size_t At = 0;
    bool Short = false;
};

// The luma size an SPS NAL unit (from its two-byte header on) declares, in pixels.
uint64_t SpsPixels(const uint8_t* p, size_t n) {
    RbspBits b(p + 2, n - 2);
    b.Skip(4); // video parameter set id
    const int subLayers = int(b.Bits(3));
    b.Skip(1);
    b.Skip(88 + 8); // the general profile, tier and level
    bool profile[8] = {}, level[8] = {};
    for (int i = 0; i < subLayers; ++i) {
        profile[i] = b.Bits(1) != 0;
        level[i] = b.Bits(1) != 0;
    }
    if (subLayers > 0) b.Skip(2 * (8 - subLayers));
    for (int i = 0; i < subLayers; ++i)
        b.Skip((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
    b.Ue();                     // its own id
    if (b.Ue() == 3) b.Skip(1); // chroma format 4:4:4: separate planes or not
    const uint64_t width = b.Ue(), height = b.Ue();
    return b.Ok() ? width * height : 0;
}

uint64_t LargestDeclaredFrame(const std::vector<uint8_t>& file) {
    uint64_t largest = 0;
    // An SPS is NAL unit type 33 of layer 0: 42 01, after a length prefix in
    // hvcC and in the coded data alike.
    for (size_t i = 0; i + 2 < file.size(); ++i)
        if (file[i] == 0x42 && file[i + 1] == 0x01)
            largest = std::max(largest, SpsPixels(&file[i], file.size() - i));
    return largest;
}

// libheif sizes a grid's or an overlay's canvas by the item's own
// description, not by its declared size (ispe), so those are read here too.
struct IsoBox {
    size_t Body = 0, End = 0;
    uint32_t Type = 0;
};

uint64_t BigEndian(const std::vector<uint8_t>& f, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | f[at + size_t(i)];
    return v;
}

constexpr uint32_t Fourcc(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

std::vector<IsoBox> BoxesIn(const std::vector<uint8_t>& f, size_t at, size_t end) {
    std::vector<IsoBox> out;
    while (end - at >= 8 && out.size() < 4096) {
        uint64_t size = BigEndian(f, at, 4);
        size_t header = 8;
        if (size == 1) {
            if (end - at < 16) break;
            size = BigEndian(f, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < header || size > end - at) break;
        out.push_back({at + header, at + size_t(size), uint32_t(BigEndian(f, at + 4, 4))});
        at += size_t(size);
    }
    return out;
}

const IsoBox* FindBox(const std::vector<IsoBox>& boxes, uint32_t type) {
    for (const IsoBox& b : boxes)
        if (b.Type == type) return &b;
    return nullptr;
}

// The largest canvas a grid or overlay item of the file's meta box describes.
uint64_t LargestDerivedCanvas(const std::vector<uint8_t>& f) {
    const std::vector<IsoBox> top = BoxesIn(f, 0, f.size());
    const IsoBox* meta = FindBox(top, Fourcc("meta"));
    if (!meta || meta->End - meta->Body < 4) return 0;
    const std::vector<IsoBox> in = BoxesIn(f, meta->Body + 4, meta->End);
    const IsoBox* iinf = FindBox(in, Fourcc("iinf"));
    const IsoBox* iloc = FindBox(in, Fourcc("iloc"));
    if (!iinf || !iloc) return 0;
    const IsoBox* idat = FindBox(in, Fourcc("idat"));
    // Item types: infe of version 2 (16-bit ids) or 3 (32-bit ids).
    std::vector<std::pair<uint32_t, uint32_t>> derived; // id, type
    if (iinf->End - iinf->Body < 6) return 0;
    const size_t entries = iinf->Body + 4 + (f[iinf->Body] == 0 ? 2 : 4);
    if (entries > iinf->End) return 0;
    for (const IsoBox& e : BoxesIn(f, entries, iinf->End)) {
        if (e.Type != Fourcc("infe") || e.End - e.Body < 4) continue;
        const int version = f[e.Body];
        const size_t idBytes = version == 3 ? 4 : 2;
        if (version < 2 || e.End - e.Body < 4 + idBytes + 2 + 4) continue;
        const uint32_t id = uint32_t(BigEndian(f, e.Body + 4, int(idBytes)));
        const uint32_t type = uint32_t(BigEndian(f, e.Body + 4 + idBytes + 2, 4));
        if (type == Fourcc("grid") || type == Fourcc("iovl")) derived.emplace_back(id, type);
    }
    if (derived.empty()) return 0;
    // iloc: where each item's first extent lies.
    size_t at = iloc->Body;
    auto has = [&](size_t n) { return iloc->End - at >= n; };
    if (!has(6)) return 0;
    const int version = f[at];
    const int offsetSize = f[at + 4] >> 4, lengthSize = f[at + 4] & 15, baseSize = f[at + 5] >> 4,
              indexSize = version >= 1 ? f[at + 5] & 15 : 0;
    at += 6;
    const int countBytes = version == 2 ? 4 : 2;
    if (!has(size_t(countBytes))) return 0;
    const uint64_t items = BigEndian(f, at, countBytes);
    at += size_t(countBytes);
    uint64_t largest = 0;
    for (uint64_t i = 0; i < items; ++i) {
        const size_t fixed = size_t(countBytes) + (version >= 1 ? 2 : 0) + 2 + size_t(baseSize) + 2;
        if (!has(fixed)) break;
        const uint32_t id = uint32_t(BigEndian(f, at, countBytes));
        at += size_t(countBytes);
        const int method = version >= 1 ? int(BigEndian(f, at, 2) & 15) : 0;
        at += version >= 1 ? 2 : 0;
        at += 2; // data reference
        const uint64_t base = BigEndian(f, at, baseSize);
        at += size_t(baseSize);
        const uint64_t extents = BigEndian(f, at, 2);
        at += 2;
        const size_t extentBytes = size_t(indexSize) + size_t(offsetSize) + size_t(lengthSize);
        if (!has(extentBytes * extents)) break;
        const size_t first = at;
        at += extentBytes * extents;
        const auto d = std::find_if(derived.begin(), derived.end(),
                                    [id](const auto& x) { return x.first == id; });
        if (d == derived.end() || extents == 0) continue;
        const uint64_t offset = base + BigEndian(f, first + size_t(indexSize), offsetSize);
        // The description: the file itself, or the meta box's idat.
        uint64_t from = offset;
        if (method == 1) {
            if (!idat) continue;
            from += idat->Body;
        } else if (method != 0) {
            continue;
        }
        const size_t head = d->second == Fourcc("grid") ? 4 : 10; // iovl: 4 fill values first
        if (from >= f.size() || f.size() - from < head + 8) continue;
        const int bytes = (f[size_t(from) + 1] & 1) ? 4 : 2;
        const uint64_t w = BigEndian(f, size_t(from) + head, bytes);
        const uint64_t h = BigEndian(f, size_t(from) + head + size_t(bytes), bytes);
        largest = std::max(largest, w * h);
    }
    return largest;
}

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

// colr: an ICC profile (prof, rICC) or the coded primaries and transfer (nclx).
void ReadColour(const heif_image_handle* handle, PictureColour& into) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const size_t n = heif_image_handle_get_raw_color_profile_size(handle);
        if (n > MostProfileBytes) return into.TakeIcc(nullptr, n); // says it is too large
        std::vector<uint8_t> icc(n);
        if (n > 0 &&
            heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            into.TakeIcc(icc.data(), n);
        return;
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return;
    into.Primaries = uint16_t(nclx->color_primaries);
    into.Transfer = uint16_t(nclx->transfer_characteristics);
    heif_nclx_color_profile_free(nclx);
}

} // namespace

LoadResult LoadHeif(PictureBuffer& picture, const LoadRequest& request) {
    FileBytes file = ReadFileBytes(request);
    if (file.Failure) return *file.Failure;
    const uint64_t most = uint64_t(std::max<int64_t>(request.MaxPixels, 0));
    if (LargestDeclaredFrame(file.Bytes) > most || LargestDerivedCanvas(file.Bytes) > most)
        return LoadResult::Failed(PictureTooLarge().what());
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
    ReadColour(handle.get(), picture.Colour);
    return LoadResult::Done();
}

} // namespace qel
