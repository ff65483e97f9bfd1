// Row filters. Sub, Average and Paeth depend on the byte just unfiltered, so
// vectors work across one pixel's bytes; Up vectorises across the row.
// Row buffers have slack after the data, so loads and stores may run a few
// bytes past the last pixel.
#include "png/MiNG.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qel {

uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c) {
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

void UnfilterRowScalar(uint8_t* row, const uint8_t* previous, int32_t length, int32_t bpp) {
    uint8_t* cur = row + 1;
    const uint8_t* up = previous + 1;
    const int32_t n = length - 1;
    switch (row[0]) {
    case 1:
        for (int32_t i = bpp; i < n; ++i)
            cur[i] = uint8_t(cur[i] + cur[i - bpp]);
        break;
    case 2:
        for (int32_t i = 0; i < n; ++i)
            cur[i] = uint8_t(cur[i] + up[i]);
        break;
    case 3:
        for (int32_t i = 0; i < n; ++i) {
            const int left = i >= bpp ? cur[i - bpp] : 0;
            cur[i] = uint8_t(cur[i] + ((left + up[i]) >> 1));
        }
        break;
    case 4:
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t left = i >= bpp ? cur[i - bpp] : 0;
            const uint8_t corner = i >= bpp ? up[i - bpp] : 0;
            cur[i] = uint8_t(cur[i] + PaethPredictor(left, up[i], corner));
        }
        break;
    default: // None, and the undefined types 5 … 255: the row is used as stored
        break;
    }
}

namespace {

// 1- and 2-byte pixels: one chain per byte of the pixel, with the byte just
// unfiltered kept in a register rather than read back from the row.
template <int Bpp> void SubSmall(uint8_t* cur, int32_t n) {
    uint8_t a[Bpp] = {};
    for (int32_t i = 0; i < n; i += Bpp)
        for (int k = 0; k < Bpp; ++k)
            cur[i + k] = a[k] = uint8_t(cur[i + k] + a[k]);
}

template <int Bpp> void AverageSmall(uint8_t* cur, const uint8_t* up, int32_t n) {
    unsigned a[Bpp] = {};
    for (int32_t i = 0; i < n; i += Bpp)
        for (int k = 0; k < Bpp; ++k) {
            a[k] = uint8_t(cur[i + k] + ((a[k] + up[i + k]) >> 1));
            cur[i + k] = uint8_t(a[k]);
        }
}

// p - a = b - c does not depend on the byte just unfiltered, which shortens
// the chain; the selections compile to conditional moves.
template <int Bpp> void PaethSmall(uint8_t* cur, const uint8_t* up, int32_t n) {
    int a[Bpp] = {}, c[Bpp] = {};
    for (int32_t i = 0; i < n; i += Bpp)
        for (int k = 0; k < Bpp; ++k) {
            const int b = up[i + k];
            const int bc = b - c[k], ac = a[k] - c[k];
            const int pa = std::abs(bc), pb = std::abs(ac), pc = std::abs(ac + bc);
            int pred = pb <= pc ? b : c[k];
            pred = pa <= std::min(pb, pc) ? a[k] : pred;
            a[k] = uint8_t(cur[i + k] + pred);
            cur[i + k] = uint8_t(a[k]);
            c[k] = b;
        }
}

template <int Bpp> bool UnfilterSmall(int type, uint8_t* cur, const uint8_t* up, int32_t n) {
    switch (type) {
    case 1:
        SubSmall<Bpp>(cur, n);
        return true;
    case 3:
        AverageSmall<Bpp>(cur, up, n);
        return true;
    case 4:
        PaethSmall<Bpp>(cur, up, n);
        return true;
    }
    return false;
}

#if defined(__SSE2__)

void UpVector(uint8_t* cur, const uint8_t* up, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cur + i), _mm_add_epi8(x, b));
    }
    for (; i < n; ++i)
        cur[i] = uint8_t(cur[i] + up[i]);
}

// One pixel of 3 or 4 bytes (a 32-bit load) or 6 or 8 bytes (a 64-bit load).
template <int Bpp> inline __m128i LoadPixel(const uint8_t* p) {
    if constexpr (Bpp <= 4) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    } else {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    }
}
// Stores the whole load width: the bytes past the pixel belong to the next
// one, whose raw value was loaded before, or to the slack after the row.
template <int Bpp> inline void StorePixel(uint8_t* p, __m128i v) {
    if constexpr (Bpp <= 4) {
        const int32_t x = _mm_cvtsi128_si32(v);
        std::memcpy(p, &x, 4);
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    }
}

// Drawn pictures have long flat stretches: where the stored bytes are zero
// (and, for Paeth, the row above repeats its pixel to the left, so b = c),
// Sub and Paeth both predict the left pixel, and the stretch repeats it.
template <int Bpp> inline int ZeroPixel(__m128i x) {
    if constexpr (Bpp <= 4)
        return int((uint32_t(_mm_cvtsi128_si32(x)) & (Bpp == 3 ? 0xFFFFFFu : 0xFFFFFFFFu)) == 0);
    else
        return int((uint64_t(_mm_cvtsi128_si64(x)) & (Bpp == 6 ? 0xFFFFFFFFFFFFull : ~0ull)) == 0);
}

// Photographs have zero bytes here and there too (in a clear sky almost
// every other pixel): a stretch is taken only when the 16 bytes after its
// first pixel are flat as well, tested without a branch of its own, since a
// short stretch costs more to find than to predict.
// Each test gives 0 or 1.
inline int Zero16(const uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return int(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF);
}
template <int Bpp> inline int Repeats16(const uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - Bpp));
    return int(_mm_movemask_epi8(_mm_cmpeq_epi8(v, w)) == 0xFFFF);
}

// The first pixel at or after start (start on a pixel) that is not flat.
template <int Bpp, bool Paeth>
int32_t FlatEnd(const uint8_t* cur, const uint8_t* up, int32_t start, int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    int32_t j = start;
    for (; j + 16 <= n; j += 16) {
        __m128i ok =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + j)), zero);
        if constexpr (Paeth)
            ok = _mm_and_si128(
                ok,
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(up + j)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + j - Bpp))));
        const unsigned bad = ~unsigned(_mm_movemask_epi8(ok)) & 0xFFFFu;
        if (bad) return start + (j + __builtin_ctz(bad) - start) / Bpp * Bpp;
    }
    for (j = start + (j - start) / Bpp * Bpp; j < n; j += Bpp)
        for (int k = 0; k < Bpp; ++k)
            if (cur[j + k] != 0 || (Paeth && up[j + k] != up[j + k - Bpp])) return j;
    return n;
}

// cur[from … to) repeats the pixel before from.
template <int Bpp> void RepeatPixel(uint8_t* cur, int32_t from, int32_t to) {
    uint8_t* s = cur + from - Bpp;
    const size_t total = size_t(to - from) + Bpp;
    for (size_t have = Bpp; have < total;) {
        const size_t k = std::min(have, total - have);
        std::memcpy(s + have, s, k);
        have += k;
    }
}

template <int Bpp> void SubVector(uint8_t* cur, int32_t n) {
    __m128i a = _mm_setzero_si128();
    __m128i x = LoadPixel<Bpp>(cur);
    for (int32_t i = 0; i < n; i += Bpp) {
        // The pixel before i was stored whole; the ones after it are intact.
        if (i > 0 && i + Bpp + 16 <= n && (ZeroPixel<Bpp>(x) & Zero16(cur + i + Bpp))) {
            const int32_t end = FlatEnd<Bpp, false>(cur, nullptr, i + Bpp, n);
            RepeatPixel<Bpp>(cur, i, end);
            i = end - Bpp;
            x = LoadPixel<Bpp>(cur + end);
            continue;
        }
        const __m128i next = LoadPixel<Bpp>(cur + i + Bpp);
        a = _mm_add_epi8(x, a);
        StorePixel<Bpp>(cur + i, a);
        x = next;
    }
}

template <int Bpp> void AverageVector(uint8_t* cur, const uint8_t* up, int32_t n) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    __m128i x = LoadPixel<Bpp>(cur);
    for (int32_t i = 0; i < n; i += Bpp) {
        const __m128i next = LoadPixel<Bpp>(cur + i + Bpp);
        const __m128i b = LoadPixel<Bpp>(up + i);
        // floor((a + b) / 2): the rounding-up average less the odd bit
        const __m128i avg =
            _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(x, avg);
        StorePixel<Bpp>(cur + i, a);
        x = next;
    }
}

inline __m128i Abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

template <int Bpp> void PaethVector(uint8_t* cur, const uint8_t* up, int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero; // 16-bit lanes
    __m128i x = LoadPixel<Bpp>(cur);
    for (int32_t i = 0; i < n; i += Bpp) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel<Bpp>(up + i), zero);
        // c, the pixel above to the left, equals b there and stays so.
        if (i > 0 && i + Bpp + 16 <= n &&
            (ZeroPixel<Bpp>(x) & Zero16(cur + i + Bpp) & Repeats16<Bpp>(up + i))) {
            const int32_t end = FlatEnd<Bpp, true>(cur, up, i + Bpp, n);
            RepeatPixel<Bpp>(cur, i, end);
            i = end - Bpp;
            x = LoadPixel<Bpp>(cur + end);
            continue;
        }
        const __m128i next = LoadPixel<Bpp>(cur + i + Bpp);
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i pa = Abs16(bc);
        const __m128i ac = _mm_sub_epi16(a, c);
        const __m128i pb = Abs16(ac);
        const __m128i pc = Abs16(_mm_add_epi16(ac, bc));
        // b when pb <= pc, else c; then a when pa is the smallest.
        const __m128i useC = _mm_cmpgt_epi16(pb, pc);
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(useC, c), _mm_andnot_si128(useC, b));
        const __m128i useBc = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
        const __m128i pred = _mm_or_si128(_mm_and_si128(useBc, bOrC), _mm_andnot_si128(useBc, a));
        const __m128i out = _mm_add_epi8(x, _mm_packus_epi16(pred, pred));
        StorePixel<Bpp>(cur + i, out);
        a = _mm_unpacklo_epi8(out, zero);
        c = b;
        x = next;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// One-byte pixels leave Paeth a chain from each byte to the next. Given the
// bytes above, b and c, the prediction is a step function of a: a outside the
// open interval between b and 3c - 2b, else the smaller of b and c up to the
// interval's midpoint and the larger after it (ties as the predictor has them).
// The bounds are computed eight bytes at a time, leaving two compares and two
// conditional moves on the chain; written in C++ the compilers branch on these,
// which photographs mispredict about every other byte.
inline int PaethStep(int a, int lo1, int width, int mid, int lower, int upper) {
    int pick = lower, pred = a;
    asm("cmpl %[mid], %[a]\n\tcmovg %[upper], %[pick]"
        : [pick] "+r"(pick)
        : [a] "r"(a), [mid] "r"(mid), [upper] "r"(upper)
        : "cc");
    // a - lo1 < width, unsigned: lo < a < hi
    asm("cmpl %[width], %[t]\n\tcmovb %[pick], %[pred]"
        : [pred] "+r"(pred)
        : [t] "r"(a - lo1), [width] "r"(width), [pick] "r"(pick)
        : "cc");
    return pred;
}

void PaethOneByte(uint8_t* cur, const uint8_t* up, int32_t n) {
    constexpr int32_t Piece = 256;
    alignas(16) int16_t lo1[Piece], width[Piece], mid[Piece], lower[Piece], upper[Piece];
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    int a = 0;
    for (int32_t start = 0; start < n; start += Piece) {
        const int32_t count = std::min(Piece, n - start);
        for (int32_t j = 0; j < count; j += 8) {
            const uint8_t* above = up + start + j;
            const __m128i b =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(above)), zero);
            // up[-1] is the row's filter byte: the first pixel has no c.
            __m128i c = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(above - 1)), zero);
            if (start + j == 0) c = _mm_insert_epi16(c, 0, 0);
            const __m128i c3 = _mm_add_epi16(_mm_add_epi16(c, c), c);
            const __m128i far = _mm_sub_epi16(c3, _mm_add_epi16(b, b)); // 3c - 2b
            const __m128i lo = _mm_min_epi16(b, far), hi = _mm_max_epi16(b, far);
            // Midpoint (3c - b) / 2; where b >= c the tie goes to b, the larger.
            const __m128i bBelowC = _mm_cmpgt_epi16(c, b);
            const __m128i half = _mm_srai_epi16(
                _mm_sub_epi16(_mm_sub_epi16(c3, b), _mm_andnot_si128(bBelowC, one)), 1);
            const __m128i inner = _mm_max_epi16(_mm_sub_epi16(_mm_sub_epi16(hi, lo), one), zero);
            _mm_store_si128(reinterpret_cast<__m128i*>(lo1 + j), _mm_add_epi16(lo, one));
            _mm_store_si128(reinterpret_cast<__m128i*>(width + j), inner);
            _mm_store_si128(reinterpret_cast<__m128i*>(mid + j), half);
            _mm_store_si128(reinterpret_cast<__m128i*>(lower + j), _mm_min_epi16(b, c));
            _mm_store_si128(reinterpret_cast<__m128i*>(upper + j), _mm_max_epi16(b, c));
        }
        uint8_t* out = cur + start;
        for (int32_t j = 0; j < count; ++j) {
            a = uint8_t(out[j] + PaethStep(a, lo1[j], width[j], mid[j], lower[j], upper[j]));
            out[j] = uint8_t(a);
        }
    }
}
#endif

template <int Bpp> bool UnfilterVector(int type, uint8_t* cur, const uint8_t* up, int32_t n) {
    switch (type) {
    case 1:
        SubVector<Bpp>(cur, n);
        return true;
    case 3:
        AverageVector<Bpp>(cur, up, n);
        return true;
    case 4:
        PaethVector<Bpp>(cur, up, n);
        return true;
    }
    return false;
}

#endif

} // namespace

void UnfilterRow(uint8_t* row, const uint8_t* previous, int32_t length, int32_t bpp) {
    uint8_t* cur = row + 1;
    const uint8_t* up = previous + 1;
    const int32_t n = length - 1;
    const int type = row[0];
#if defined(__SSE2__)
    if (type == 2) return UpVector(cur, up, n);
    // Only whole pixels reach the vector paths (the row lengths of 16-bit and
    // 8-bit formats are multiples of the pixel size).
    if (n % bpp == 0) {
        switch (bpp) {
        case 3:
            if (UnfilterVector<3>(type, cur, up, n)) return;
            break;
        case 4:
            if (UnfilterVector<4>(type, cur, up, n)) return;
            break;
        case 6:
            if (UnfilterVector<6>(type, cur, up, n)) return;
            break;
        case 8:
            if (UnfilterVector<8>(type, cur, up, n)) return;
            break;
        }
    }
#endif
    if (n % bpp == 0) {
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
        if (bpp == 1 && type == 4) return PaethOneByte(cur, up, n);
#endif
        if (bpp == 1 && UnfilterSmall<1>(type, cur, up, n)) return;
        if (bpp == 2 && UnfilterSmall<2>(type, cur, up, n)) return;
    }
    UnfilterRowScalar(row, previous, length, bpp);
}

} // namespace qel
