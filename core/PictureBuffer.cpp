// The picture buffer's sizing and the header of the two forms the readers write.
#include "core/PictureBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace qel {

static int64_t PaddedRow(int32_t width, int bytesPerPixel) {
    return (int64_t(width) * bytesPerPixel + 3) / 4 * 4;
}

PictureBuffer::PictureBuffer() {
    Block = static_cast<uint8_t*>(std::calloc(1, pic::InitialSize));
    if (!Block) throw std::bad_alloc();
    pic::Put32(Block, pic::AllocSize, pic::InitialSize);
    Restamp();
}

// Buffers on any thread draw from one counter, so no two states share a stamp.
void PictureBuffer::Restamp() {
    static std::atomic<uint64_t> last{0};
    StampValue = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

PictureBuffer::~PictureBuffer() {
    std::free(Block);
}

void PictureBuffer::Swap(PictureBuffer& other) noexcept {
    std::swap(Block, other.Block);
    std::swap(BitsLength, other.BitsLength);
    std::swap(TableUse, other.TableUse);
    std::swap(StampValue, other.StampValue);
    std::swap(FullWidth, other.FullWidth);
    std::swap(FullHeight, other.FullHeight);
}

void PictureBuffer::SetShownSize(int32_t width, int32_t height) {
    pic::Put32(Block, pic::ShownWidth, width);
    pic::Put32(Block, pic::ShownHeight, height);
}

int64_t LoadLimit::Bytes() const {
    return MaxPixels > std::numeric_limits<int64_t>::max() / 4 ? std::numeric_limits<int64_t>::max()
                                                               : MaxPixels * 4;
}

bool LoadLimit::Admits(int64_t bufferBytes) const {
    return bufferBytes >= 0 && Working >= 0 && bufferBytes <= Bytes() - std::min(Working, Bytes());
}

int64_t PictureBuffer::BytesFor(int32_t width, int32_t height, int bytesPerPixel) {
    if (width <= 0 || height <= 0) return -1;
    const int64_t pixels = int64_t(width) * height;
    // No block of more than 2^31 bytes exists, and the products below stay in range.
    if (pixels > std::numeric_limits<int32_t>::max()) return -1;
    return std::max(pixels * 3 + 7112, pic::Bits + PaddedRow(width, bytesPerPixel) * height);
}

void PictureBuffer::EnsureBufferSize(int32_t width, int32_t height, const LoadLimit& limit,
                                     int bytesPerPixel) {
    const int64_t needed = BytesFor(width, height, bytesPerPixel);
    if (needed < 0 || int64_t(width) * height > limit.MaxPixels || !limit.Admits(needed))
        throw PictureTooLarge();
    EnsureAllocSize(needed);
}

void PictureBuffer::EnsureAllocSize(int64_t needed) {
    Restamp(); // every load sizes the block before it writes
    if (needed > std::numeric_limits<int32_t>::max()) throw PictureTooLarge();
    if (needed <= AllocSize()) return;
    if (needed > GrowthLimit) {
        GrowthRefused = true;
        throw PictureTooLarge();
    }
    void* grown = std::realloc(Block, size_t(needed));
    if (!grown) throw PictureTooLarge();
    Block = static_cast<uint8_t*>(grown);
    pic::Put32(Block, pic::AllocSize, int32_t(needed));
}

static void FillInfo(uint8_t* p, int32_t width, int32_t height, uint16_t bitCount, int64_t image) {
    std::memset(p + pic::PictureWidth, 0, 80);
    uint8_t* info = p + pic::Info;
    pic::Put32(info, 0, 64);
    pic::Put32(info, 4, width);
    pic::Put32(info, 8, height);
    pic::Put16(info, 12, 1);
    pic::Put16(info, 14, bitCount);
    pic::Put32(info, 20, int32_t(image)); // cbImage; fits: EnsureBufferSize checked w*h*3
    pic::Put32(p, pic::PictureWidth, width);
    pic::Put32(p, pic::PictureHeight, height);
}

void PictureBuffer::PrepareBitmap24(int32_t width, int32_t height, const LoadLimit& limit) {
    EnsureBufferSize(width, height, limit);
    FillInfo(Block, width, height, 24, int64_t(width) * height * 3);
    BitsLength = PaddedRow(width, 3) * height;
    TableUse = ColourTableUse::Unused;
}

void PictureBuffer::PrepareBitmap8(int32_t width, int32_t height, const LoadLimit& limit,
                                   const GreyPalette& palette) {
    EnsureBufferSize(width, height, limit, 1);
    FillInfo(Block, width, height, 8, int64_t(width) * height);
    BitsLength = PaddedRow(width, 1) * height;
    SetColourTable(palette);
    TableUse = ColourTableUse::Ramp;
}

void PictureBuffer::SetColourTable(const GreyPalette& palette) {
    Restamp();
    std::memcpy(Block + pic::ColourTable, palette, sizeof palette);
}

} // namespace qel
