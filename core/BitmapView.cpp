// BMP reader: copies a BMP file's info header, colour table and bits into the
// picture buffer; the device-bitmap code interprets them when the picture is drawn.
#include "platform/pm/DeviceBitmap.h"
#include "core/MkBMP.h"
#include "platform/os/File.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qel {
namespace {

constexpr size_t InfoRoom = pic::Bits - pic::Info; // 1088 bytes up to Bits
constexpr size_t ReadChunk = size_t(1) << 20;      // cancel is checked between chunks
constexpr int64_t InfoRead = 2048;

// Where the file header says the parts of the file are.
struct FileLayout {
    int64_t Size = 0;    // of the whole file
    int64_t InfoAt = 0;  // the info header: behind a file header, or a bitmap array's first
    int64_t OffBits = 0; // the bits
};

// The info header as the file has it, and the part of it the buffer keeps.
struct BmpInfo {
    std::vector<uint8_t> Bytes; // header, masks and table, up to InfoRead
    pm::BitmapFormat Format;
    size_t Used = 0;      // the bytes decoding reads
    size_t Table = 0;     // of them, the colour table's
    bool Compact = false; // too long for the room before Bits: kept in the 40-byte form
};

// How much of the bits is read, and how much the buffer holds of them.
struct BitsPlan {
    bool Rle = false;
    int64_t Stored = 0; // bytes of the uncompressed rows in the buffer
    int64_t Codes = 0;  // RLE: the bytes of codes read
    int64_t Copied = 0; // bytes read from the file
    int64_t Needed = 0; // the buffer's block: up to Bits, then the rows
};

// The bytes of info that decoding reads: header, masks and the colour table
// (as far as the file holds it).
size_t UsedInfoBytes(const pm::BitmapFormat& f, size_t infoBytes) {
    return std::min(f.TableOffset + f.TableEntries * f.EntryBytes, infoBytes);
}

// The file header and where it puts the info header and the bits; "" or why
// the file is refused.
std::string ReadFileHeader(os::BinaryFile& file, FileLayout& at) {
    at.Size = file.Size();
    if (at.Size == 0) return "empty file";
    uint8_t head[32] = {};
    file.ReadExact(head, size_t(std::min<int64_t>(at.Size, sizeof head)));
    if (at.Size < 2 || head[0] != 'B' || (head[1] != 'M' && head[1] != 'A'))
        return "not a BMP file";
    // A bitmap array ("BA") is read as its first element's file header.
    at.InfoAt = head[1] == 'M' ? 14 : 28;
    if (at.Size < at.InfoAt + 4) return "file ends inside its header";
    at.OffBits = uint32_t(pic::Get32(head, int32_t(at.InfoAt - 4)));
    const int64_t headerSize = uint32_t(pic::Get32(head, int32_t(at.InfoAt)));
    if (at.OffBits > at.Size) return "bits start beyond the end of the file";
    if (headerSize <= at.Size - at.InfoAt && at.OffBits < at.InfoAt + headerSize)
        return "bits start inside the header";
    return "";
}

// The info header, masks and colour table, checked; "" or why the bitmap is
// refused. Throws PictureTooLarge for more pixels than the load allows.
std::string ReadInfo(os::BinaryFile& file, const FileLayout& at, const LoadRequest& in,
                     BmpInfo& info) {
    // Header, masks and a full table fit in 1164 bytes; a gap before the bits
    // is not read.
    info.Bytes.resize(size_t(std::clamp<int64_t>(at.OffBits - at.InfoAt, 0, InfoRead)));
    file.Seek(at.InfoAt);
    file.ReadExact(info.Bytes.data(), info.Bytes.size());
    pm::BitmapFormat& f = info.Format;
    if (std::string why = pm::ReadBitmapFormat(info.Bytes.data(), info.Bytes.size(), f);
        !why.empty())
        return why;
    if (int64_t(f.Width) * f.Height > in.MaxPixels) throw PictureTooLarge();

    // Header and colour table as the file has them; one too long for the
    // 1088 bytes before Bits (a 108- or 124-byte header with 256 colours)
    // is stored in its 40-byte form. Only indexed bitmaps carry a table, and
    // they have no masks, so nothing else is lost.
    info.Used = UsedInfoBytes(f, info.Bytes.size());
    info.Compact = info.Used > InfoRoom;
    info.Table = info.Used - std::min(info.Used, f.TableOffset);
    if (info.Compact && (f.Coding == pm::BitmapCoding::BitFields || 40 + info.Table > InfoRoom))
        return "bitmap header too long";
    return "";
}

// Uncompressed rows are stored in full (missing ones as zero bytes). An RLE
// stream is read as far as its codes can reach (4 bytes a pixel at the most,
// no-op deltas aside) and expanded once, here, into the uncompressed rows of
// its bit count: painting then reads only the pixels it shows. "" or why the
// file is refused; throws PictureTooLarge beyond the load's limit.
std::string PlanBits(const FileLayout& at, const pm::BitmapFormat& f, const LoadRequest& in,
                     BitsPlan& plan) {
    plan.Rle = f.RowBytes == 0;
    const int64_t rowBytes = plan.Rle ? (int64_t(f.Width) * f.BitCount + 31) / 32 * 4 : f.RowBytes;
    const int64_t available = at.Size - at.OffBits;
    if (available < (plan.Rle ? 1 : rowBytes)) return "file ends before the first row";
    if (__builtin_mul_overflow(rowBytes, int64_t(f.Height), &plan.Stored)) throw PictureTooLarge();
    const int64_t pixels = int64_t(f.Width) * f.Height;
    const int64_t reach = pixels > available / 4 ? available : 4 * pixels + 2 * f.Height + 2;
    plan.Codes = plan.Rle ? std::min(available, reach) : 0;
    plan.Copied = plan.Rle ? plan.Codes : std::min(plan.Stored, available);
    if (__builtin_add_overflow(int64_t(pic::Bits), plan.Stored, &plan.Needed) ||
        !LoadLimit(in.MaxPixels, plan.Codes).Admits(plan.Needed))
        throw PictureTooLarge();
    return "";
}

// Reads plan.Copied bytes of the bits into to; false when cancelled on the way.
bool ReadBits(os::BinaryFile& file, const FileLayout& at, const LoadRequest& in,
              const BitsPlan& plan, uint8_t* to) {
    file.Seek(at.OffBits);
    for (int64_t done = 0; done < plan.Copied;) {
        if (in.CancelRequested()) return false;
        const size_t n = size_t(std::min<int64_t>(plan.Copied - done, ReadChunk));
        file.ReadExact(to + done, n);
        done += int64_t(n);
    }
    return true;
}

// The header and table in front of Bits, as the drawing code reads them.
void StoreInfo(PictureBuffer& into, const BmpInfo& info, const BitsPlan& plan) {
    const pm::BitmapFormat& f = info.Format;
    uint8_t* to = into.Data() + pic::Info;
    if (!info.Compact) {
        std::copy_n(info.Bytes.data(), info.Used, to);
    } else {
        std::copy_n(info.Bytes.data(), 40, to);
        pic::Put32(to, 0, 40);
        std::copy_n(info.Bytes.data() + f.TableOffset, info.Table, to + 40);
    }
    std::fill(to + (info.Compact ? 40 + info.Table : info.Used), to + InfoRoom, uint8_t(0));
    pic::Put32(into.Data(), pic::PictureWidth, f.Width);
    pic::Put32(into.Data(), pic::PictureHeight, f.TopDown ? -f.Height : f.Height);
    into.BitsLength = plan.Stored;
    if (plan.Rle) {
        pic::Put32(to, 16, 0); // ulCompression: none; RLE needs a header that has it
        if (f.HeaderBytes >= 24)
            pic::Put32(to, 20, int32_t(plan.Stored)); // cbImage; fits: Needed did
    }
}

// Done, or Partial for a file cut short or damaged RLE codes that still gave
// some of the picture.
LoadResult OutcomeOf(const BitsPlan& plan, pm::RleEnd end, int64_t decoded) {
    if (!plan.Rle && plan.Copied < plan.Stored)
        return LoadResult::Partial("file ends before the last row");
    if (end != pm::RleEnd::EndOfBitmap) {
        // Partial only when some of the picture came out of the codes.
        std::string why = end == pm::RleEnd::DataEnded ? "file ends before the end of the bitmap"
                                                       : "damaged RLE data";
        return decoded ? LoadResult::Partial(std::move(why)) : LoadResult::Failed(std::move(why));
    }
    return LoadResult::Done();
}

} // namespace

LoadResult BitmapViewClass::LoadBmp(PictureBuffer& into, const LoadRequest& in) {
    try {
        os::BinaryFile file(in.FileName);
        FileLayout at;
        if (std::string why = ReadFileHeader(file, at); !why.empty())
            return LoadResult::Failed(std::move(why));
        BmpInfo info;
        if (std::string why = ReadInfo(file, at, in, info); !why.empty())
            return LoadResult::Failed(std::move(why));
        BitsPlan plan;
        if (std::string why = PlanBits(at, info.Format, in, plan); !why.empty())
            return LoadResult::Failed(std::move(why));

        std::vector<uint8_t> stream(static_cast<size_t>(plan.Codes));
        into.EnsureAllocSize(plan.Needed, plan.Codes);
        into.BitsLength = 0; // nothing valid until the bits are in
        into.TableUse = ColourTableUse::File;
        uint8_t* bits = into.Bits();
        if (!ReadBits(file, at, in, plan, plan.Rle ? stream.data() : bits))
            return LoadResult::Failed("cancelled");
        std::fill(bits + (plan.Rle ? 0 : plan.Copied), bits + plan.Stored, uint8_t(0));
        int64_t decoded = 0;
        const pm::RleEnd end =
            plan.Rle ? pm::ScanRle(info.Format, stream.data(), stream.size(), &decoded, bits)
                     : pm::RleEnd::EndOfBitmap;
        stream = {};

        StoreInfo(into, info, plan);
        return OutcomeOf(plan, end, decoded);
    } catch (const PictureTooLarge& e) {
        return LoadResult::Failed(e.what());
    } catch (const std::bad_alloc&) {
        return LoadResult::Failed("too large");
    } catch (const os::IoError& e) {
        return LoadResult::Failed(e.what());
    }
}

} // namespace qel
