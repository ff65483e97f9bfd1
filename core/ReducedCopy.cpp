// Area averaging into the reduced copy: rows first (picture rows weighted into
// one row of sums per copy row, two rows at a time), then columns (each copy
// pixel the sum of the columns it covers, the edge columns by their share).
#include "core/ReducedCopy.h"

#include "platform/pm/DeviceBitmap.h"

#include <algorithm>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace qel {

namespace {

// The row weights of one copy row add up to WeightOne (they go through 16-bit
// multiplies); a sum then stays below 255 × 2^14.
constexpr int WeightBits = 14;
constexpr int32_t WeightOne = 1 << WeightBits;
// Wider pictures keep the plain stretch: the row of sums stays within 16 MiB.
constexpr int64_t MaxSourceWidth = 1 << 20;
// Rows other than 24-bit are converted in bands of about this many bytes.
constexpr int64_t BandBytes = 1 << 20;

// The picture's bitmap as the filter reads it.
struct Source {
    const uint8_t* Info = nullptr;
    size_t InfoBytes = 0;
    const uint8_t* Bits = nullptr;
    size_t BitsBytes = 0;
    pm::BitmapFormat Format;
    int Bytes = 3; // per pixel as the sums see it: 24-bit rows in place, else 0x00RRGGBB
};

bool ReadSource(const PictureBuffer& p, Source& s) {
    s.Info = p.Data() + pic::Info;
    s.InfoBytes = size_t(pic::Bits - pic::Info);
    s.Bits = p.Bits();
    const int64_t bits = std::min<int64_t>(p.BitsLength, int64_t(p.AllocSize()) - pic::Bits);
    if (bits <= 0) return false;
    s.BitsBytes = size_t(bits);
    if (!pm::ReadBitmapFormat(s.Info, s.InfoBytes, s.Format).empty()) return false;
    const pm::BitmapFormat& f = s.Format;
    int64_t need = 0;
    // RLE codes would be walked from the start for every band.
    if (f.RowBytes <= 0 || __builtin_mul_overflow(f.RowBytes, int64_t(f.Height), &need) ||
        need > bits)
        return false;
    if (f.Width != p.PictureWidth() || int64_t(f.Height) != std::llabs(p.PictureHeight()))
        return false;
    s.Bytes = f.BitCount == 24 ? 3 : 4;
    return true;
}

// Where copy pixel i of m lies over n picture pixels, in units of 1/m pixel:
// [i·n, i·n + n); picture pixel j covers [j·m, j·m + m).
struct Span {
    int64_t Lo, Hi;
    int64_t First, Last; // the picture pixels it touches
    Span(int64_t i, int64_t n, int64_t m)
        : Lo(i * n), Hi(i * n + n), First(Lo / m), Last((Hi - 1) / m) {}
    int64_t Cover(int64_t j, int64_t m) const {
        return std::min(Hi, j * m + m) - std::max(Lo, j * m);
    }
};

// Up to this many pairs of rows are added in one pass over the row of sums.
constexpr int GroupPairs = 8;

// Pairs of picture rows with their weights, added in one pass.
struct RowGroup {
    const uint8_t* A[GroupPairs];
    const uint8_t* B[GroupPairs];
    int32_t W0[GroupPairs], W1[GroupPairs];
    int Pairs = 0;
};

#ifdef __x86_64__
// AddRows in 256-bit lanes: the bytes of both rows widened to 16 bits,
// interleaved and multiplied by (w0, w1) pairwise. Returns how many of the n it
// did. Interleaving stays within 128-bit halves, so the sums of 16 bytes are
// kept as [0‥3 8‥11] and [4‥7 12‥15]: the one exchange of halves that puts them
// there also puts them back.
__attribute__((target("avx2"))) size_t AddRowsWide(uint32_t* sums, const RowGroup& g, size_t n,
                                                   bool first, float* done) {
    __m256i w[GroupPairs];
    for (int p = 0; p < g.Pairs; ++p)
        w[p] = _mm256_set1_epi32(int32_t(uint32_t(g.W0[p]) | uint32_t(g.W1[p]) << 16));
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        auto* d = reinterpret_cast<__m256i*>(sums + k);
        __m256i lo = _mm256_setzero_si256(), hi = lo;
        if (!first) {
            const __m256i s0 = _mm256_loadu_si256(d), s1 = _mm256_loadu_si256(d + 1);
            lo = _mm256_permute2x128_si256(s0, s1, 0x20);
            hi = _mm256_permute2x128_si256(s0, s1, 0x31);
        }
        for (int p = 0; p < g.Pairs; ++p) {
            const __m256i a =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g.A[p] + k)));
            const __m256i b =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g.B[p] + k)));
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w[p]));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w[p]));
        }
        const __m256i s0 = _mm256_permute2x128_si256(lo, hi, 0x20);
        const __m256i s1 = _mm256_permute2x128_si256(lo, hi, 0x31);
        if (done) {
            _mm256_storeu_ps(done + k, _mm256_cvtepi32_ps(s0));
            _mm256_storeu_ps(done + k + 8, _mm256_cvtepi32_ps(s1));
        } else {
            _mm256_storeu_si256(d, s0);
            _mm256_storeu_si256(d + 1, s1);
        }
    }
    return k;
}
#endif

// One pass over the row of sums: sums[k] (+)= Σ w0·a[k] + w1·b[k] over the
// pairs, for k < n; the first pass of a copy row starts from zero, the last one
// leaves the sums in done as floats.
void AddRows(uint32_t* sums, const RowGroup& g, size_t n, bool first, float* done) {
    size_t k = 0;
#ifdef __x86_64__
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) k = AddRowsWide(sums, g, n, first, done);
#endif
    for (; k < n; ++k) {
        uint32_t v = first ? 0 : sums[k];
        for (int p = 0; p < g.Pairs; ++p)
            v += uint32_t(g.W0[p] * g.A[p][k] + g.W1[p] * g.B[p][k]);
        sums[k] = v;
        if (done) done[k] = float(v);
    }
}

// One copy row from the row of sums: each copy pixel the weighted sum of the
// columns it covers (weights per column share, adding up to 1 / WeightOne),
// through floats, which hold every sum exactly.
struct ColumnTaps {
    std::vector<int32_t> First, Count;
    std::vector<float> Weight; // Count[x] of them for each x in turn
};

template <int Bytes>
void SumColumns(const ColumnTaps& taps, const float* sums, uint8_t* out, size_t width) {
    const float* w = taps.Weight.data();
    for (size_t x = 0; x < width; ++x) {
        const float* at = sums + int64_t(taps.First[x]) * Bytes;
        const int32_t count = taps.Count[x];
#ifdef __x86_64__
        // Four lanes at a time (the fourth of a 24-bit pixel is the next one's
        // blue, unused): the row of sums has a pixel to spare at its end.
        __m128 v = _mm_setzero_ps();
        for (int32_t t = 0; t < count; ++t)
            v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(w[t]), _mm_loadu_ps(at + t * Bytes)));
        const __m128i i = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
        const uint32_t bgr = uint32_t(_mm_cvtsi128_si32(bytes));
        out[0] = uint8_t(bgr);
        out[1] = uint8_t(bgr >> 8);
        out[2] = uint8_t(bgr >> 16);
#else
        float v[3] = {};
        for (int32_t t = 0; t < count; ++t)
            for (int c = 0; c < 3; ++c)
                v[c] += w[t] * at[t * Bytes + c];
        for (int c = 0; c < 3; ++c)
            out[c] = uint8_t(std::min(255.0f, v[c] + 0.5f));
#endif
        out += 3;
        w += count;
    }
}

} // namespace

struct ReducedCopy::Work {
    uint64_t Stamp = 0;
    int32_t Width = 0, Height = 0; // the copy's: the shown size
    bool Finished = false, Failed = false;
    int32_t NextRow = 0;
    PictureBuffer Copy;
    ColumnTaps Taps;
    std::vector<uint32_t> Sums;
    std::vector<float> Floats;  // the finished sums of a row, a pixel to spare
    std::vector<uint32_t> Band; // converted rows BandFirst … BandFirst + BandRows - 1
    int32_t BandFirst = 0, BandRows = 0, BandSize = 0;

    bool Matches(const PictureBuffer& p) const {
        return Stamp == p.Stamp() && Width == p.ShownWidth() && Height == p.ShownHeight();
    }
    void Start(const PictureBuffer& p, const Source& s);
    // Rows first … last (from the bottom) readable through Row.
    void Fetch(const Source& s, int32_t first, int32_t last);
    const uint8_t* Row(const Source& s, int32_t r) const;
    void MakeRow(const Source& s, int32_t y);
};

void ReducedCopy::Work::Start(const PictureBuffer& p, const Source& s) {
    Stamp = p.Stamp();
    Width = p.ShownWidth();
    Height = p.ShownHeight();
    Finished = Failed = false;
    NextRow = 0;
    BandRows = 0;
    const int64_t n = s.Format.Width, m = Width;
    try {
        Copy.PrepareBitmap24(Width, Height, ReducedMaxPixels);
        Copy.SetShownSize(Width, Height);
        Taps.First.resize(size_t(m));
        Taps.Count.resize(size_t(m));
        Taps.Weight.clear();
        const double unit = 1.0 / (double(n) * WeightOne);
        for (int64_t x = 0; x < m; ++x) {
            const Span c(x, n, m);
            Taps.First[size_t(x)] = int32_t(c.First);
            Taps.Count[size_t(x)] = int32_t(c.Last - c.First + 1);
            for (int64_t j = c.First; j <= c.Last; ++j)
                Taps.Weight.push_back(float(double(c.Cover(j, m)) * unit));
        }
        Sums.assign(size_t(n) * size_t(s.Bytes), 0);
        Floats.assign(Sums.size() + 4, 0.0f);
        BandSize = s.Bytes == 4
                       ? int32_t(std::clamp<int64_t>(BandBytes / (4 * n), 2, s.Format.Height))
                       : 0;
        Band.resize(size_t(BandSize) * size_t(n));
    } catch (const std::exception&) { // PictureTooLarge, bad_alloc: the plain stretch stays
        Failed = true;
    }
}

void ReducedCopy::Work::Fetch(const Source& s, int32_t first, int32_t last) {
    if (s.Bytes == 3 || (BandRows > 0 && first >= BandFirst && last < BandFirst + BandRows)) return;
    // The window system's own row conversion, one to one into the band.
    const pm::BitmapFormat& f = s.Format;
    BandFirst = first;
    BandRows = std::min(BandSize, f.Height - first);
    pm::SurfaceView view{Band.data(), f.Width, BandRows, f.Width};
    const pm::BitmapRect dest{0, -first, f.Width, f.Height - first}, clip{0, 0, f.Width, BandRows};
    pm::StretchBits(s.Info, s.InfoBytes, s.Bits, s.BitsBytes, dest, clip, view);
}

const uint8_t* ReducedCopy::Work::Row(const Source& s, int32_t r) const {
    const pm::BitmapFormat& f = s.Format;
    if (s.Bytes == 3) return s.Bits + int64_t(f.TopDown ? f.Height - 1 - r : r) * f.RowBytes;
    // The band's first surface row is its top one.
    return reinterpret_cast<const uint8_t*>(Band.data() +
                                            int64_t(BandRows - 1 - (r - BandFirst)) * f.Width);
}

void ReducedCopy::Work::MakeRow(const Source& s, int32_t y) {
    const int64_t n = s.Format.Height, m = Height;
    const Span rows(y, n, m);
    // Weights by running total, so that they add up to WeightOne exactly.
    int64_t covered = 0, given = 0;
    auto weight = [&](int64_t j) {
        covered += rows.Cover(j, m);
        const int64_t upTo = (covered * WeightOne + n / 2) / n;
        const int32_t w = int32_t(upTo - given);
        given = upTo;
        return w;
    };
    const int64_t groupRows =
        s.Bytes == 3 ? 2 * GroupPairs : std::min(2 * GroupPairs, BandSize & ~1);
    for (int64_t j = rows.First; j <= rows.Last; j += groupRows) {
        const int64_t last = std::min(j + groupRows - 1, rows.Last);
        Fetch(s, int32_t(j), int32_t(last));
        RowGroup g;
        for (int64_t r = j; r <= last; r += 2, ++g.Pairs) {
            const bool pair = r + 1 <= last;
            g.A[g.Pairs] = Row(s, int32_t(r));
            g.B[g.Pairs] = Row(s, int32_t(pair ? r + 1 : r));
            g.W0[g.Pairs] = weight(r);
            g.W1[g.Pairs] = pair ? weight(r + 1) : 0;
        }
        AddRows(Sums.data(), g, Sums.size(), j == rows.First,
                last == rows.Last ? Floats.data() : nullptr);
    }
    uint8_t* out = Copy.Bits() + int64_t(y) * ((int64_t(Width) * 3 + 3) / 4 * 4);
    if (s.Bytes == 3)
        SumColumns<3>(Taps, Floats.data(), out, size_t(Width));
    else
        SumColumns<4>(Taps, Floats.data(), out, size_t(Width));
}

ReducedCopy::ReducedCopy() = default;
ReducedCopy::~ReducedCopy() = default;

bool ReducedCopy::Wanted(const PictureBuffer& picture) {
    const int64_t w = picture.ShownWidth(), h = picture.ShownHeight();
    Source s;
    if (w <= 0 || h <= 0 || w * h > ReducedMaxPixels || !ReadSource(picture, s)) return false;
    const pm::BitmapFormat& f = s.Format;
    return f.Width <= MaxSourceWidth && w <= f.Width && h <= f.Height &&
           (w < f.Width || h < f.Height);
}

const PictureBuffer* ReducedCopy::Ready(const PictureBuffer& picture) const {
    if (!State || !State->Finished || State->Failed || !State->Matches(picture)) return nullptr;
    return &State->Copy;
}

bool ReducedCopy::Build(const PictureBuffer& picture, int64_t budget) {
    if (!Wanted(picture)) return true;
    Source s;
    ReadSource(picture, s);
    if (!State) State = std::make_unique<Work>();
    Work& k = *State;
    if (!k.Matches(picture)) k.Start(picture, s);
    if (k.Failed || k.Finished) return true;
    const int64_t rowsPerStep = std::max<int64_t>(budget / std::max(s.Format.Width, 1), 1);
    const int64_t n = s.Format.Height, m = k.Height;
    int64_t read = 0;
    while (k.NextRow < k.Height && read < rowsPerStep) {
        k.MakeRow(s, k.NextRow);
        const Span rows(k.NextRow, n, m);
        read += rows.Last - rows.First + 1;
        ++k.NextRow;
    }
    k.Finished = k.NextRow == k.Height;
    return k.Finished;
}

void ReducedCopy::Clear() {
    State.reset();
}

bool ReducedCopy::TakeInto(PictureBuffer& picture) {
    if (!Ready(picture)) return false;
    picture.Swap(State->Copy);
    State.reset();
    return true;
}

} // namespace qel
