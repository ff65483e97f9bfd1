#pragma once
// Small files that ask a reader for far more time or memory than their size
// suggests, made on the fly for the tests and the hostile-file benchmark.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <jxl/encode.h>
#include <zlib.h>

#include "tests/support/JpegFile.h"

namespace qel::hostile {

inline std::string Be32(uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return {b, 4};
}

inline std::string PngChunk(const char* type, const std::string& data) {
    const std::string body = std::string(type, 4) + data;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return Be32(uint32_t(data.size())) + body + Be32(uint32_t(crc));
}

// A PNG of width x height pixels (8 bits per sample, colourType 0 grey or 2
// RGB), every row filter 0 and zero samples: a few hundred bytes per million
// pixels of data.
inline std::string ZeroPng(uint32_t width, uint32_t height, int colourType) {
    const uint64_t row = 1 + uint64_t(width) * (colourType == 2 ? 3 : 1);
    const uint64_t total = row * height;
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) throw std::runtime_error("deflateInit");
    std::vector<uint8_t> zeros(1 << 20, 0), out(1 << 20);
    std::string idat;
    for (uint64_t left = total;;) {
        const uInt n = uInt(std::min<uint64_t>(left, zeros.size()));
        left -= n;
        z.next_in = zeros.data();
        z.avail_in = n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            rc = deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
        if (rc == Z_STREAM_END || (flush == Z_FINISH && rc != Z_OK)) break;
    }
    deflateEnd(&z);
    std::string ihdr = Be32(width) + Be32(height);
    ihdr += char(8);
    ihdr += char(colourType);
    ihdr += std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) +
           PngChunk("IEND", "");
}

// A progressive JPEG (colour, every component at full resolution: 4:4:4);
// a flat one has next to nothing in its AC scans.
inline std::string ProgressiveJpeg(int width, int height, bool flat = false) {
    return test::EncodeJpeg(
        width, height,
        [flat](int x, int y) { return uint32_t(flat ? 128 : (x * 7 + y * 3) & 255) << 16; },
        {.Progressive = true, .FullChroma = true});
}

// Offsets of the JPEG's markers (the 0xFF byte), entropy-coded data skipped.
inline std::vector<size_t> JpegMarkers(const std::string& j) {
    std::vector<size_t> at;
    size_t i = 2; // after SOI
    while (i + 2 <= j.size() && uint8_t(j[i]) == 0xFF) {
        at.push_back(i);
        const uint8_t m = uint8_t(j[i + 1]);
        if (m == 0xD9 || i + 4 > j.size()) break;
        i += 2 + (uint8_t(j[i + 2]) << 8 | uint8_t(j[i + 3]));
        if (m != 0xDA) continue;
        while (i + 1 < j.size() &&
               !(uint8_t(j[i]) == 0xFF && j[i + 1] != 0 && (uint8_t(j[i + 1]) & 0xF8) != 0xD0))
            ++i;
    }
    return at;
}

// The frame header's size changed: the scans then end long before the picture does.
inline std::string WithFrameSize(std::string j, uint16_t width, uint16_t height) {
    for (size_t at : JpegMarkers(j)) {
        const uint8_t m = uint8_t(j[at + 1]);
        if (m == 0xC0 || m == 0xC1 || m == 0xC2) {
            j[at + 5] = char(height >> 8);
            j[at + 6] = char(height);
            j[at + 7] = char(width >> 8);
            j[at + 8] = char(width);
        }
    }
    return j;
}

// The last scan of a progressive JPEG (an AC refinement scan) repeated until
// the file has `scans` scans.
inline std::string WithScans(const std::string& j, int scans) {
    const std::vector<size_t> at = JpegMarkers(j);
    std::vector<size_t> sos;
    for (size_t m : at)
        if (uint8_t(j[m + 1]) == 0xDA) sos.push_back(m);
    const size_t last = sos.back(), end = at.back(); // EOI follows the last scan
    const std::string scan = j.substr(last, end - last);
    std::string out = j.substr(0, end);
    for (int k = int(sos.size()); k < scans; ++k)
        out += scan;
    return out + j.substr(end);
}

// An 8-bit RLE BMP declaring width x height: one run of colour 1 at the
// bottom left, then the end of the bitmap; 256 grey colours.
inline std::string RleBmp(int32_t width, int32_t height) {
    std::string info;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            info += char(v >> 8 * k);
    };
    auto u16 = [&](unsigned v) { info += char(v), info += char(v >> 8); };
    u32(40), u32(uint32_t(width)), u32(uint32_t(height)), u16(1), u16(8), u32(1), u32(0);
    u32(2835), u32(2835), u32(256), u32(0);
    for (int i = 0; i < 256; ++i)
        u32(uint32_t(i) * 0x010101u);
    const std::string codes("\x04\x01\x00\x01", 4); // 4 pixels of colour 1, end of bitmap
    std::string f = "BM";
    const uint32_t off = uint32_t(14 + info.size()), total = uint32_t(off + codes.size());
    for (uint32_t v : {total, 0u, off})
        for (int k = 0; k < 4; ++k)
            f += char(v >> 8 * k);
    return f + info + codes;
}

inline std::string Le16(uint16_t v) {
    return {char(v), char(v >> 8)};
}
inline std::string Le32(uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A GIF whose screen is width x height, holding `frames` frames of 1 x 1 at
// the corner (2 colours, 15 bytes a frame).
inline std::string TinyFramesGif(uint16_t width, uint16_t height, uint32_t frames) {
    std::string g = "GIF89a" + Le16(width) + Le16(height) + std::string("\x80\0\0", 3);
    g += std::string("\0\0\0\xFF\xFF\xFF", 6); // black, white
    // Clear, index 0, end of information: three 3-bit codes in two bytes.
    const std::string frame = std::string("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0", 15);
    g.reserve(g.size() + frame.size() * frames + 1);
    for (uint32_t i = 0; i < frames; ++i)
        g += frame;
    return g + ";";
}

// A lossless WebP whose header declares width x height (at most 16384 each)
// and holds next to no data.
inline std::string DeclaredWebp(uint32_t width, uint32_t height) {
    const uint32_t bits = (width - 1) | (height - 1) << 14; // no alpha, version 0
    std::string vp8l = "\x2F" + Le32(bits) + std::string(8, '\0');
    std::string chunk = "VP8L" + Le32(uint32_t(vp8l.size())) + vp8l;
    if (chunk.size() % 2) chunk += '\0';
    return "RIFF" + Le32(uint32_t(4 + chunk.size())) + "WEBP" + chunk;
}

// An uncompressed 8-bit grey TIFF of strips of rowsPerStrip rows, the IFD
// first: the first `present` strips hold their rows, the others point a
// gigabyte past the end of the file.
inline std::string GreyTiff(uint32_t width, uint32_t height, uint32_t rowsPerStrip,
                            uint32_t present) {
    const uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    const uint32_t stripBytes = width * rowsPerStrip;
    const uint32_t entries = 8, ifdEnd = 8 + 2 + entries * 12 + 4;
    // One strip's offset and count are held in their entries.
    const uint32_t offsetsAt = ifdEnd, countsAt = offsetsAt + 4 * strips,
                   dataAt = strips == 1 ? ifdEnd : countsAt + 4 * strips;
    auto entry = [](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        return Le16(tag) + Le16(type) + Le32(count) +
               (type == 3 && count == 1 ? Le16(uint16_t(value)) + Le16(0) : Le32(value));
    };
    std::string t = "II*" + std::string(1, '\0') + Le32(8) + Le16(uint16_t(entries));
    t += entry(256, 4, 1, width) + entry(257, 4, 1, height) + entry(258, 3, 1, 8) +
         entry(259, 3, 1, 1) + entry(262, 3, 1, 1);
    t += entry(273, 4, strips, strips == 1 ? (present ? dataAt : 1u << 30) : offsetsAt);
    t +=
        entry(278, 4, 1, rowsPerStrip) + entry(279, 4, strips, strips == 1 ? stripBytes : countsAt);
    t += Le32(0);
    if (strips > 1) {
        for (uint32_t i = 0; i < strips; ++i)
            t += Le32(i < present ? dataAt + i * stripBytes : (1u << 30) + i * stripBytes);
        for (uint32_t i = 0; i < strips; ++i)
            t += Le32(stripBytes);
    }
    for (uint32_t i = 0; i < present * stripBytes; ++i)
        t += char(i * 7 % 251 + 1);
    return t;
}

// A GIF whose screen is width x height, holding `frames` frames of 1 x 1
// placed at (left, top), where the screen may not reach.
inline std::string OffScreenGif(uint16_t width, uint16_t height, uint16_t left, uint16_t top,
                                uint32_t frames) {
    std::string g = "GIF89a" + Le16(width) + Le16(height) + std::string("\x80\0\0", 3);
    g += std::string("\0\0\0\xFF\xFF\xFF", 6);
    const std::string frame = "\x2C" + Le16(left) + Le16(top) + Le16(1) + Le16(1) +
                              std::string("\0\x02\x02\x44\x01\0", 6);
    for (uint32_t i = 0; i < frames; ++i)
        g += frame;
    return g + ";";
}

// An animated WebP of a width x height canvas whose one frame of 1 x 1 (a
// lossless header and nothing behind it) is placed at (x, y), even numbers.
inline std::string OffCanvasWebp(uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
    auto u24 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16)}; };
    auto chunk = [](const char* type, std::string body) {
        std::string c = type + Le32(uint32_t(body.size())) + body;
        if (c.size() % 2) c += '\0';
        return c;
    };
    const std::string vp8l = "\x2F" + Le32(0) + std::string(8, '\0');
    std::string body =
        "WEBP" + chunk("VP8X", "\x02" + std::string(3, '\0') + u24(width - 1) + u24(height - 1));
    body += chunk("ANIM", Le32(0) + Le16(0));
    body += chunk("ANMF", u24(x / 2) + u24(y / 2) + u24(0) + u24(0) + u24(100) +
                              std::string(1, '\0') + chunk("VP8L", vp8l));
    return "RIFF" + Le32(uint32_t(body.size())) + body;
}

// A bare JPEG XL codestream whose size header declares width x height, then
// zeros up to 100 bytes.
inline std::string DeclaredJxl(uint32_t width, uint32_t height) {
    std::string out("\xff\x0a", 2);
    int used = 0;
    auto put = [&](uint32_t v, int n) { // least significant bit first
        for (int i = 0; i < n; ++i, ++used) {
            if (used % 8 == 0) out += '\0';
            out.back() = char(out.back() | ((v >> i & 1) << (used % 8)));
        }
    };
    put(0, 1);                      // not a multiple of 8
    put(3, 2), put(height - 1, 30); // 1 + 30 bits
    put(0, 3);                      // no ratio: the width follows
    put(3, 2), put(width - 1, 30);
    put(1, 1); // default metadata
    out.resize(100, '\0');
    return out;
}

// A JPEG XL animation of a width x height canvas whose `frames` frames of
// 8 x 8 are cropped at (x, y), outside the canvas.
inline std::string OffCanvasJxl(uint32_t width, uint32_t height, int32_t x, int32_t y, int frames) {
    struct Free {
        void operator()(JxlEncoder* e) const { JxlEncoderDestroy(e); }
    };
    std::unique_ptr<JxlEncoder, Free> enc(JxlEncoderCreate(nullptr));
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = width;
    info.ysize = height;
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.uses_original_profile = JXL_TRUE;
    info.have_animation = JXL_TRUE;
    info.animation.tps_numerator = 10;
    info.animation.tps_denominator = 1;
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    if (!enc || JxlEncoderSetBasicInfo(enc.get(), &info) != JXL_ENC_SUCCESS ||
        JxlEncoderSetColorEncoding(enc.get(), &colour) != JXL_ENC_SUCCESS)
        throw std::runtime_error("JPEG XL encoder refused the picture");
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    auto add = [&](uint32_t w, uint32_t h) {
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.duration = 1;
        header.layer_info.have_crop = JXL_TRUE;
        header.layer_info.crop_x0 = x;
        header.layer_info.crop_y0 = y;
        header.layer_info.xsize = w;
        header.layer_info.ysize = h;
        const std::vector<uint8_t> pixels(size_t(w) * h * 3, 0x80);
        if (JxlEncoderSetFrameHeader(settings, &header) != JXL_ENC_SUCCESS ||
            JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()) !=
                JXL_ENC_SUCCESS)
            throw std::runtime_error("JPEG XL encoder refused a frame");
    };
    for (int i = 0; i < frames; ++i)
        add(8, 8);
    JxlEncoderCloseInput(enc.get());
    std::string out(4096, '\0');
    size_t used = 0;
    for (;;) {
        auto* next = reinterpret_cast<uint8_t*>(out.data()) + used;
        size_t avail = out.size() - used;
        const JxlEncoderStatus s = JxlEncoderProcessOutput(enc.get(), &next, &avail);
        used = out.size() - avail;
        if (s == JXL_ENC_SUCCESS) break;
        if (s != JXL_ENC_NEED_MORE_OUTPUT) throw std::runtime_error("JPEG XL encoder failed");
        out.resize(out.size() * 2);
    }
    out.resize(used);
    return out;
}

inline std::string IsoBox(const char* type, const std::string& body) {
    return Be32(uint32_t(8 + body.size())) + type + body;
}
inline std::string IsoFullBox(const char* type, const std::string& body) {
    return IsoBox(type, std::string(4, '\0') + body); // version 0, no flags
}

// A HEIF (hvc1) or AVIF (av01) file of one coded item whose ispe declares
// width x height, with a bare decoder configuration and 8 bytes of data.
inline std::string DeclaredIso(bool avif, uint32_t width, uint32_t height) {
    const std::string brand = avif ? "avif" : "heic";
    const std::string ftyp = IsoBox("ftyp", brand + Be32(0) + "mif1" + brand);
    const std::string config =
        avif ? IsoBox("av1C", std::string("\x81\x00\x0C\x00", 4))
             : IsoBox("hvcC", std::string("\x01\x01\x60\0\0\0\0\0\0\0\0\0\x5A\xF0\0\xFC\xFD\xF8\xF8"
                                          "\0\0\x0F\0",
                                          23));
    const std::string hdlr = IsoFullBox("hdlr", Be32(0) + "pict" + std::string(13, '\0'));
    const std::string pitm = IsoFullBox("pitm", std::string("\0\x01", 2));
    const std::string infe =
        IsoBox("infe", std::string("\x02\0\0\0\0\x01\0\0", 8) + (avif ? "av01" : "hvc1") + '\0');
    const std::string iinf = IsoFullBox("iinf", std::string("\0\x01", 2) + infe);
    const std::string ispe = IsoFullBox("ispe", Be32(width) + Be32(height));
    const std::string ipma = IsoFullBox("ipma", Be32(1) + std::string("\0\x01\x02\x81\x02", 5));
    const std::string iprp = IsoBox("iprp", IsoBox("ipco", config + ispe) + ipma);
    auto iloc = [](uint32_t offset) {
        return IsoFullBox("iloc",
                          std::string("\x44\0\0\x01\0\x01\0\0\0\x01", 10) + Be32(offset) + Be32(8));
    };
    const size_t metaSize =
        12 + hdlr.size() + pitm.size() + iinf.size() + iprp.size() + iloc(0).size();
    const std::string meta =
        IsoFullBox("meta", hdlr + pitm + iloc(uint32_t(ftyp.size() + metaSize + 8)) + iinf + iprp);
    return ftyp + meta + IsoBox("mdat", std::string(8, '\0'));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        throw std::runtime_error("cannot write " + path);
    std::fclose(f);
}

// jpeg with `count` more APP1 markers of the longest length (65,533 bytes: the
// payload, then zeros) behind its own APPn markers, written to path as they are
// made: a child process counts its parent's peak as its own.
inline void WriteWithApp1Markers(const std::string& path, const std::string& jpeg, int count,
                                 const std::string& payload) {
    size_t at = 2; // past SOI and the APPn markers
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF &&
           (uint8_t(jpeg[at + 1]) & 0xF0) == 0xE0)
        at += 2 + size_t(uint8_t(jpeg[at + 2]) << 8 | uint8_t(jpeg[at + 3]));
    if (at > jpeg.size() || payload.size() > 65533)
        throw std::runtime_error("not a JPEG for " + path);
    std::string marker = "\xFF\xE1\xFF\xFF" + payload;
    marker.resize(4 + 65533);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(jpeg.data(), 1, at, f) == at;
    for (int k = 0; ok && k < count; ++k)
        ok = std::fwrite(marker.data(), 1, marker.size(), f) == marker.size();
    ok = ok && std::fwrite(jpeg.data() + at, 1, jpeg.size() - at, f) == jpeg.size() - at;
    if (f) std::fclose(f);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

} // namespace qel::hostile
