// The picture buffer's sizing and the header of the two forms the readers write.
#include "core/PictureBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace qel {

// Less than this is not worth a call to give back.
constexpr int64_t MinTailGiven = 2 << 20;

static int64_t PaddedRow(int32_t width, int bytesPerPixel) {
    return (int64_t(width) * bytesPerPixel + 3) / 4 * 4;
}

PictureBuffer::PictureBuffer() {
    Block = static_cast<uint8_t*>(std::calloc(1, pic::InitialSize));
    if (!Block) throw std::bad_alloc();
    pic::Put32(Block, pic::AllocSize, pic::InitialSize);
    Touched = pic::InitialSize;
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
    std::swap(Colour, other.Colour);
    std::swap(Touched, other.Touched);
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
    EnsureAllocSize(needed, limit.Working);
}

void PictureBuffer::EnsureAllocSize(int64_t needed, int64_t working) {
    Restamp(); // every load sizes the block before it writes
    if (needed > std::numeric_limits<int32_t>::max()) throw PictureTooLarge();
    if (std::max<int64_t>(needed, AllocSize()) > GrowthLimit - std::max<int64_t>(working, 0)) {
        GrowthRefused = true;
        throw PictureTooLarge();
    }
    if (needed <= AllocSize()) {
        if (GiveBackTail) GiveBackBeyond(needed);
        Touched = std::max(Touched, needed);
        return;
    }
    void* grown = std::realloc(Block, size_t(needed));
    if (!grown) throw PictureTooLarge();
    Block = static_cast<uint8_t*>(grown);
    pic::Put32(Block, pic::AllocSize, int32_t(needed));
    Touched = needed;
}

// Called before the reader allocates its own working memory, so that the pages
// given back make room for it. Kept when they are less than an eighth of the
// need: a picture a little larger than the last does not fault them in again.
void PictureBuffer::GiveBackBeyond(int64_t needed) {
    static const int64_t page = std::max<long>(sysconf(_SC_PAGESIZE), 1);
    const int64_t tail = Touched - needed;
    if (tail < MinTailGiven || tail < needed / 8) return;
    const auto start = reinterpret_cast<uintptr_t>(Block);
    const uintptr_t from = (start + uintptr_t(needed) + uintptr_t(page) - 1) / uintptr_t(page) *
                           uintptr_t(page),
                    to = (start + uintptr_t(Touched)) / uintptr_t(page) * uintptr_t(page);
    // Private anonymous pages read back as zeros: nothing of the picture is lost.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    Touched = needed;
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
