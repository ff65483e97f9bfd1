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
#include <system_error>
#include <thread>

namespace qel {

namespace {

// A strip holds 16 to 128 rows and aims at 4 MiB between those bounds. The lower bound wins for
// very wide rows, so such a strip can take more than StripBytes.
constexpr int32_t MostStripRows = 128, LeastStripRows = 16;
constexpr int64_t StripBytes = 4 << 20;

// Rounds a row up to a multiple of four bytes: 5 pixels of 3 bytes are 15, padded to 16. The
// 64-bit product keeps a wide row from overflowing.
int64_t PaddedRow(int32_t width, int bytesPerPixel) {
    return (int64_t(width) * bytesPerPixel + 3) / 4 * 4;
}

// A row of 60000 bytes gives 4194304 / 60000 = 69 rows, one of 18000 gives 233, cut to 128, and
// one of 300000 gives 13, raised to 16. The inner max keeps a zero row size from dividing by zero.
int32_t StripRowsFor(int64_t rowBytes) {
    return int32_t(std::clamp<int64_t>(StripBytes / std::max<int64_t>(rowBytes, 1), LeastStripRows,
                                       MostStripRows));
}

// The strip a turned picture gathers its decoded rows in.
int64_t StripNeed(int32_t width, bool grey, int orientation) {
    // Only orientations 5 to 8 swap width and height and need a strip. The result must match what
    // Prepare allocates, because the budget checks count it.
    if (orientation < 5 || orientation > 8) return 0;
    const int64_t row = PaddedRow(width, grey ? 1 : 3);
    return row * StripRowsFor(row);
}

// Rounds v / 255 to the nearest integer. A blend of two bytes whose weights add up to 255 is at
// most 65025, which gives 255, so the cast cannot wrap.
inline uint8_t Div255(unsigned v) {
    return uint8_t((v + 127) / 255);
}

// Both branches meet at 0.8 with the same slope, so no edge shows where the roll-off starts. White
// itself, x = 1, gives t = 1 and 0.9; no input reaches above 1.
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
    // Near black p falls below c1, and a negative base under a fractional power would give NaN,
    // hence the max. A full signal, e = 1, gives y = 1 and so 10000 / 203, about 49 times the
    // reference white.
    const double y = std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
    return y * 10000 / 203;
}

double HlgToRelative(double e) {
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    // The two branches meet at e = 0.5, where both give 1/12. A full signal gives a scene light of
    // 1 and a result of about 4.9.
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
    // Reached only by a value outside the enum; the cases above cover each layout.
    return 4;
}

bool HasAlpha(RowLayout layout) {
    return layout == RowLayout::GreyAlpha || layout == RowLayout::Rgba || layout == RowLayout::Bgra;
}

// Both arguments are kept as references and must outlive this object.
PictureRows::PictureRows(PictureBuffer& into, const LoadRequest& request)
    : Into(into), Request(request) {
    // Identity stays true only when each of the 256 entries maps to itself; ConvertRow then skips
    // the lookup for 8-bit samples.
    for (int i = 0; i < 256; ++i)
        Identity &= request.GammaTable[i] == i;
}

int64_t PictureRows::BitmapBytes(const LoadRequest& request, int32_t width, int32_t height,
                                 bool grey, int orientation, int64_t working) {
    if (width <= 0 || height <= 0 || working < 0) return -1;
    const int bpp = grey ? 1 : 3;
    const bool turned = orientation >= 5 && orientation <= 8;
    // The bitmap is sized by its upright dimensions, since row padding depends on the final width.
    // width and height stay those of the decoded picture everywhere else here.
    const int64_t bytes =
        PictureBuffer::BytesFor(turned ? height : width, turned ? width : height, bpp);
    if (bytes < 0 || int64_t(width) * height > request.MaxPixels) return -1;
    // The strip is charged to the budget as working memory, together with the library's own.
    const LoadLimit limit(request.MaxPixels, working + StripNeed(width, grey, orientation));
    return limit.Admits(bytes) ? bytes : -1;
}

int64_t PictureRows::WorkingLeft(const LoadRequest& request, int32_t width, int32_t height,
                                 bool grey, int orientation) {
    const int64_t bytes = BitmapBytes(request, width, height, grey, orientation);
    if (bytes < 0) return 0;
    const LoadLimit limit(request.MaxPixels);
    // With a limit of 1000000 pixels the budget is 4000000 bytes; an unturned 24-bit picture of
    // 1000 × 1000 takes 3007112, which leaves 992888.
    return std::max<int64_t>(limit.Bytes() - bytes - StripNeed(width, grey, orientation), 0);
}

void PictureRows::Prepare(int32_t width, int32_t height, bool grey, int orientation,
                          int64_t working) {
    // Refuses a picture that does not fit before the buffer or any state here is changed.
    if (BitmapBytes(Request, width, height, grey, orientation, working) < 0)
        throw PictureTooLarge();
    const int bpp = grey ? 1 : 3;
    Upright = UprightRows(orientation, width, height, bpp);
    const int64_t strip = StripNeed(width, grey, orientation);
    // The strip is counted again here, so the buffer's own limit checks see the same total as
    // BitmapBytes did.
    const LoadLimit limit(Request.MaxPixels, working + strip);
    if (grey)
        Into.PrepareBitmap8(Upright.UprightWidth(), Upright.UprightHeight(), limit,
                            Request.GammaPalette);
    else
        Into.PrepareBitmap24(Upright.UprightWidth(), Upright.UprightHeight(), limit);
    // Set only after the buffer calls, which may throw. On a new object a failed Prepare thus
    // leaves the decoded size at 0, and PutRow and Finish do nothing.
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
        // StripRows points into Strip, so its pointers are rebuilt after each assign, which may
        // move the storage.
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

// Depends on Written and Gathered before they are advanced, so PutRow asks for the target first
// and counts afterwards. Gathered stays below StripHeight because PutRow flushes as soon as the
// strip is full.
uint8_t* PictureRows::Target() {
    if (Upright.Turned()) return StripRows[size_t(Gathered)];
    return Upright.Row(Into.Bits(), BitmapRow, Written);
}

void PictureRows::Flush() {
    if (Gathered == 0) return;
    // The strip holds the last Gathered of the Written rows, so its first row is number Written -
    // Gathered. With a strip of 128 rows, the flush after row 256 starts at decoded row 128.
    // Written must therefore already include the gathered rows.
    Upright.Place(Into.Bits(), BitmapRow, StripRows.data(), Written - Gathered, Gathered);
    Gathered = 0;
}

// Maps each possible sample value to a display byte once, so the costly powers are not computed
// per pixel. Gamma is not applied here; ToBgr or the grey colour table does that later. The table
// is kept while depth and transfer stay the same.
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
            // Linear scaling: the 10-bit value 512 gives 512 / 1023 * 255 = 127.6, stored as 128.
            out = e * 255;
            break;
        }
        Deep[v] = uint8_t(std::clamp(std::lround(out), 0L, 255L));
    }
    DeepBits = bits;
    DeepTransfer = format.Transfer;
}

namespace {

// One row's samples as display bytes before gamma: 8-bit as they are, deeper
// ones through the table; alpha linearly to 0 … 255.
struct Shallow {
    const uint8_t* S;
    unsigned Colour(int64_t i) const { return S[i]; }
    unsigned Alpha(int64_t i) const { return S[i]; }
};
struct Deeper {
    const uint16_t* S;
    const uint8_t* Table;
    unsigned Top;
    // Top is the last index of the table; a sample above its stated depth is capped there instead
    // of reading past the end.
    unsigned Colour(int64_t i) const { return Table[std::min<unsigned>(S[i], Top)]; }
    // Alpha is scaled with rounding and bypasses the table, as it is coverage and not light. At 10
    // bits, 512 gives (130560 + 511) / 1023 = 128.
    unsigned Alpha(int64_t i) const {
        return (std::min<unsigned>(S[i], Top) * 255u + Top / 2) / Top;
    }
};

// Offsets of the samples within one pixel; A is -1 without alpha. Grey layouts point all three
// colours at sample 0, which repeats the grey in each channel.
struct Places {
    int R = 0, G = 1, B = 2, A = -1;
};

Places PlacesOf(RowLayout layout) {
    switch (layout) {
    case RowLayout::Grey:
        return {0, 0, 0, -1};
    case RowLayout::GreyAlpha:
        return {0, 0, 0, 1};
    case RowLayout::Rgb:
        return {0, 1, 2, -1};
    case RowLayout::Rgba:
        return {0, 1, 2, 3};
    case RowLayout::Bgr:
        return {2, 1, 0, -1};
    case RowLayout::Bgra:
        return {2, 1, 0, 3};
    }
    return {};
}

// A row of width pixels of n samples each into blue-green-red bytes; Plain:
// the gamma table changes nothing, and is not looked up.
template <bool Plain, class In>
void ToBgr(const In& in, int n, Places at, int32_t width, const uint8_t* table, uint32_t bg,
           bool premultiplied, uint8_t* to) {
    auto g = [table](unsigned c) { return Plain ? uint8_t(c) : table[c]; };
    const int64_t end = int64_t(width) * n;
    if (at.A < 0) {
        for (int64_t i = 0; i < end; i += n, to += 3) {
            to[0] = g(in.Colour(i + at.B));
            to[1] = g(in.Colour(i + at.G));
            to[2] = g(in.Colour(i + at.R));
        }
        return;
    }
    // The background is 0xRRGGBB and is used as it stands, without the gamma lookup that the
    // picture's colours get.
    const unsigned bgB = bg & 0xFF, bgG = bg >> 8 & 0xFF, bgR = bg >> 16 & 0xFF;
    for (int64_t i = 0; i < end; i += n, to += 3) {
        const unsigned a = in.Alpha(i + at.A);
        // This also keeps zero from the division by a below.
        if (a == 0) { // most of a transparent canvas: the background exactly
            to[0] = uint8_t(bgB), to[1] = uint8_t(bgG), to[2] = uint8_t(bgR);
            continue;
        }
        unsigned cb = in.Colour(i + at.B), cg = in.Colour(i + at.G), cr = in.Colour(i + at.R);
        if (a == 255) { // most of an opaque picture
            to[0] = g(cb), to[1] = g(cg), to[2] = g(cr);
            continue;
        }
        // The gamma table expects the plain colour, so alpha is divided out first: a stored 64 at
        // alpha 128 gives (16320 + 64) / 128 = 128. The min caps samples larger than their alpha
        // allows.
        if (premultiplied) { // back to the colour itself
            cb = std::min((cb * 255 + a / 2) / a, 255u);
            cg = std::min((cg * 255 + a / 2) / a, 255u);
            cr = std::min((cr * 255 + a / 2) / a, 255u);
        }
        const unsigned b = 255 - a;
        // A colour of 200 at alpha 128 over a background of 255 gives 25600 + 32385 = 57985, which
        // rounds to 227.
        to[0] = Div255(g(cb) * a + bgB * b);
        to[1] = Div255(g(cg) * a + bgG * b);
        to[2] = Div255(g(cr) * a + bgR * b);
    }
}

} // namespace

// Reads shared state and writes only to row, so PutRows can run it on several threads at once. For
// deep samples BuildDeepTable must have run before.
void PictureRows::ConvertRow(const void* samples, const RowFormat& format, uint8_t* row) const {
    const int n = SamplesPerPixel(format.Layout);
    const int32_t width = DecodedWidth;
    const bool deep = format.Bits > 8;
    const Shallow shallow{static_cast<const uint8_t*>(samples)};
    // Both views cover the same samples; deep decides which one is read.
    const Deeper deeper{static_cast<const uint16_t*>(samples), Deep.data(),
                        deep ? (1u << std::clamp(format.Bits, 9, 16)) - 1 : 255u};
    if (GreyForm) {
        // The colour table applies the gamma; only grey samples fit this form.
        for (int32_t x = 0; x < width; ++x)
            row[x] = uint8_t(deep ? deeper.Colour(int64_t(x) * n) : shallow.Colour(int64_t(x) * n));
        // Clears the padding, so bytes of an earlier picture do not remain there.
        std::memset(row + width, 0, size_t(PaddedRow(width, 1) - width));
    } else {
        const uint8_t* s8 = shallow.S;
        if (!deep && Identity && format.Layout == RowLayout::Bgr) {
            std::memcpy(row, s8, size_t(width) * 3);
        } else if (!deep && Identity && format.Layout == RowLayout::Rgb) {
            for (int64_t i = 0; i < int64_t(width) * 3; i += 3) {
                row[i] = s8[i + 2];
                row[i + 1] = s8[i + 1];
                row[i + 2] = s8[i];
            }
        } else if (deep) {
            // Deep samples take the version with the lookup even when the gamma table changes
            // nothing; the result is the same.
            ToBgr<false>(deeper, n, PlacesOf(format.Layout), width, Request.GammaTable,
                         Request.Background, format.Premultiplied, row);
        } else if (Identity) {
            ToBgr<true>(shallow, n, PlacesOf(format.Layout), width, Request.GammaTable,
                        Request.Background, format.Premultiplied, row);
        } else {
            ToBgr<false>(shallow, n, PlacesOf(format.Layout), width, Request.GammaTable,
                         Request.Background, format.Premultiplied, row);
        }
        std::memset(row + int64_t(width) * 3, 0, size_t(PaddedRow(width, 3) - int64_t(width) * 3));
    }
}

void PictureRows::PutRow(const void* samples, const RowFormat& format) {
    // Before a successful Prepare the height is 0, so rows are ignored then too.
    if (Finished || Written >= DecodedHeight) return;
    if (format.Bits > 8) BuildDeepTable(format);
    uint8_t* row = Target();
    ConvertRow(samples, format, row);
    ++Written;
    // An upright row is finished in place once converted; a turned one waits in the strip until it
    // is full.
    if (!Upright.Turned())
        Upright.Finish(row);
    else if (++Gathered == StripHeight)
        Flush();
}

void PictureRows::PutRows(const uint8_t* first, int64_t stride, int32_t count,
                          const RowFormat& format, int threads) {
    if (Finished) return;
    // A negative count becomes 0, and rows beyond the decoded height are cut off.
    count = std::clamp(count, 0, DecodedHeight - Written);
    // Threads pay only for whole pictures; a turned one gathers its strip in order.
    threads = std::clamp(count / 256, 1, std::max(threads, 1));
    // Each thread needs at least 256 rows: 1000 rows with 8 threads allowed use 3.
    if (threads == 1 || Upright.Turned()) {
        for (int32_t y = 0; y < count; ++y)
            PutRow(first + y * stride, format);
        return;
    }
    // Built before any helper starts, since the helpers read the table without a lock.
    if (format.Bits > 8) BuildDeepTable(format);
    uint8_t* bits = Into.Bits();
    // Written stays unchanged while the threads run; each works out its rows from this fixed
    // start, and no two ranges overlap.
    const int32_t top = Written;
    auto part = [&](int32_t from, int32_t to) {
        for (int32_t y = from; y < to; ++y) {
            uint8_t* row = Upright.Row(bits, BitmapRow, top + y);
            ConvertRow(first + y * stride, format, row);
            Upright.Finish(row);
        }
    };
    std::vector<std::thread> helpers;
    // Rounded up so that no row is left over: 1000 rows on 3 threads give shares of 334, 334 and
    // 332. Helpers take those from the second on, this thread the first.
    const int32_t share = (count + threads - 1) / threads;
    for (int32_t from = share; from < count; from += share) {
        try {
            helpers.emplace_back(part, from, std::min(count, from + share));
        } catch (const std::system_error&) { // no thread to be had: this one does it
            part(from, std::min(count, from + share));
        }
    }
    part(0, std::min(count, share));
    // The helpers use locals of this call by reference, so all must end before it returns and
    // before the rows count as written.
    for (std::thread& t : helpers)
        t.join();
    Written += count;
}

void PictureRows::Finish() {
    // Does nothing without a prepared picture or on a second call.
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
        // The grey row reuses the start of fill, one byte per pixel. The weights add up to 256, so
        // white stays 255, and pure red gives (19635 + 128) >> 8 = 77.
        if (GreyForm) // the nearest grey of the background
            for (size_t x = 0; x < pixels; ++x)
                fill[x] = uint8_t((r * 77u + gr * 150u + b * 29u + 128) >> 8);
        const RowFormat format{GreyForm ? RowLayout::Grey : RowLayout::Rgba, 8,
                               SampleTransfer::Sdr};
        // Filling goes through PutRow, which advances Written; the saved count is restored so that
        // RowsWritten still tells how many rows really came. The Flush must come before that,
        // because it places the strip by Written.
        const int32_t put = Written;
        for (int32_t y = put; y < DecodedHeight; ++y)
            PutRow(fill.data(), format);
        Flush();
        Written = put;
    }
    // Places the last partial strip of a complete turned picture; after a fill nothing is left to
    // place.
    Flush();
    // A turned picture's bitmap rows are put together from columns, so ConvertRow cleared only the
    // strip's padding. The bitmap's own padding is cleared here.
    if (Upright.Turned()) {
        const int bpp = GreyForm ? 1 : 3;
        const int64_t used = int64_t(Upright.UprightWidth()) * bpp;
        for (int32_t y = 0; y < Upright.UprightHeight(); ++y)
            std::memset(Into.Bits() + y * BitmapRow + used, 0, size_t(BitmapRow - used));
    }
    // From here on PutRow and PutRows ignore rows until Prepare starts another picture.
    Finished = true;
}

} // namespace qel
