// Image data: pixel formats, rows inflated one at a time, unfiltered, and
// stepped through a plain image or the seven Adam7 passes.
#include "png/MiNG.h"

#include "platform/os/Thread.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace qel {

const PixelFormatEntry PixelFormats[15] = {
    {FormatRgb8, 2, 8, 24},       {FormatRgb16, 2, 16, 48},       {FormatRgba8, 6, 8, 32},
    {FormatRgba16, 6, 16, 64},    {FormatGrey8, 0, 8, 8},         {FormatGrey16, 0, 16, 16},
    {FormatGrey4, 0, 4, 4},       {FormatGrey2, 0, 2, 2},         {FormatGrey1, 0, 1, 1},
    {FormatGreyAlpha8, 4, 8, 16}, {FormatGreyAlpha16, 4, 16, 32}, {FormatPalette8, 3, 8, 8},
    {FormatPalette4, 3, 4, 4},    {FormatPalette2, 3, 2, 2},      {FormatPalette1, 3, 1, 1},
};

const PassGeometry PassTable[8] = {
    {0, 0, 1, 1}, {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
    {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
};

namespace {

const PixelFormatEntry* EntryOf(int32_t format) {
    for (const PixelFormatEntry& e : PixelFormats)
        if (e.Format == format) return &e;
    return nullptr;
}

int BitsPerPixel(int32_t format) {
    const PixelFormatEntry* e = EntryOf(format);
    return e ? e->BitsPerPixel : 0;
}

int64_t PassWidthOf(int32_t pass, int64_t width) {
    const PassGeometry& g = PassTable[pass];
    return (width - g.FirstColumn + g.ColumnStep - 1) / g.ColumnStep;
}

// Room after each row buffer: the vector paths load and store a few bytes
// past the last pixel.
constexpr size_t RowSlack = 64;

size_t RowStride(int32_t rowBytes) {
    return (size_t(rowBytes) + RowSlack + 15) / 16 * 16;
}

// Two row buffers, the staging area and one output row of 24-bit pixels, with
// room to align them.
size_t RowBlockBytes(size_t stride, int32_t width) {
    return 2 * stride + 32 + tMiNGObject::StageSize + 3 * size_t(width) + RowSlack;
}

} // namespace

int32_t tMiNGObject::FormatOf(int colourType, int bitDepth) {
    for (const PixelFormatEntry& e : PixelFormats)
        if (e.ColourType == colourType && e.BitDepth == bitDepth) return e.Format;
    return FormatNone;
}

int64_t RowDataBytes(int32_t format, int64_t width) {
    const int64_t bytes = (width * BitsPerPixel(format) + 7) / 8;
    return bytes + 1 + int64_t(RowSlack) > std::numeric_limits<int32_t>::max() ? -1 : bytes;
}

const char* tMiNGObject::RefuseReason(const IhdrLayout& ihdr) {
    const int32_t format = FormatOf(ihdr.ColourType, ihdr.BitDepth);
    if (format == FormatNone) return "unsupported colour type and bit depth";
    if (ihdr.Interlace > 1) return "unsupported interlace method";
    if (ihdr.Width <= 0 || ihdr.Height <= 0) return "invalid image size";
    // The bitmap width is rounded up to 4 and must stay a signed 32-bit value.
    if (ihdr.Width > std::numeric_limits<int32_t>::max() - 3) return "too large";
    if (RowDataBytes(format, ihdr.Width) < 0) return "too large";
    return nullptr;
}

int64_t tMiNGObject::WorkingBytes(const IhdrLayout& ihdr) {
    const int32_t format = FormatOf(ihdr.ColourType, ihdr.BitDepth);
    const size_t stride = RowStride(int32_t(RowDataBytes(format, ihdr.Width) + 1));
    return int64_t(RowBlockBytes(stride, ihdr.Width)) +
           int64_t(Inflater::StateBytes(ImageInflater));
}

void tMiNGObject::Halt(DecodeStop why, std::string reason) {
    if (Stop != DecodeStop::None) return;
    Stop = why;
    StopReason = std::move(reason);
}

void tMiNGObject::FreeRowBuffers() {
    std::free(RowBlock);
    RowBlock = nullptr;
    Whole.reset();
    RowBufferA = RowBufferB = CurrentRow = PreviousRow = Staged = OutputRow = nullptr;
    StagePos = StageEnd = 0;
}

void tMiNGObject::StartImage(const ChunkRecord& header) {
    FinishImage(); // a decode cut short by an error leaves nothing behind
    StreamOpen = false;
    ImageHeader = header;
    Row = 0;
    ImageWidth = header.Ihdr.Width;
    Format = FormatNone;
    RowsDecoded = 0;
    Stop = DecodeStop::None;
    StopReason.clear();
    InputEnded = false;
    InputError.clear();
    RowAtATime = false;
    FileSize = -1;
    InflatedWhole = false;
    TablesChanged = true;
    if (const char* why = RefuseReason(header.Ihdr)) {
        const bool unsupported =
            FormatOf(header.Ihdr.ColourType, header.Ihdr.BitDepth) == FormatNone ||
            header.Ihdr.Interlace > 1;
        if (unsupported) Status = StatusUnsupported;
        Halt(DecodeStop::Refused, why);
        return;
    }
    Format = FormatOf(header.Ihdr.ColourType, header.Ihdr.BitDepth);
    RowBytes = int32_t(RowDataBytes(Format, ImageWidth) + 1);
    FilterBpp = std::max(1, BitsPerPixel(Format) / 8);

    const size_t stride = RowStride(RowBytes);
    RowBlock = static_cast<uint8_t*>(std::calloc(1, RowBlockBytes(stride, ImageWidth)));
    if (!RowBlock) {
        Halt(DecodeStop::Refused, "too large");
        return;
    }
    // The data after each filter byte starts on a 16-byte boundary.
    const auto base = reinterpret_cast<uintptr_t>(RowBlock);
    uint8_t* first = RowBlock + (16 - (base + 1) % 16) % 16;
    RowBufferA = first;
    RowBufferB = first + stride;
    Staged = RowBufferB + stride;
    OutputRow = Staged + StageSize + 1; // on a 16-byte boundary too
    StagePos = StageEnd = 0;
    IdatRemaining = 0;

    CurrentChunk = header; // its header part: the walk starts from the IHDR
    FirstPass();
    StartGamma = FileGamma;

    StreamKind = ImageInflater;
    Stream = Inflater::Start(StreamKind);
    if (!Stream) {
        FreeRowBuffers();
        Halt(DecodeStop::Refused, "too large");
        return;
    }
    StreamOpen = true;
    PlanImageData();
}

void tMiNGObject::FirstPass() {
    if (ImageHeader.Ihdr.Interlace == 0) {
        Pass = 0;
        PassRowBytes = RowBytes;
        PassWidth = ImageWidth;
    } else {
        Pass = 1;
        PassWidth = int32_t(PassWidthOf(1, ImageWidth));
        PassRowBytes = int32_t(RowDataBytes(Format, PassWidth) + 1);
    }
    BufferToggle = 1;
}

bool tMiNGObject::ImageDone() const {
    if (!StreamOpen || Stop != DecodeStop::None) return true;
    if (Pass == 0) return Row >= ImageHeader.Ihdr.Height;
    return Pass < 1 || Pass > 7;
}

void tMiNGObject::DecodeRow() {
    if (ImageDone()) return;
    if (os::CancelRequested() || (CancelFlag && CancelFlag->load(std::memory_order_relaxed))) {
        Halt(DecodeStop::Cancelled, "cancelled");
        return;
    }
    CurrentRow = BufferToggle ? RowBufferB : RowBufferA;
    PreviousRow = BufferToggle ? RowBufferA : RowBufferB;
    if (!InflateRow()) return;
    UnfilterRow(CurrentRow, PreviousRow, PassRowBytes, FilterBpp);
    EmitRow();
    ++RowsDecoded;

    const int32_t height = ImageHeader.Ihdr.Height;
    Row += std::min(PassTable[Pass].RowStep, height - Row); // never beyond height
    BufferToggle = BufferToggle ? 0 : 1;
    if (Row >= height && Pass >= 1 && Pass <= 7) {
        int64_t width = 0;
        do {
            BufferToggle = 1;
            if (++Pass == 8) break;
            Row = PassTable[Pass].FirstRow;
            width = PassWidthOf(Pass, ImageWidth);
        } while (!(Row < height && width > 0));
        if (Pass < 8) {
            PassWidth = int32_t(width);
            PassRowBytes = int32_t(RowDataBytes(Format, PassWidth) + 1);
            std::memset(RowBufferA, 0, size_t(PassRowBytes));
            std::memset(RowBufferB, 0, size_t(PassRowBytes));
        }
    }
}

// Rows take their bytes from Staged, which the inflater fills up to the end of
// the current input piece: inflating straight into each row would run the
// inflater's slow path at the end of every row.
bool tMiNGObject::InflateRow() {
    uint8_t* out = CurrentRow;
    size_t need = size_t(PassRowBytes);
    for (;;) {
        const size_t take = std::min(need, size_t(StageEnd - StagePos));
        std::memcpy(out, Staged + StagePos, take);
        StagePos += uInt(take);
        out += take;
        need -= take;
        if (need == 0) {
            // As soon as a piece of input is used up the walk moves on to the
            // next chunk, and applies what lies before it, even at a row's end.
            if (StagePos == StageEnd && Stream->InputLeft() == 0 && !InputEnded &&
                Stream->Result() == Inflater::Outcome::More)
                RefillInput();
            return true;
        }
        // The staged bytes are used up; whatever stopped the inflater counts now.
        if (Stream->Result() != Inflater::Outcome::More && RedoWithZlib()) {
            out = CurrentRow;
            need = size_t(PassRowBytes);
            continue;
        }
        if (Stream->Result() == Inflater::Outcome::Ended) {
            Halt(DecodeStop::DataEnded,
                 InputEnded && !InputError.empty() ? InputError : "image data ends early");
            return false;
        }
        if (Stream->Result() == Inflater::Outcome::Corrupt) {
            Halt(DecodeStop::CorruptData, "corrupt compressed data");
            return false;
        }
        // Once the input has ended, what the inflater holds is still drained.
        if (Stream->InputLeft() == 0 && !InputEnded) RefillInput();
        const uInt room = RowAtATime ? uInt(need) : StageSize;
        StagePos = 0;
        StageEnd = uInt(Stream->Inflate(Staged, room));
    }
}

// The next piece of image data into InputBuffer; where there is none (the
// chain ends, a piece runs past the end of the file, a read error) the input
// has ended, with the system's text when it was an error.
void tMiNGObject::RefillInput() {
    if (IdatRemaining <= 0) {
        NextDataChunk();
        while (!Faulted && CurrentChunk.Is("IDAT") && CurrentChunk.Length == 0)
            NextDataChunk();
    }
    const int32_t n = std::min(IdatRemaining, int32_t(sizeof InputBuffer));
    // A piece that runs past the end of the file is a read error: none of it is used.
    if (Faulted || n < 0 || !ReadAt(IdatPos, InputBuffer, size_t(n))) {
        InputEnded = true;
        InputError = FaultText;
        return;
    }
    IdatPos += n;
    Stream->Feed(InputBuffer, size_t(n));
    IdatRemaining -= int32_t(sizeof InputBuffer);
    RowAtATime = NextRefillMatters();
}

// Whether the refill after this piece changes what later rows show: a PLTE or
// gAMA on the walk to the next IDAT, or a read error (a broken chain, a piece
// past the end of the file). The walk ahead leaves no fault behind.
bool tMiNGObject::NextRefillMatters() {
    if (!CurrentChunk.Is("IDAT")) return false;
    constexpr int32_t piece = int32_t(sizeof InputBuffer);
    if (FileSize < 0) FileSize = FileSizeNow();
    if (FileSize < 0) return true;
    if (IdatRemaining > 0) // the next piece of this chunk
        return IdatPos + std::min(IdatRemaining, piece) > FileSize;
    ChunkHeader at = CurrentChunk;
    for (;;) {
        if (!ReadHeaderAt(at, at.FilePos + int64_t(at.Length) + 12, false)) return true;
        if (at.Is("IEND")) return false;
        if (at.Is("PLTE") || at.Is("gAMA")) return true;
        if (at.Is("IDAT") && at.Length > 0)
            return at.FilePos + 8 + std::min(at.Length, piece) > FileSize;
    }
}

void tMiNGObject::FinishImage() {
    if (StreamOpen) {
        StreamOpen = false;
        Stream.reset();
    }
    FreeRowBuffers();
}

} // namespace qel
