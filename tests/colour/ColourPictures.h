#pragma once
// Tagged pictures for the colour tests: wide-gamut profiles built with lcms2,
// embedded in JPEG (APP2 parts in any order) and PNG (iCCP), and lcms2's own
// transform of decoded pixels as the reference.
#include "tests/support/JpegFile.h"

#include <lcms2.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qel::test {

enum class Space { DisplayP3, AdobeRgb };

inline std::vector<uint8_t> SaveProfile(cmsHPROFILE p) {
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    std::vector<uint8_t> bytes(n);
    cmsSaveProfileToMem(p, bytes.data(), &n);
    cmsCloseProfile(p);
    return bytes;
}

inline std::vector<uint8_t> MakeProfile(Space space) {
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE p3 = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    const cmsCIExyYTRIPLE adobe = {{0.640, 0.330, 1}, {0.210, 0.710, 1}, {0.150, 0.060, 1}};
    cmsToneCurve* curve;
    if (space == Space::DisplayP3) {
        const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    } else {
        curve = cmsBuildGamma(nullptr, 563.0 / 256);
    }
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&d65, space == Space::DisplayP3 ? &p3 : &adobe, curves);
    cmsFreeToneCurve(curve);
    return SaveProfile(p);
}

// A grey profile with a gamma 1.8 curve.
inline std::vector<uint8_t> MakeGreyProfile() {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return SaveProfile(p);
}

// lcms2's transform of blue-green-red pixels from one profile to another
// (empty: sRGB), perceptual with black-point compensation, through its whole
// pipeline (its 8-bit shortcut is off by 2 near black on a gamma 2.2 display).
inline std::vector<uint8_t> Reference(const std::vector<uint8_t>& from,
                                      const std::vector<uint8_t>& to, std::vector<uint8_t> bgr) {
    auto open = [](const std::vector<uint8_t>& icc) {
        return icc.empty() ? cmsCreate_sRGBProfile()
                           : cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    };
    cmsHPROFILE a = open(from), b = open(to);
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_BGR_8, b, TYPE_BGR_8, INTENT_PERCEPTUAL,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
    cmsDoTransform(t, bgr.data(), bgr.data(), cmsUInt32Number(bgr.size() / 3));
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return bgr;
}

// The colours of the test pictures: saturated and mid tones, where wide
// gamuts differ most from sRGB, in patches of 8 × 8 pixels.
inline uint32_t PatchColour(int x, int y) {
    static constexpr uint32_t Colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                           0x00FFFF, 0xFF00FF, 0x808080, 0xC04020,
                                           0x20A060, 0x3050D0, 0xFFFFFF, 0x000000};
    return Colours[(y / 8 * 4 + x / 8) % 12];
}
constexpr int PictureWidth = 32, PictureHeight = 24;

// The APP2 parts of icc, in the order given by their sequence numbers
// (1-based); count overrides the count each part states (0: the real one).
struct App2Parts {
    std::vector<int> Order; // empty: 1, 2, ... in turn
    int Count = 0;
};

inline std::string JpegWithProfile(const std::vector<uint8_t>& icc, int parts,
                                   const App2Parts& layout = {}, bool grey = false) {
    JpegForm form{.Grey = grey, .Quality = 95};
    form.Markers = [&](jpeg_compress_struct& c) {
        if (icc.empty()) return;
        const size_t share = (icc.size() + size_t(parts) - 1) / size_t(parts);
        std::vector<int> order = layout.Order;
        if (order.empty())
            for (int i = 1; i <= parts; ++i)
                order.push_back(i);
        for (int seq : order) {
            const size_t from = std::min(icc.size(), share * size_t(seq - 1));
            const size_t n = std::min(share, icc.size() - from);
            std::vector<uint8_t> marker = {'I', 'C', 'C', '_', 'P', 'R',
                                           'O', 'F', 'I', 'L', 'E', 0};
            marker.push_back(uint8_t(seq));
            marker.push_back(uint8_t(layout.Count ? layout.Count : parts));
            marker.insert(marker.end(), icc.begin() + long(from), icc.begin() + long(from + n));
            jpeg_write_marker(&c, JPEG_APP0 + 2, marker.data(), unsigned(marker.size()));
        }
    };
    return EncodeJpeg(PictureWidth, PictureHeight, PatchColour, form);
}

// An RGB PNG of the patches (or colour's 0xRRGGBB pixels); iccp is the
// chunk's whole data after its name and method (a zlib stream, or anything a
// damaged file holds), none when empty.
inline std::string PngWithChunk(const std::vector<uint8_t>& iccp,
                                uint32_t (*colour)(int, int) = PatchColour) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, PictureWidth, PictureHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (!iccp.empty()) {
        std::vector<uint8_t> data = {'t', 'e', 's', 't', 0, 0};
        data.insert(data.end(), iccp.begin(), iccp.end());
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("iCCP"), data.data(), data.size());
    }
    std::vector<uint8_t> row(PictureWidth * 3);
    for (int y = 0; y < PictureHeight; ++y) {
        for (int x = 0; x < PictureWidth; ++x) {
            const uint32_t p = colour(x, y);
            row[size_t(x) * 3] = uint8_t(p >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    uLongf n = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(n);
    compress(out.data(), &n, data.data(), uLong(data.size()));
    out.resize(n);
    return out;
}

inline std::string PngWithProfile(const std::vector<uint8_t>& icc,
                                  uint32_t (*colour)(int, int) = PatchColour) {
    return PngWithChunk(icc.empty() ? icc : Deflate(icc), colour);
}

} // namespace qel::test
