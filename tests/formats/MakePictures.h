/*
 * Writes small GIF, WebP and TIFF files through giflib, libwebp and libtiff from pixel values the
 * caller supplies. GIF frames and TIFF pages are plain structs whose defaults describe an ordinary
 * picture, so a test sets just the fields it is about; WebP takes raw RGBA bytes. The GIF,
 * animated WebP and TIFF writers carry one ok flag through the library calls: after a failure the
 * guarded calls that follow are skipped, the library's handle is still closed, and a
 * std::runtime_error is thrown at the end. The calls share no state, and writing to the same path
 * again replaces the file.
 */
#pragma once
// Test pictures written with the formats' own libraries, so every case is
// exactly the file the test needs (disposal, interlace, tiles, bit depths).
#include <gif_lib.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace qel::test {

// ---- GIF ----

struct GifFrame {
    int Left = 0, Top = 0, Width = 1, Height = 1;
    std::vector<uint8_t> Indexes; // Width × Height, top row first
    std::vector<uint32_t> Local;  // 0x00RRGGBB; empty: the global table
    bool Interlace = false;
    // The library's constant is -1, so index 0 can still be named as the transparent one.
    int Transparent = NO_TRANSPARENT_COLOR;
    int Disposal = DISPOSAL_UNSPECIFIED;
    int Delay = 10; // hundredths of a second
};

// Sets the rectangle and the indexes; the other fields keep their defaults for the caller to
// change afterwards. indexes must hold width × height entries, because WriteGif cuts its rows out
// by width without checking.
inline GifFrame Frame(int left, int top, int width, int height, std::vector<uint8_t> indexes) {
    GifFrame f;
    f.Left = left;
    f.Top = top;
    f.Width = width;
    f.Height = height;
    f.Indexes = std::move(indexes);
    return f;
}

// A GIF colour table has a power of two entries, so the list is padded with black: 5 colours give
// a table of 8 whose entries 5 to 7 are black. The caller frees the map.
inline ColorMapObject* GifMap(const std::vector<uint32_t>& colours) {
    int size = 2;
    while (size < int(colours.size()))
        size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    for (int i = 0; i < size; ++i) {
        const uint32_t c = i < int(colours.size()) ? colours[size_t(i)] : 0;
        // Each conversion keeps the low 8 bits: 0x123456 becomes 0x12, 0x34, 0x56.
        map->Colors[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    return map;
}

// loops: the NETSCAPE extension's repeat count (0: forever), -1 for none.
inline void WriteGif(const std::string& path, int width, int height,
                     const std::vector<uint32_t>& global, const std::vector<GifFrame>& frames,
                     int loops = -1) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) throw std::runtime_error("EGifOpenFileName");
    // Selects GIF89a, the version that has extensions. It must come before the screen descriptor,
    // which is written together with the signature.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = global.empty() ? nullptr : GifMap(global);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    // giflib keeps its own copy of the table, so this one is freed whether or not the call
    // succeeded.
    GifFreeMapObject(map);
    if (loops >= 0) {
        // A sub-block identifier of 1, then the count with its low byte first: 300 is stored as
        // 0x2C, 0x01. Counts above 65535 lose their high bits.
        const GifByteType count[3] = {1, GifByteType(loops), GifByteType(loops >> 8)};
        ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(gif, 3, count) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (const GifFrame& f : frames) {
        GraphicsControlBlock gcb{f.Disposal, false, f.Delay, f.Transparent};
        GifByteType ext[4];
        // Packs the control block into the four bytes of the extension, which has to precede the
        // image it applies to.
        EGifGCBToExtension(&gcb, ext);
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
        ColorMapObject* local = f.Local.empty() ? nullptr : GifMap(f.Local);
        ok = ok &&
             EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, f.Interlace, local) == GIF_OK;
        GifFreeMapObject(local);
        // An interlaced frame's rows go in the order of its four passes.
        std::vector<int> order;
        if (f.Interlace) {
            // With 13 rows the passes give 0 8, then 4 12, then 2 6 10, then 1 3 5 7 9 11. A frame
            // of fewer than 5 rows leaves the second pass empty.
            const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < f.Height; y += steps[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < f.Height; ++y)
                order.push_back(y);
        }
        for (int y : order) {
            // A copy, because EGifPutLine takes a pointer to non-const pixels.
            std::vector<GifPixelType> row(f.Indexes.begin() + y * f.Width,
                                          f.Indexes.begin() + (y + 1) * f.Width);
            ok = ok && EGifPutLine(gif, row.data(), f.Width) == GIF_OK;
        }
    }
    // The close stands first in the condition so that it also runs when an earlier call has
    // failed.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw std::runtime_error("GIF encode");
}

// ---- WebP ----

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size) throw std::runtime_error("write " + path);
    std::fclose(f);
}

// rgba: width × height × 4, straight alpha.
inline void WriteWebp(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba, bool lossless) {
    uint8_t* out = nullptr;
    // The encoder allocates the output and returns its length, 0 on failure. Lossy output uses
    // quality 80, so its pixels only approximate the source. The lossless call keeps visible
    // pixels exact but may change the colour under fully transparent ones.
    const size_t size = lossless
                            ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out)
                            : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 80, &out);
    if (size == 0) throw std::runtime_error("WebP encode");
    WriteBytes(path, out, size);
    WebPFree(out);
}

// Lossless frames of the full canvas, 100 ms each unless durations (ms) say;
// loops: plays in all, 0 forever.
inline void WriteAnimatedWebp(const std::string& path, int width, int height,
                              const std::vector<std::vector<uint8_t>>& frames,
                              const std::vector<int>& durations = {}, int loops = 0) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = loops;
    WebPAnimEncoder* enc = WebPAnimEncoderNew(width, height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    // Each frame is added with its start time, and its duration is the distance to the next one.
    // Three frames with durations {40} start at 0, 40 and 140 and end at 240.
    int timestamp = 0;
    bool ok = enc != nullptr;
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::vector<uint8_t>& rgba = frames[i];
        WebPPicture pic;
        WebPPictureInit(&pic);
        pic.width = width;
        pic.height = height;
        // Makes the import fill the ARGB plane instead of YUV, which lossless encoding needs to
        // keep the values exact.
        pic.use_argb = 1;
        ok = ok && WebPPictureImportRGBA(&pic, rgba.data(), width * 4) &&
             WebPAnimEncoderAdd(enc, &pic, timestamp, &config);
        WebPPictureFree(&pic);
        timestamp += i < durations.size() ? durations[i] : 100;
    }
    // The null frame ends the animation; its timestamp gives the last frame its duration.
    ok = ok && WebPAnimEncoderAdd(enc, nullptr, timestamp, &config);
    WebPData data;
    WebPDataInit(&data);
    ok = ok && WebPAnimEncoderAssemble(enc, &data);
    if (ok) WriteBytes(path, data.bytes, data.size);
    // Both clean-ups come before the throw, so they run after a failure too; WebPDataInit has left
    // the data valid to clear even if nothing was assembled.
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    if (!ok) throw std::runtime_error("WebP animation encode");
}

// ---- TIFF ----

struct TiffPage {
    uint32_t Width = 1, Height = 1;
    // Samples counts everything stored per pixel, the alpha included: RGB with alpha needs 4 here
    // as well as ExtraAlpha.
    uint16_t Bits = 8, Samples = 3, Photometric = PHOTOMETRIC_RGB;
    uint16_t Planar = PLANARCONFIG_CONTIG, Compression = COMPRESSION_NONE;
    uint16_t Orientation = ORIENTATION_TOPLEFT;
    uint16_t ExtraAlpha = 0; // EXTRASAMPLE_ASSOCALPHA or _UNASSALPHA for a last alpha sample
    uint32_t Tile = 0;       // tile side (a multiple of 16), 0: strips
    // Has an effect only when Tile is 0.
    uint32_t RowsPerStrip = 3;
    uint16_t InkSet = 0;
    std::vector<uint16_t> Map; // palette: 3 × 2^Bits entries, red then green then blue
    // Sample s of pixel (x, y) as stored, in 0 … 2^Bits - 1 (any depth of 1 to 16
    // bits, packed from the high bit).
    uint32_t (*Sample)(uint32_t x, uint32_t y, uint32_t s) = nullptr;
};

// Replaces out with the values packed without gaps, the last byte filled up with zero bits. The
// values 5 and 3 at 3 bits give 101 011 00, the single byte 0xAC.
inline void PackSamples(std::vector<uint8_t>& out, const std::vector<uint32_t>& values, int bits) {
    out.assign((values.size() * size_t(bits) + 7) / 8, 0);
    size_t bit = 0;
    for (uint32_t v : values) {
        if (bits == 16) {
            const uint16_t s = uint16_t(v);
            std::memcpy(&out[bit / 8], &s, 2); // the writer's native order
        } else {
            for (int b = bits - 1; b >= 0; --b, ++bit)
                if (v >> b & 1) out[bit / 8] |= uint8_t(0x80 >> (bit % 8));
            // The bit loop has already advanced the position, so the 16-bit step below must not be
            // added.
            continue;
        }
        bit += 16;
    }
}

// Writes one directory per page. Each page with pixels must have Sample set, as it is called
// without a null check.
inline void WriteTiff(const std::string& path, const std::vector<TiffPage>& pages) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) throw std::runtime_error("TIFFOpen");
    bool ok = true;
    for (const TiffPage& p : pages) {
        // The tags describe the layout to libtiff and so have to be set before the page's first
        // tile or scanline.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.Width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.Height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.Bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.Samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.Photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.Planar);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, p.Compression);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, p.Orientation);
        if (p.InkSet) TIFFSetField(tif, TIFFTAG_INKSET, p.InkSet);
        if (p.ExtraAlpha) {
            const uint16_t extra[] = {p.ExtraAlpha};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (!p.Map.empty()) {
            // The map is three runs of n entries: at 4 bits n is 16, green starts at 16 and blue
            // at 32.
            const size_t n = size_t(1) << p.Bits;
            std::vector<uint16_t> map = p.Map;
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
        }
        // Three samples stored separately make 3 planes of 1 value per pixel; stored together they
        // make 1 plane of 3.
        const uint32_t planes = p.Planar == PLANARCONFIG_SEPARATE ? p.Samples : 1;
        const uint32_t perPixel = planes == 1 ? p.Samples : 1;
        if (p.Tile) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.Tile);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, p.Tile);
            for (uint32_t plane = 0; plane < planes; ++plane)
                for (uint32_t ty = 0; ty < p.Height; ty += p.Tile)
                    for (uint32_t tx = 0; tx < p.Width; tx += p.Tile) {
                        // Each row of the tile starts on a byte.
                        std::vector<uint8_t> bytes, row;
                        // Tiles at the right and bottom edges are still written whole. With width
                        // 20 and tile 16, the second tile holds 4 picture columns and 12 of zeros,
                        // and Sample is not called outside the picture.
                        for (uint32_t y = ty; y < ty + p.Tile; ++y) {
                            std::vector<uint32_t> values;
                            for (uint32_t x = tx; x < tx + p.Tile; ++x)
                                for (uint32_t s = 0; s < perPixel; ++s)
                                    values.push_back(x < p.Width && y < p.Height
                                                         ? p.Sample(x, y, planes == 1 ? s : plane)
                                                         : 0);
                            PackSamples(row, values, p.Bits);
                            bytes.insert(bytes.end(), row.begin(), row.end());
                        }
                        ok =
                            ok && TIFFWriteTile(tif, bytes.data(), tx, ty, 0, uint16_t(plane)) >= 0;
                    }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.RowsPerStrip);
            // The plane is the outer loop so that each plane's rows go out in sequence, as libtiff
            // needs for compressed strips.
            for (uint32_t plane = 0; plane < planes; ++plane)
                for (uint32_t y = 0; y < p.Height; ++y) {
                    std::vector<uint32_t> values;
                    for (uint32_t x = 0; x < p.Width; ++x)
                        for (uint32_t s = 0; s < perPixel; ++s)
                            values.push_back(p.Sample(x, y, planes == 1 ? s : plane));
                    std::vector<uint8_t> bytes;
                    PackSamples(bytes, values, p.Bits);
                    ok = ok && TIFFWriteScanline(tif, bytes.data(), y, uint16_t(plane)) >= 0;
                }
        }
        // Finishes this page and starts an empty directory, so tags set for one page don't carry
        // over to the next.
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    if (!ok) throw std::runtime_error("TIFF encode");
}

} // namespace qel::test
