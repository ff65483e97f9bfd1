// Decoded rows of any layout into the upright picture buffer.
//
// Alpha is composed after the gamma lookup: a transparent pixel shows the
// background exactly as the pane paints it around the picture.
//
// HDR samples (PQ, HLG) are tone-mapped per channel by one simple curve:
// the signal is taken to display light (PQ: the ST 2084 EOTF; HLG: the inverse
// OETF, then a 1000-nit display's OOTF as E^1.2 per channel) relative to a
// reference white of 203 nits; light up to 0.8 of that white stays linear,
// light above is rolled off as 0.8 + 0.2 t / (1 + t), t = (x - 0.8) / 0.2,
// approaching 1 for the brightest highlight; the result is encoded with a
// plain 1/2.2 power.
#include "core/PictureRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qel {

namespace {

constexpr int32_t MostStripRows = 128, LeastStripRows = 16;
constexpr int64_t StripBytes = 4 << 20;

int64_t PaddedRow(int32_t width, int bytesPerPixel) {
    return (int64_t(width) * bytesPerPixel + 3) / 4 * 4;
}

int32_t StripRowsFor(int64_t rowBytes) {
    return int32_t(std::clamp<int64_t>(StripBytes / std::max<int64_t>(rowBytes, 1), LeastStripRows,
                                       MostStripRows));
}

// The strip a turned picture gathers its decoded rows in.
int64_t StripNeed(int32_t width, bool grey, int orientation) {
    if (orientation < 5 || orientation > 8) return 0;
    const int64_t row = PaddedRow(width, grey ? 1 : 3);
    return row * StripRowsFor(row);
}

inline uint8_t Div255(unsigned v) {
    return uint8_t((v + 127) / 255);
}

double RollOff(double x) {
    if (x <= 0.8) return std::max(x, 0.0);
    const double t = (x - 0.8) / 0.2;
    return 0.8 + 0.2 * t / (1 + t);
}

// Display light relative to a 203-nit reference white.
double PqToRelative(double e) {
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096,
                     c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(e, 1 / m2);
    const double y = std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
    return y * 10000 / 203;
}

double HlgToRelative(double e) {
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    const double scene = e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
    return std::pow(scene, 1.2) * 1000 / 203;
}

} // namespace

int SamplesPerPixel(RowLayout layout) {
    switch (layout) {
    case RowLayout::Grey:
        return 1;
    case RowLayout::GreyAlpha:
        return 2;
    case RowLayout::Rgb:
    case RowLayout::Bgr:
        return 3;
    case RowLayout::Rgba:
    case RowLayout::Bgra:
        return 4;
    }
    return 4;
}

bool HasAlpha(RowLayout layout) {
    return layout == RowLayout::GreyAlpha || layout == RowLayout::Rgba || layout == RowLayout::Bgra;
}

PictureRows::PictureRows(PictureBuffer& into, const LoadRequest& request)
    : Into(into), Request(request) {
    for (int i = 0; i < 256; ++i)
        Identity &= request.GammaTable[i] == i;
}

int64_t PictureRows::BitmapBytes(const LoadRequest& request, int32_t width, int32_t height,
                                 bool grey, int orientation, int64_t working) {
    if (width <= 0 || height <= 0 || working < 0) return -1;
    const int bpp = grey ? 1 : 3;
    const bool turned = orientation >= 5 && orientation <= 8;
    const int64_t bytes =
        PictureBuffer::BytesFor(turned ? height : width, turned ? width : height, bpp);
    if (bytes < 0 || int64_t(width) * height > request.MaxPixels) return -1;
    const LoadLimit limit(request.MaxPixels, working + StripNeed(width, grey, orientation));
    return limit.Admits(bytes) ? bytes : -1;
}

int64_t PictureRows::WorkingLeft(const LoadRequest& request, int32_t width, int32_t height,
                                 bool grey, int orientation) {
    const int64_t bytes = BitmapBytes(request, width, height, grey, orientation);
    if (bytes < 0) return 0;
    const LoadLimit limit(request.MaxPixels);
    return std::max<int64_t>(limit.Bytes() - bytes - StripNeed(width, grey, orientation), 0);
}

void PictureRows::Prepare(int32_t width, int32_t height, bool grey, int orientation,
                          int64_t working) {
    if (BitmapBytes(Request, width, height, grey, orientation, working) < 0)
        throw PictureTooLarge();
    const int bpp = grey ? 1 : 3;
    Upright = UprightRows(orientation, width, height, bpp);
    const int64_t strip = StripNeed(width, grey, orientation);
    const LoadLimit limit(Request.MaxPixels, working + strip);
    if (grey)
        Into.PrepareBitmap8(Upright.UprightWidth(), Upright.UprightHeight(), limit,
                            Request.GammaPalette);
    else
        Into.PrepareBitmap24(Upright.UprightWidth(), Upright.UprightHeight(), limit);
    DecodedWidth = width;
    DecodedHeight = height;
    GreyForm = grey;
    BitmapRow = PaddedRow(Upright.UprightWidth(), bpp);
    Written = 0;
    Gathered = 0;
    Finished = false;
    if (Upright.Turned()) {
        const int64_t row = PaddedRow(width, bpp);
        StripHeight = StripRowsFor(row);
        Strip.assign(size_t(row * StripHeight), 0);
        StripRows.resize(size_t(StripHeight));
        for (int32_t i = 0; i < StripHeight; ++i)
            StripRows[size_t(i)] = Strip.data() + i * row;
    } else {
        Strip = {};
        StripRows = {};
        StripHeight = 0;
    }
}

uint8_t* PictureRows::Target() {
    if (Upright.Turned()) return StripRows[size_t(Gathered)];
    return Upright.Row(Into.Bits(), BitmapRow, Written);
}

void PictureRows::Flush() {
    if (Gathered == 0) return;
    Upright.Place(Into.Bits(), BitmapRow, StripRows.data(), Written - Gathered, Gathered);
    Gathered = 0;
}

void PictureRows::BuildDeepTable(const RowFormat& format) {
    const int bits = std::clamp(format.Bits, 9, 16);
    if (DeepBits == bits && DeepTransfer == format.Transfer && !Deep.empty()) return;
    const size_t count = size_t(1) << bits;
    const double top = double(count - 1);
    Deep.resize(count);
    for (size_t v = 0; v < count; ++v) {
        const double e = double(v) / top;
        double out;
        switch (format.Transfer) {
        case SampleTransfer::Pq:
            out = std::pow(RollOff(PqToRelative(e)), 1 / 2.2) * 255;
            break;
        case SampleTransfer::Hlg:
            out = std::pow(RollOff(HlgToRelative(e)), 1 / 2.2) * 255;
            break;
        case SampleTransfer::Sdr:
        default:
            out = e * 255;
            break;
        }
        Deep[v] = uint8_t(std::clamp(std::lround(out), 0L, 255L));
    }
    DeepBits = bits;
    DeepTransfer = format.Transfer;
}

void PictureRows::PutRow(const void* samples, const RowFormat& format) {
    if (Finished || Written >= DecodedHeight) return;
    const int n = SamplesPerPixel(format.Layout);
    const int32_t width = DecodedWidth;
    const bool deep = format.Bits > 8;
    if (deep) BuildDeepTable(format);
    const int top = deep ? (1 << std::clamp(format.Bits, 9, 16)) - 1 : 255;
    const auto* s8 = static_cast<const uint8_t*>(samples);
    const auto* s16 = static_cast<const uint16_t*>(samples);
    // Colour samples to display bytes before gamma; alpha linearly to 0 … 255.
    auto colour = [&](int64_t i) -> unsigned {
        return deep ? Deep[std::min<unsigned>(s16[i], unsigned(top))] : s8[i];
    };
    auto alpha = [&](int64_t i) -> unsigned {
        return deep ? (std::min<unsigned>(s16[i], unsigned(top)) * 255u + unsigned(top) / 2) /
                          unsigned(top)
                    : s8[i];
    };
    uint8_t* row = Target();
    const uint8_t* g = Request.GammaTable;
    if (GreyForm) {
        // The colour table applies the gamma; only grey samples fit this form.
        for (int32_t x = 0; x < width; ++x)
            row[x] = uint8_t(colour(int64_t(x) * n));
        std::memset(row + width, 0, size_t(PaddedRow(width, 1) - width));
    } else {
        const uint32_t bg = Request.Background;
        const unsigned bgB = bg & 0xFF, bgG = bg >> 8 & 0xFF, bgR = bg >> 16 & 0xFF;
        int ri = 0, gi = 1, bi = 2, ai = -1;
        switch (format.Layout) {
        case RowLayout::Grey:
            ri = gi = bi = 0;
            break;
        case RowLayout::GreyAlpha:
            ri = gi = bi = 0;
            ai = 1;
            break;
        case RowLayout::Rgb:
            break;
        case RowLayout::Rgba:
            ai = 3;
            break;
        case RowLayout::Bgr:
            ri = 2;
            bi = 0;
            break;
        case RowLayout::Bgra:
            ri = 2;
            bi = 0;
            ai = 3;
            break;
        }
        uint8_t* to = row;
        const int64_t step = n;
        if (ai < 0 && !deep && Identity && format.Layout == RowLayout::Bgr) {
            std::memcpy(row, s8, size_t(width) * 3);
        } else if (ai < 0) {
            for (int64_t i = 0; i < int64_t(width) * step; i += step, to += 3) {
                to[0] = g[colour(i + bi)];
                to[1] = g[colour(i + gi)];
                to[2] = g[colour(i + ri)];
            }
        } else {
            for (int64_t i = 0; i < int64_t(width) * step; i += step, to += 3) {
                const unsigned a = alpha(i + ai), b = 255 - a;
                unsigned cb = colour(i + bi), cg = colour(i + gi), cr = colour(i + ri);
                if (format.Premultiplied && a > 0 && a < 255) { // back to the colour itself
                    cb = std::min((cb * 255 + a / 2) / a, 255u);
                    cg = std::min((cg * 255 + a / 2) / a, 255u);
                    cr = std::min((cr * 255 + a / 2) / a, 255u);
                }
                to[0] = Div255(g[cb] * a + bgB * b);
                to[1] = Div255(g[cg] * a + bgG * b);
                to[2] = Div255(g[cr] * a + bgR * b);
            }
        }
        std::memset(row + int64_t(width) * 3, 0, size_t(PaddedRow(width, 3) - int64_t(width) * 3));
    }
    ++Written;
    if (!Upright.Turned())
        Upright.Finish(row);
    else if (++Gathered == StripHeight)
        Flush();
}

void PictureRows::Finish() {
    if (Finished || DecodedWidth <= 0) return;
    if (Written < DecodedHeight) {
        // The background as one row of samples, put like a decoded one.
        const uint32_t bg = Request.Background;
        const auto r = uint8_t(bg >> 16), gr = uint8_t(bg >> 8), b = uint8_t(bg);
        const size_t pixels = size_t(DecodedWidth);
        std::vector<uint8_t> fill(pixels * 4);
        for (size_t x = 0; x < pixels; ++x) {
            // Alpha 0: composed to the background exactly, whatever the gamma.
            fill[4 * x] = r;
            fill[4 * x + 1] = gr;
            fill[4 * x + 2] = b;
            fill[4 * x + 3] = 0;
        }
        if (GreyForm) // the nearest grey of the background
            for (size_t x = 0; x < pixels; ++x)
                fill[x] = uint8_t((r * 77u + gr * 150u + b * 29u + 128) >> 8);
        const RowFormat format{GreyForm ? RowLayout::Grey : RowLayout::Rgba, 8,
                               SampleTransfer::Sdr};
        const int32_t put = Written;
        for (int32_t y = put; y < DecodedHeight; ++y)
            PutRow(fill.data(), format);
        Flush();
        Written = put;
    }
    Flush();
    if (Upright.Turned()) {
        const int bpp = GreyForm ? 1 : 3;
        const int64_t used = int64_t(Upright.UprightWidth()) * bpp;
        for (int32_t y = 0; y < Upright.UprightHeight(); ++y)
            std::memset(Into.Bits() + y * BitmapRow + used, 0, size_t(BitmapRow - used));
    }
    Finished = true;
}

} // namespace qel
