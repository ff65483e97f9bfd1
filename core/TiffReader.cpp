// TIFF reader. The library's RGBA interface converts every photometric it
// knows (grey, palette, RGB, CMYK, YCbCr, Lab; 1 to 16 bits, alpha), read a
// band of rows at a time: whole strips or rows of tiles, so each strip or
// tile is decoded once. It is asked for the rows as stored, and the
// Orientation tag is applied by PictureRows, which also turns 5 to 8. Grey
// and RGB at the depths it refuses (3, 5, 6, 7, 9 to 15 bits) are unpacked
// here from the decoded strips or tiles.
#include "core/TiffReader.h"

#include "core/IsoFile.h"
#include "core/PictureRows.h"
#include "platform/os/File.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qel {

namespace {

// The whole file in memory, handed to the library as its mapped file: its
// own reading of uncompressed tiles without a mapping fails (libtiff 4.5),
// and a real mapping would end the program when the file is cut meanwhile.
struct Source {
    // The whole file, read before any of it is used: not zeroed first.
    struct Bytes {
        std::unique_ptr<uint8_t[]> Held;
        size_t Count = 0;
        const uint8_t* data() const { return Held.get(); }
        uint8_t* data() { return Held.get(); }
        size_t size() const { return Count; }
    } Data;
    uint64_t Pos = 0;
    std::string Error; // the library's first error message
};

tmsize_t ReadProc(thandle_t h, void* to, tmsize_t count) {
    auto* s = static_cast<Source*>(h);
    if (count < 0 || s->Pos >= s->Data.size()) return 0;
    const size_t n = size_t(std::min<uint64_t>(uint64_t(count), s->Data.size() - s->Pos));
    std::memcpy(to, s->Data.data() + s->Pos, n);
    s->Pos += n;
    return tmsize_t(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
    return -1; // read only
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<Source*>(h);
    const uint64_t base = whence == SEEK_CUR ? s->Pos : whence == SEEK_END ? s->Data.size() : 0;
    if (offset > UINT64_MAX - base) return toff_t(-1);
    s->Pos = base + offset;
    return toff_t(s->Pos);
}

int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t h) {
    return toff_t(static_cast<Source*>(h)->Data.size());
}

int MapProc(thandle_t h, void** base, toff_t* size) {
    auto* s = static_cast<Source*>(h);
    *base = s->Data.data();
    *size = toff_t(s->Data.size());
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* s = static_cast<Source*>(user);
    if (s->Error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        s->Error = module && *module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1; // warnings are not shown
}

struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct ImageEnd {
    void operator()(TIFFRGBAImage* i) const { TIFFRGBAImageEnd(i); }
};

std::string Why(const Source& s, const char* otherwise) {
    return s.Error.empty() ? otherwise : s.Error;
}

// Depths the RGBA interface takes; the others of 1 to 16 bits are unpacked here.
bool RgbaDepth(uint16_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

// count MSB-first packed samples of bits each into 16-bit ones: below 9 bits
// scaled to 16 by repeating their bits, otherwise as stored. The first of
// each spp samples is inverted when invert (min-is-white grey).
void Unpack(const uint8_t* in, size_t count, int bits, int spp, bool invert, uint16_t* out) {
    const uint32_t mask = (1u << bits) - 1;
    uint16_t wide[256];
    if (bits < 9)
        for (uint32_t v = 0; v <= mask; ++v) {
            uint32_t r = 0;
            for (int s = 16 - bits; s > -bits; s -= bits)
                r |= s >= 0 ? v << s : v >> -s;
            wide[v] = uint16_t(r);
        }
    uint64_t acc = 0;
    int have = 0;
    for (size_t i = 0; i < count; ++i) {
        while (have < bits) {
            acc = acc << 8 | *in++;
            have += 8;
        }
        have -= bits;
        uint32_t v = uint32_t(acc >> have) & mask;
        if (invert && i % size_t(spp) == 0) v = mask - v;
        out[i] = bits < 9 ? wide[v] : uint16_t(v);
    }
}

// Grey or RGB, with at most one extra sample, chunky, at a depth the RGBA
// interface refuses: each strip or row of tiles decoded, unpacked and put.
LoadResult LoadPacked(TIFF* tif, const Source& source, PictureBuffer& picture,
                      const LoadRequest& request, uint16_t bits, uint16_t photometric,
                      uint16_t samples, uint16_t extra, const uint16_t* extraTypes,
                      int orientation) {
    uint32_t w = 0, h = 0;
    uint16_t planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    const bool greyIn =
        photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const int base = greyIn ? 1 : photometric == PHOTOMETRIC_RGB ? 3 : 0;
    if (base == 0 || (samples != base && samples != base + 1) ||
        (samples > 1 && planar != PLANARCONFIG_CONTIG) || format != SAMPLEFORMAT_UINT)
        return LoadResult::Failed("unsupported " + std::to_string(bits) + "-bit TIFF picture");
    const bool alpha =
        samples == base + 1 && extra >= 1 && extraTypes &&
        (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
    const bool grey = greyIn && !alpha;
    const RowLayout layout = greyIn ? (alpha ? RowLayout::GreyAlpha : RowLayout::Grey)
                                    : (alpha ? RowLayout::Rgba : RowLayout::Rgb);
    const RowFormat rowFormat{layout, bits < 9 ? 16 : int(bits), SampleTransfer::Sdr,
                              alpha && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA};
    const int out = SamplesPerPixel(layout);

    const bool tiled = TIFFIsTiled(tif);
    uint32_t tileW = w, unit = 0;
    uint64_t decodeBuffer = 0, rowBytes = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileW);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
        decodeBuffer = TIFFTileSize64(tif);
        rowBytes = TIFFTileRowSize64(tif);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
        decodeBuffer = TIFFStripSize64(tif);
        rowBytes = TIFFScanlineSize64(tif);
    }
    unit = std::clamp<uint32_t>(unit, 1, h);
    if (tileW == 0 || decodeBuffer == 0 || rowBytes == 0 ||
        rowBytes < (uint64_t(tiled ? tileW : w) * samples * bits + 7) / 8 ||
        decodeBuffer < rowBytes * (tiled ? unit : 1))
        return LoadResult::Failed(Why(source, "damaged TIFF file"));
    // The band of one strip or tile row, unpacked to 16-bit samples.
    const uint64_t bandSamples = uint64_t(w) * unit * samples;
    const uint64_t lineSamples = tiled ? uint64_t(tileW) * samples : 0; // one tile row
    const int64_t working =
        int64_t(source.Data.size()) + int64_t(std::min<uint64_t>(decodeBuffer, INT64_MAX / 4)) +
        int64_t(std::min<uint64_t>(bandSamples + lineSamples, INT64_MAX / 8) * 2);
    PictureRows rows(picture, request);
    const auto width = int32_t(w), height = int32_t(h);
    if (PictureRows::BitmapBytes(request, width, height, grey, orientation, working) < 0)
        throw PictureTooLarge();
    rows.Prepare(width, height, grey, orientation, working);

    const std::unique_ptr<uint8_t[]> coded =
        std::make_unique_for_overwrite<uint8_t[]>(size_t(decodeBuffer));
    const std::unique_ptr<uint16_t[]> band =
        std::make_unique_for_overwrite<uint16_t[]>(size_t(bandSamples));
    std::vector<uint16_t> line(static_cast<size_t>(lineSamples));
    const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
    const size_t stride = size_t(w) * samples; // in the band
    // Drops an extra sample that is no alpha, so that the band holds the row layout.
    auto keep = [&](uint16_t* at, uint32_t pixels) {
        if (out == samples) return;
        for (uint32_t x = 0; x < pixels; ++x)
            for (int s = 0; s < out; ++s)
                at[size_t(x) * out + s] = at[size_t(x) * samples + s];
    };
    auto readBand = [&](uint32_t y, uint32_t n) {
        if (!tiled) {
            const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), coded.get(),
                                                      tmsize_t(decodeBuffer));
            if (got < 0 || uint64_t(got) < rowBytes * (n - 1) + (stride * bits + 7) / 8)
                return false;
            for (uint32_t i = 0; i < n; ++i) {
                uint16_t* to = band.get() + i * stride;
                Unpack(coded.get() + i * rowBytes, stride, bits, samples, invert, to);
                keep(to, w);
            }
            return true;
        }
        for (uint32_t x = 0; x < w; x += tileW) {
            const tmsize_t got = TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0),
                                                     coded.get(), tmsize_t(decodeBuffer));
            if (got < 0 || uint64_t(got) < rowBytes * n) return false;
            const uint32_t pixels = std::min(tileW, w - x);
            for (uint32_t i = 0; i < n; ++i) {
                Unpack(coded.get() + i * rowBytes, size_t(pixels) * samples, bits, samples, invert,
                       line.data());
                std::memcpy(band.get() + i * stride + size_t(x) * samples, line.data(),
                            size_t(pixels) * samples * 2);
            }
        }
        for (uint32_t i = 0; i < n; ++i)
            keep(band.get() + i * stride, w);
        return true;
    };
    for (uint32_t y = 0; y < h; y += unit) {
        if (request.CancelRequested()) return LoadResult::Failed("cancelled");
        const uint32_t n = std::min(unit, h - y);
        if (readBand(y, n)) {
            rows.PutRows(reinterpret_cast<const uint8_t*>(band.get()), int64_t(stride) * 2,
                         int32_t(n), rowFormat, DecodeThreads());
            continue;
        }
        rows.Finish();
        const std::string why = Why(source, "damaged TIFF file");
        if (y == 0) return LoadResult::Failed(why);
        return LoadResult::Partial(why + " (" + std::to_string(y) + " of " + std::to_string(h) +
                                   " rows)");
    }
    rows.Finish();
    return LoadResult::Done();
}

} // namespace

bool LooksLikeTiff(const uint8_t* head, size_t size) {
    if (size < 4) return false;
    // Classic (42) and BigTIFF (43), either byte order.
    return (head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
           (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43));
}

LoadResult LoadTiff(PictureBuffer& picture, const LoadRequest& request) {
    Source source;
    const int64_t budget = LoadLimit(request.MaxPixels).Bytes();
    try {
        os::BinaryFile file(request.FileName);
        const int64_t size = file.Size();
        if (size > budget) throw PictureTooLarge(); // held whole while it decodes
        source.Data.Held = std::make_unique_for_overwrite<uint8_t[]>(size_t(size));
        source.Data.Count = size_t(size);
        file.ReadExact(source.Data.data(), source.Data.size());
    } catch (const PictureTooLarge&) {
        throw;
    } catch (const std::exception& e) {
        return LoadResult::Failed(e.what());
    }
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return LoadResult::Failed(PictureTooLarge().what());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &source);
    // No single block of the library's may pass the whole budget; the strip
    // or tile it decodes is counted beside the bitmap below.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(),
                                        tmsize_t(std::min<int64_t>(budget, INT64_MAX)));
    std::unique_ptr<TIFF, Closer> tif(
        TIFFClientOpenExt(request.FileName.c_str(), "r", &source, ReadProc, WriteProc, SeekProc,
                          CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
    if (!tif) return LoadResult::Failed(Why(source, "not a TIFF file"));

    uint32_t w = 0, h = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT, photometric = 0, samples = 1, extra = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    const bool hasPhotometric = TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX)
        return LoadResult::Failed("TIFF picture of no size");
    if (orientation < 1 || orientation > 8) orientation = ORIENTATION_TOPLEFT;
    uint32_t iccBytes = 0;
    const uint8_t* icc = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &iccBytes, &icc) == 1 && icc)
        picture.Colour.TakeIcc(icc, iccBytes);
    uint16_t bits = 1;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    if (hasPhotometric && bits >= 1 && bits <= 16 && !RgbaDepth(bits))
        return LoadPacked(tif.get(), source, picture, request, bits, photometric, samples, extra,
                          extraTypes, orientation);
    const auto width = int32_t(w), height = int32_t(h);
    // One sample a pixel, no alpha: the 8-bit grey form holds it exactly.
    const bool grey =
        hasPhotometric &&
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
        samples == 1;

    // A band is one strip's rows, or one row of tiles.
    uint32_t bandRows = 0;
    int64_t decodeBuffer = 0;
    if (TIFFIsTiled(tif.get())) {
        TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &bandRows);
        decodeBuffer = int64_t(TIFFTileSize64(tif.get()));
    } else {
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &bandRows);
        decodeBuffer = int64_t(TIFFStripSize64(tif.get()));
    }
    bandRows = std::clamp<uint32_t>(bandRows, 1, h);
    const uint32_t unit = bandRows; // what one read of the library's decodes
    // Whole strips or tile rows up to about 1024 rows (16 MB at most): bands
    // that tall are converted into the bitmap on several cores.
    const uint64_t most = std::max<uint64_t>(1, (16u << 20) / (uint64_t(w) * 4) / bandRows);
    bandRows = uint32_t(std::min<uint64_t>(
        h, uint64_t(bandRows) * std::min<uint64_t>(most, (1023 + bandRows) / bandRows)));
    const int64_t raster = int64_t(w) * bandRows * 4;
    const int64_t working = int64_t(source.Data.size()) + raster + decodeBuffer;
    PictureRows rows(picture, request);
    if (PictureRows::BitmapBytes(request, width, height, grey, orientation, working) < 0)
        throw PictureTooLarge();

    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif.get(), message))
        return LoadResult::Failed(message[0] ? message : "unsupported TIFF picture");
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tif.get(), 1, message))
        return LoadResult::Failed(Why(source, message[0] ? message : "unsupported TIFF picture"));
    std::unique_ptr<TIFFRGBAImage, ImageEnd> end(&image);
    image.req_orientation = orientation; // the rows as stored, turned by PictureRows

    rows.Prepare(width, height, grey, orientation, working);
    // Each band's rows are all written by the library before they are used.
    const std::unique_ptr<uint32_t[]> raw =
        std::make_unique_for_overwrite<uint32_t[]>(size_t(w) * bandRows);
    uint32_t* const bandPixels = raw.get();
    std::vector<uint8_t> line(grey ? size_t(w) : 0);
    // The library hands out colour with associated alpha (it converts
    // unassociated alpha itself), but grey with alpha as stored.
    const bool greyAlpha =
        photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool associated = image.alpha == EXTRASAMPLE_ASSOCALPHA ||
                            (image.alpha == EXTRASAMPLE_UNASSALPHA && !greyAlpha);
    const RowFormat format{RowLayout::Rgba, 8, SampleTransfer::Sdr, associated};
    auto put = [&](uint32_t n) {
        if (!grey) {
            rows.PutRows(reinterpret_cast<const uint8_t*>(bandPixels), int64_t(w) * 4, int32_t(n),
                         format, DecodeThreads());
            return;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const auto* px = reinterpret_cast<const uint8_t*>(bandPixels + size_t(i) * w);
            for (uint32_t x = 0; x < w; ++x)
                line[x] = px[4 * x]; // red, green and blue are the same
            rows.PutRow(line.data(), {RowLayout::Grey});
        }
    };
    for (uint32_t y = 0; y < h; y += bandRows) {
        if (request.CancelRequested()) return LoadResult::Failed("cancelled");
        const uint32_t n = std::min(bandRows, h - y);
        image.row_offset = int(y);
        if (TIFFRGBAImageGet(&image, bandPixels, w, n)) {
            put(n);
            continue;
        }
        // The band's strips one at a time: the rows before the damage still show.
        uint32_t got = 0;
        for (; got < n; got += unit) {
            const uint32_t m = std::min(unit, n - got);
            image.row_offset = int(y + got);
            if (!TIFFRGBAImageGet(&image, bandPixels, w, m)) break;
            put(m);
        }
        rows.Finish();
        const std::string why = Why(source, "damaged TIFF file");
        if (y + got == 0) return LoadResult::Failed(why);
        return LoadResult::Partial(why + " (" + std::to_string(y + got) + " of " +
                                   std::to_string(h) + " rows)");
    }
    rows.Finish();
    return LoadResult::Done();
}

} // namespace qel
