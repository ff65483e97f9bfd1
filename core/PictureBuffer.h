#pragma once
// The picture buffer: one owning block in the layout GpiCreateBitmap takes
// (a few header fields of the viewer's own, the bitmap info, a 256-entry colour
// table, the pixel rows), plus how many bytes of rows the last load wrote.
//
// Buffers are plain values owned by whoever loads into them: the viewer's
// Picture is the one shown; a loader thread writes a spare one, and the window
// thread swaps it in with Swap (a few fields exchanged, no pixel copied).
#include "core/LoadResult.h"
#include "core/PictureColour.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace qel {

// Picture buffer layout (offsets in bytes, little-endian integers).
namespace pic {
constexpr int32_t AllocSize = 0;
constexpr int32_t ShownWidth = 4;
constexpr int32_t ShownHeight = 8;
constexpr int32_t PictureWidth = 12;
constexpr int32_t PictureHeight = 16;
constexpr int32_t Info = 20;
constexpr int32_t ColourTable = 84;
constexpr int32_t Bits = 1108;
constexpr int32_t InitialSize = 3150848;

inline int32_t Get32(const uint8_t* p, int32_t at) {
    uint32_t v = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                 uint32_t(p[at + 3]) << 24;
    return int32_t(v);
}
inline void Put32(uint8_t* p, int32_t at, int32_t value) {
    uint32_t v = uint32_t(value);
    p[at] = uint8_t(v);
    p[at + 1] = uint8_t(v >> 8);
    p[at + 2] = uint8_t(v >> 16);
    p[at + 3] = uint8_t(v >> 24);
}
inline void Put16(uint8_t* p, int32_t at, uint16_t v) {
    p[at] = uint8_t(v);
    p[at + 1] = uint8_t(v >> 8);
}
} // namespace pic

constexpr int64_t DefaultMaxPixels = 700'000'000;

// What one load may take (--max-megapixels): a bitmap of at most MaxPixels
// pixels, and MaxPixels × 4 bytes of memory for the picture buffer and the
// reader's own working memory together.
struct LoadLimit {
    int64_t MaxPixels = DefaultMaxPixels;
    int64_t Working = 0; // bytes the reader takes besides the picture buffer

    // A plain pixel count is a limit with no working memory yet.
    LoadLimit(int64_t maxPixels = DefaultMaxPixels, int64_t working = 0)
        : MaxPixels(maxPixels), Working(working) {}
    int64_t Bytes() const;
    // Whether a picture buffer of bufferBytes fits beside the working memory.
    bool Admits(int64_t bufferBytes) const;
};

// A grey ramp after gamma: all four bytes of entry i hold the displayed value of i.
using GreyPalette = uint8_t[256][4];

// What the colour table holds. Only a ramp may be rewritten when the gamma
// changes; a BMP's own table must stay as the file has it.
enum class ColourTableUse : uint8_t {
    Ramp,   // a fresh buffer, or the readers' 8-bit grey form
    Unused, // a 24-bit picture the readers wrote
    File,   // a BMP file's own table (or none)
};

class PictureBuffer {
  public:
    PictureBuffer(); // InitialSize zero bytes
    ~PictureBuffer();
    PictureBuffer(const PictureBuffer&) = delete;
    PictureBuffer& operator=(const PictureBuffer&) = delete;

    void Swap(PictureBuffer& other) noexcept;

    uint8_t* Data() { return Block; }
    const uint8_t* Data() const { return Block; }
    uint8_t* Bits() { return Block + pic::Bits; }
    const uint8_t* Bits() const { return Block + pic::Bits; }

    // 64-bit, so that sums and multiples of block sizes never wrap.
    int64_t AllocSize() const { return pic::Get32(Block, pic::AllocSize); }
    int32_t ShownWidth() const { return pic::Get32(Block, pic::ShownWidth); }
    int32_t ShownHeight() const { return pic::Get32(Block, pic::ShownHeight); }
    int32_t PictureWidth() const { return pic::Get32(Block, pic::PictureWidth); }
    int32_t PictureHeight() const { return pic::Get32(Block, pic::PictureHeight); } // < 0: top-down
    void SetShownSize(int32_t width, int32_t height);

    // The block a picture of this size needs: width × height × 3 + 7112 bytes,
    // or the header and the padded rows of bytesPerPixel when that is more.
    // -1 for a size that is no picture, or of more than 2^31 - 1 pixels.
    static int64_t BytesFor(int32_t width, int32_t height, int bytesPerPixel = 3);
    // Throws PictureTooLarge when the size is invalid, beyond the limit's pixels
    // or memory, beyond the buffer's signed 32-bit sizes, or cannot be
    // allocated. bytesPerPixel gives the rows the caller writes (1 for 8-bit).
    void EnsureBufferSize(int32_t width, int32_t height, const LoadLimit& limit,
                          int bytesPerPixel = 3);
    // Grows the block to at least `needed` bytes (never shrinks); PictureTooLarge
    // beyond the signed 32-bit AllocSize, when the block and the reader's
    // working memory would pass GrowthLimit, or when memory runs out. The
    // block may move.
    void EnsureAllocSize(int64_t needed, int64_t working = 0);
    void PrepareBitmap24(int32_t width, int32_t height, const LoadLimit& limit);
    // The 8-bit grey form, with palette as its colour table.
    void PrepareBitmap8(int32_t width, int32_t height, const LoadLimit& limit,
                        const GreyPalette& palette);
    void SetColourTable(const GreyPalette& palette);

    // Changes whenever the pixels or the colour table may change (a load sizes
    // the block, the table is rewritten) and travels with them on Swap: what a
    // copy made from this picture is checked against.
    uint64_t Stamp() const { return StampValue; }

    // Bytes of Bits that the last load wrote (padded rows, or a BMP file's bits).
    int64_t BitsLength = 0;
    ColourTableUse TableUse = ColourTableUse::Ramp;
    // A first look (the JPEG reader's reduced decode) stands for the whole
    // picture of this size, which the view scales and fits by; 0 when the
    // bitmap is the whole picture.
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;
    // What the file said of its colours (the readers set it; LoadCurrent
    // clears it first and converts the pixels by it).
    PictureColour Colour;

    // The most the block and the reader's working memory (a progressive JPEG's
    // coefficient arrays, …) may take together (a decode ahead within its
    // budget): a larger need is refused with PictureTooLarge and sets
    // GrowthRefused. These belong to the holder's loads, not to the picture:
    // Swap keeps them.
    int64_t GrowthLimit = std::numeric_limits<int64_t>::max();
    bool GrowthRefused = false;
    // Set by a holder of several buffers: a load that needs much less of the
    // block than it holds gives the pages beyond its need back to the system.
    // The block keeps its size; those pages come back as zero pages when a
    // larger picture is written, once per such load.
    bool GiveBackTail = false;

  private:
    void Restamp();
    void GiveBackBeyond(int64_t needed);

    uint8_t* Block = nullptr;
    uint64_t StampValue = 0;
    int64_t Touched = 0; // the bytes from the block's start whose pages may be in memory
};

} // namespace qel
