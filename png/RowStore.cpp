// Vector forms of the row store for the common case of identity gamma tables
// and a full-width row: byte shuffles from file order into blue-green-red.
// Each stores a prefix of the row and returns its pixel count; the caller's
// scalar loop stores the rest. SSSE3 is checked at run time.
#include "png/RowStore.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define QEL_ROWSTORE_SSSE3 1
#endif

namespace qel::rowstore {

#if QEL_ROWSTORE_SSSE3

namespace {

const bool HasSsse3 = __builtin_cpu_supports("ssse3");

// 16-byte stores write up to 4 bytes past the pixels they finish; the next
// store (or the scalar tail) overwrites them, so the loops stop early enough
// never to write past the row's own pixels.
__attribute__((target("ssse3"))) int32_t Shuffle4(const uint8_t* s, uint8_t* out, int32_t n,
                                                  int srcBpp) {
    const __m128i mask =
        srcBpp == 3 ? _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1)
                    : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int32_t i = 0;
    for (; i + 6 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + srcBpp * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm_shuffle_epi8(v, mask));
    }
    return i;
}

__attribute__((target("ssse3"))) int32_t Shuffle16Bit(const uint8_t* s, uint8_t* out, int32_t n,
                                                      int srcBpp) {
    // Two pixels of 6 or 8 bytes: the high bytes of blue, green, red, twice.
    const __m128i mask =
        srcBpp == 6 ? _mm_setr_epi8(4, 2, 0, 10, 8, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                    : _mm_setr_epi8(4, 2, 0, 12, 10, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int32_t i = 0;
    for (; i + 3 <= n; i += 2) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + srcBpp * i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i), _mm_shuffle_epi8(v, mask));
    }
    return i;
}

__attribute__((target("ssse3"))) int32_t ShuffleGrey(const uint8_t* s, uint8_t* out, int32_t n) {
    const __m128i m0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i m1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i m2 =
        _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        auto* o = reinterpret_cast<__m128i*>(out + 3 * i);
        _mm_storeu_si128(o, _mm_shuffle_epi8(v, m0));
        _mm_storeu_si128(o + 1, _mm_shuffle_epi8(v, m1));
        _mm_storeu_si128(o + 2, _mm_shuffle_epi8(v, m2));
    }
    return i;
}

} // namespace

int32_t Rgb8(const uint8_t* s, uint8_t* out, int32_t n, int srcBpp) {
    return HasSsse3 ? Shuffle4(s, out, n, srcBpp) : 0;
}
int32_t Rgb16(const uint8_t* s, uint8_t* out, int32_t n, int srcBpp) {
    return HasSsse3 ? Shuffle16Bit(s, out, n, srcBpp) : 0;
}
int32_t Grey8(const uint8_t* s, uint8_t* out, int32_t n) {
    return HasSsse3 ? ShuffleGrey(s, out, n) : 0;
}

void StreamCopy(uint8_t* to, const uint8_t* from, size_t n) {
    size_t head = (16 - reinterpret_cast<uintptr_t>(to) % 16) % 16;
    if (head > n) head = n;
    std::memcpy(to, from, head);
    size_t i = head;
    for (; i + 16 <= n; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    std::memcpy(to + i, from + i, n - i);
    _mm_sfence();
}

#else

void StreamCopy(uint8_t* to, const uint8_t* from, size_t n) {
    std::memcpy(to, from, n);
}

int32_t Rgb8(const uint8_t*, uint8_t*, int32_t, int) {
    return 0;
}
int32_t Rgb16(const uint8_t*, uint8_t*, int32_t, int) {
    return 0;
}
int32_t Grey8(const uint8_t*, uint8_t*, int32_t) {
    return 0;
}

#endif

} // namespace qel::rowstore
