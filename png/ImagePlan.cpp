// Before the first row: how the image data will be inflated. The chunk chain
// from the IHDR to IEND is read ahead, headers only. An inflater other than
// zlib (ISA-L, which inflates ahead into a buffer of its own) takes files
// whose chain is ordinary; a PLTE or gAMA after the first IDAT, or a chain
// that leaves the file, goes to zlib, whose use of its input decides the row
// where such a change takes effect and the rows a cut file yields. Small drawn
// pictures (all rows within 64 MiB, the image data less than a sixteenth of
// them) are inflated in one piece where the inflater has that path, and rows
// take their bytes from that buffer as from the stage.
#include "png/MiNG.h"

#include <new>

namespace qel {

namespace {

constexpr int64_t WholeRowsLimit = int64_t(64) << 20;
// Where libdeflate's speed on long runs outweighs taking every row through
// memory once more: photographs at 5 to 9 times lose, drawn pictures at 40 win.
constexpr int64_t WholeRatio = 16;

// Every row of every pass, filter bytes included; the count stops once past
// the limit.
int64_t FilteredBytes(const IhdrLayout& ihdr, int32_t format) {
    int64_t total = 0;
    for (int p = ihdr.Interlace ? 1 : 0; p <= (ihdr.Interlace ? 7 : 0) && total <= WholeRowsLimit;
         ++p) {
        const PassGeometry& g = PassTable[p];
        const int64_t w = (int64_t(ihdr.Width) - g.FirstColumn + g.ColumnStep - 1) / g.ColumnStep;
        const int64_t h = (int64_t(ihdr.Height) - g.FirstRow + g.RowStep - 1) / g.RowStep;
        if (w > 0 && h > 0) total += h * (RowDataBytes(format, w) + 1);
    }
    return total;
}

} // namespace

// The IDAT chunks up to IEND; false when the chain leaves the file or a PLTE
// or gAMA follows the first IDAT. Nothing read here counts as the file's fault.
bool tMiNGObject::OrdinaryChain(std::vector<ChunkHeader>& idats) {
    if (FileSize < 0) FileSize = FileSizeNow();
    if (FileSize < 0) return false;
    ChunkHeader at = CurrentChunk;
    for (;;) {
        if (!ReadHeaderAt(at, at.FilePos + int64_t(at.Length) + 12, false)) return false;
        if (at.FilePos + 12 + int64_t(at.Length) > FileSize) return false;
        if (at.Is("IEND")) return true;
        if (at.Is("IDAT"))
            idats.push_back(at);
        else if (!idats.empty() && (at.Is("PLTE") || at.Is("gAMA")))
            return false;
    }
}

void tMiNGObject::PlanImageData() {
    if (ImageInflater == InflaterKind::Zlib) return;
    std::vector<ChunkHeader> idats;
    const int64_t rows = FilteredBytes(ImageHeader.Ihdr, Format);
    // A small picture goes to zlib too: it takes no time, and ISA-L reports
    // a distance beyond the data so far only after copying it, which in a
    // picture this small may already fill the last row.
    if (rows <= int64_t(StageSize) || !OrdinaryChain(idats)) {
        if (auto zlib = Inflater::Start(InflaterKind::Zlib)) {
            Stream = std::move(zlib);
            StreamKind = InflaterKind::Zlib;
        }
        return;
    }
    int64_t packed = 0;
    for (const ChunkHeader& c : idats)
        packed += c.Length;
    if (!InflatesWhole(ImageInflater) || rows > WholeRowsLimit || packed < 2 ||
        packed * WholeRatio >= rows || rows + packed + int64_t(WholeStateBytes) > SpareBytes)
        return;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(packed)]);
    if (!data) return;
    uint8_t* to = data.get();
    for (const ChunkHeader& c : idats) {
        if (!ReadAt(c.FilePos + 8, to, size_t(c.Length), false)) return;
        to += c.Length;
    }
    Whole = InflateWhole(ImageInflater, data.get(), size_t(packed), size_t(rows));
    if (!Whole) return;
    // The tables before the first IDAT apply as the first refill would apply
    // them; there are none after it. A read that fails on the way ends the
    // data there, as it would have streaming.
    NextDataChunk();
    if (Faulted) {
        Whole.reset();
        return;
    }
    Staged = Whole.get();
    StagePos = 0;
    StageEnd = uInt(rows);
    InputEnded = true;
    InflatedWhole = true;
}

// Damaged data (invalid, or ending before the last row) in an ordinary chain:
// ISA-L and zlib see the damage a few bytes apart, and zlib's reading holds.
// The image is decoded again with zlib from its first row, the walk from the
// IHDR with the file gamma it started with; the rows zlib does not reach are
// cleared at the end, as after any partial decode.
bool tMiNGObject::RedoWithZlib() {
    if (StreamKind == InflaterKind::Zlib || Faulted) return false;
    auto zlib = Inflater::Start(InflaterKind::Zlib);
    if (!zlib) return false;
    Stream = std::move(zlib);
    StreamKind = InflaterKind::Zlib;
    FileGamma = StartGamma;
    CurrentChunk = ImageHeader;
    IdatRemaining = 0;
    StagePos = StageEnd = 0;
    InputEnded = false;
    InputError.clear();
    RowAtATime = false;
    TablesChanged = true;
    Row = 0;
    RowsDecoded = 0;
    FirstPass();
    CurrentRow = RowBufferB;
    PreviousRow = RowBufferA;
    std::memset(RowBufferA, 0, size_t(RowBytes));
    std::memset(RowBufferB, 0, size_t(RowBytes));
    return true;
}

} // namespace qel
