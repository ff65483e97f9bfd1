#include "core/MkBMP.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace qel;

namespace {
constexpr int64_t Max = DefaultMaxPixels;
const GreyPalette Ramp = {};
} // namespace

TEST(GammaTables, Figures) {
    constexpr long double Tiny = std::numeric_limits<long double>::denorm_min();
    struct Case {
        long double gamma, stored;
        int i, value;
    } cases[] = {
        {1.0L, 1.0L, 0, 0},
        {1.0L, 1.0L, 77, 77},
        {1.0L, 1.0L, 255, 255},
        {2.2L, 2.2L, 1, 21},
        {2.2L, 2.2L, 128, 186},
        {2.2L, 2.2L, 255, 255},
        {5.0L, 2.2L, 128, 186},
        {0.0L, 0.0L, 254, 0},
        {0.0L, 0.0L, 255, 255},
        {-1.0L, 0.0L, 1, 0},
        // So small that 1 / Gamma is infinite: the same limit as Gamma 0.
        {Tiny, Tiny, 255, 255},
        {Tiny, Tiny, 254, 0},
    };
    JpegViewClass v;
    for (const Case& c : cases) {
        v.Gamma = c.gamma;
        v.BuildGammaTables();
        EXPECT_EQ(v.Gamma, c.stored);
        EXPECT_EQ(v.GammaTable[c.i], c.value) << "gamma " << double(c.gamma) << " i " << c.i;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v.GammaPalette[c.i][k], c.value);
            EXPECT_EQ(v.Picture.Data()[pic::ColourTable + 4 * c.i + k], c.value);
        }
    }
    v.Gamma = 1.0L;
    v.BuildGammaTables();
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(v.GammaTable[i], i);
}

TEST(PictureBuffer, SizingAndHeader) {
    PictureBuffer v;
    EXPECT_EQ(v.AllocSize(), 3150848);
    const uint8_t* before = v.Data();
    v.PrepareBitmap24(1, 1, Max); // needs 7115 bytes: no reallocation
    EXPECT_EQ(v.Data(), before);
    EXPECT_EQ(v.AllocSize(), 3150848);

    v.PrepareBitmap24(2000, 1000, Max);
    EXPECT_EQ(v.AllocSize(), 2000 * 1000 * 3 + 7112);
    v.PrepareBitmap24(10, 10, Max); // never shrinks
    EXPECT_EQ(v.AllocSize(), 2000 * 1000 * 3 + 7112);

    // Tall and narrow with padded rows: the rows decide the size.
    PictureBuffer tall;
    tall.PrepareBitmap24(1, 1200000, Max);
    EXPECT_EQ(tall.AllocSize(), 1108 + 4 * 1200000);
    // 8-bit rows of 2 pixels are 4 bytes, not the 8 of 24-bit rows: the formula decides.
    PictureBuffer grey;
    grey.PrepareBitmap8(2, 1000000, Max, Ramp);
    EXPECT_EQ(grey.AllocSize(), 2 * 1000000 * 3 + 7112);

    v.PrepareBitmap8(3, 2, Max, Ramp);
    const uint8_t* info = v.Data() + pic::Info;
    EXPECT_EQ(pic::Get32(info, 0), 64);
    EXPECT_EQ(pic::Get32(info, 4), 3);
    EXPECT_EQ(pic::Get32(info, 8), 2);
    EXPECT_EQ(info[12] | info[13] << 8, 1);
    EXPECT_EQ(info[14] | info[15] << 8, 8);
    EXPECT_EQ(pic::Get32(info, 20), 6);
    for (int at = 24; at < 64; ++at)
        EXPECT_EQ(info[at], 0) << at;
    EXPECT_EQ(v.PictureWidth(), 3);
    EXPECT_EQ(v.PictureHeight(), 2);
    v.PrepareBitmap24(3, 2, Max);
    EXPECT_EQ(pic::Get32(info, 20), 18);
    EXPECT_EQ(info[14], 24);
    // PrepareBitmap24 clears the first two colour entries.
    for (int at = 0; at < 8; ++at)
        EXPECT_EQ(v.Data()[pic::ColourTable + at], 0);
}

TEST(PictureBuffer, RefusesWhatItCannotHold) {
    PictureBuffer v;
    // 3000 x 1000 needs 9,007,112 bytes; 3 megapixels allow 12,000,000 bytes,
    // which the reader's working memory shares.
    EXPECT_THROW(v.PrepareBitmap24(3001, 1000, 3'000'000), PictureTooLarge); // pixels
    EXPECT_THROW(v.PrepareBitmap24(3000, 1000, LoadLimit(3'000'000, 2'992'889)), PictureTooLarge);
    EXPECT_THROW(v.PrepareBitmap24(1000, 1, 1000), PictureTooLarge); // 10,112 bytes of 4,000
    EXPECT_THROW(v.PrepareBitmap24(0, 5, Max), PictureTooLarge);
    EXPECT_THROW(v.PrepareBitmap24(5, -1, Max), PictureTooLarge);
    // The signed 32-bit AllocSize still limits.
    EXPECT_THROW(v.PrepareBitmap24(27000, 27000, INT64_MAX), PictureTooLarge);
    // Whose bytes would not even fit 64 bits (a file's IHDR can say so).
    EXPECT_THROW(v.PrepareBitmap24(INT32_MAX - 3, INT32_MAX, Max), PictureTooLarge);
    EXPECT_EQ(v.AllocSize(), 3150848); // nothing was taken for a refused picture
    EXPECT_NO_THROW(v.PrepareBitmap24(3000, 1000, LoadLimit(3'000'000, 2'992'888)));
    EXPECT_EQ(v.AllocSize(), 9'007'112);
}

// The share of the pages from `from` to `to` that are in memory, by mincore.
static double Resident(const uint8_t* from, const uint8_t* to) {
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(from) / page * page;
    const uintptr_t bytes = reinterpret_cast<uintptr_t>(to) - start;
    std::vector<unsigned char> in((bytes + page - 1) / page);
    if (in.empty() || mincore(reinterpret_cast<void*>(start), bytes, in.data()) != 0) return -1;
    int64_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return double(n) / double(in.size());
}

TEST(PictureBuffer, AHolderOfSeveralGivesBackWhatAPictureDoesNotNeed) {
    const auto page = int64_t(sysconf(_SC_PAGESIZE));
    const struct {
        const char* what;
        bool giveBack;
        int32_t height;    // of the second picture, 2000 wide like the first
        bool tailInMemory; // the first picture's rows beyond the second's need
    } cases[] = {
        {"a small picture after a large one", true, 500, false},
        {"a little smaller: kept for the next", true, 1900, true},
        {"a single buffer keeps its pages", false, 500, true},
    };
    for (const auto& c : cases) {
        PictureBuffer v;
        v.GiveBackTail = c.giveBack;
        v.PrepareBitmap24(2000, 2000, Max);
        std::memset(v.Bits(), 0x5A, size_t(v.BitsLength));
        const int32_t size = v.AllocSize();
        const int64_t rowsEnd = pic::Bits + v.BitsLength;
        v.PrepareBitmap24(2000, c.height, Max);
        EXPECT_EQ(v.AllocSize(), size) << c.what; // the block keeps its size
        EXPECT_EQ(Resident(v.Data() + PictureBuffer::BytesFor(2000, c.height) + page,
                           v.Data() + rowsEnd - page),
                  c.tailInMemory ? 1.0 : 0.0)
            << c.what;
        // What the picture needs stays in memory, with what it held.
        EXPECT_EQ(Resident(v.Bits(), v.Bits() + v.BitsLength), 1.0) << c.what;
        EXPECT_EQ(v.Bits()[v.BitsLength - 1], 0x5A) << c.what;
        // The large picture again: the same block, zeros where pages were given back.
        v.PrepareBitmap24(2000, 2000, Max);
        EXPECT_EQ(v.AllocSize(), size) << c.what;
        EXPECT_EQ(v.Bits()[v.BitsLength - 1], c.tailInMemory ? 0x5A : 0) << c.what;
    }
}
