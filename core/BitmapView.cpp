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

// The bytes of info that decoding reads: header, masks and the colour table
// (as far as the file holds it).
size_t UsedInfoBytes(const pm::BitmapFormat& f, size_t infoBytes) {
    return std::min(f.TableOffset + f.TableEntries * f.EntryBytes, infoBytes);
}

} // namespace

LoadResult BitmapViewClass::LoadBmp(PictureBuffer& into, const LoadRequest& in) {
    try {
        os::BinaryFile file(in.FileName);
        const int64_t size = file.Size();
        if (size == 0) return LoadResult::Failed("empty file");

        uint8_t head[32] = {};
        file.ReadExact(head, size_t(std::min<int64_t>(size, sizeof head)));
        if (size < 2 || head[0] != 'B' || (head[1] != 'M' && head[1] != 'A'))
            return LoadResult::Failed("not a BMP file");
        // A bitmap array ("BA") is read as its first element's file header.
        const int64_t at = head[1] == 'M' ? 14 : 28;
        if (size < at + 4) return LoadResult::Failed("file ends inside its header");
        const int64_t offBits = uint32_t(pic::Get32(head, int32_t(at - 4)));
        const int64_t headerSize = uint32_t(pic::Get32(head, int32_t(at)));
        if (offBits > size) return LoadResult::Failed("bits start beyond the end of the file");
        if (headerSize <= size - at && offBits < at + headerSize)
            return LoadResult::Failed("bits start inside the header");

        // Header, masks and a full table fit in 1164 bytes; a gap before the bits
        // is not read.
        std::vector<uint8_t> info(size_t(std::clamp<int64_t>(offBits - at, 0, InfoRead)));
        file.Seek(at);
        file.ReadExact(info.data(), info.size());
        pm::BitmapFormat f;
        if (std::string why = pm::ReadBitmapFormat(info.data(), info.size(), f); !why.empty())
            return LoadResult::Failed(why);
        if (int64_t(f.Width) * f.Height > in.MaxPixels) throw PictureTooLarge();

        // Header and colour table as the file has them; one too long for the
        // 1088 bytes before Bits (a 108- or 124-byte header with 256 colours)
        // is stored in its 40-byte form. Only indexed bitmaps carry a table, and
        // they have no masks, so nothing else is lost.
        const size_t used = UsedInfoBytes(f, info.size());
        const bool compact = used > InfoRoom;
        const size_t table = used - std::min(used, f.TableOffset);
        if (compact && (f.Coding == pm::BitmapCoding::BitFields || 40 + table > InfoRoom))
            return LoadResult::Failed("bitmap header too long");

        // Uncompressed rows are stored in full (missing ones as zero bytes). An
        // RLE stream is read as far as its codes can reach (4 bytes a pixel at
        // the most, no-op deltas aside) and expanded once, here, into the
        // uncompressed rows of its bit count: painting then reads only the
        // pixels it shows.
        const bool rle = f.RowBytes == 0;
        const int64_t rowBytes = rle ? (int64_t(f.Width) * f.BitCount + 31) / 32 * 4 : f.RowBytes;
        const int64_t available = size - offBits;
        if (available < (rle ? 1 : rowBytes))
            return LoadResult::Failed("file ends before the first row");
        int64_t stored;
        if (__builtin_mul_overflow(rowBytes, int64_t(f.Height), &stored)) throw PictureTooLarge();
        const int64_t pixels = int64_t(f.Width) * f.Height;
        const int64_t reach = pixels > available / 4 ? available : 4 * pixels + 2 * f.Height + 2;
        const int64_t codes = rle ? std::min(available, reach) : 0;
        const int64_t copied = rle ? codes : std::min(stored, available);
        int64_t needed;
        if (__builtin_add_overflow(int64_t(pic::Bits), stored, &needed) ||
            !LoadLimit(in.MaxPixels, codes).Admits(needed))
            throw PictureTooLarge();
        std::vector<uint8_t> stream(static_cast<size_t>(codes));
        into.EnsureAllocSize(needed, codes);

        into.BitsLength = 0; // nothing valid until the bits are in
        into.TableUse = ColourTableUse::File;
        uint8_t* bits = into.Bits();
        uint8_t* const readTo = rle ? stream.data() : bits;
        file.Seek(offBits);
        for (int64_t done = 0; done < copied;) {
            if (in.CancelRequested()) return LoadResult::Failed("cancelled");
            const size_t n = size_t(std::min<int64_t>(copied - done, ReadChunk));
            file.ReadExact(readTo + done, n);
            done += int64_t(n);
        }
        std::fill(bits + (rle ? 0 : copied), bits + stored, uint8_t(0));
        int64_t decoded = 0;
        const pm::RleEnd end = rle ? pm::ScanRle(f, stream.data(), stream.size(), &decoded, bits)
                                   : pm::RleEnd::EndOfBitmap;
        stream = {};

        uint8_t* to = into.Data() + pic::Info;
        if (!compact) {
            std::copy_n(info.data(), used, to);
        } else {
            std::copy_n(info.data(), 40, to);
            pic::Put32(to, 0, 40);
            std::copy_n(info.data() + f.TableOffset, table, to + 40);
        }
        std::fill(to + (compact ? 40 + table : used), to + InfoRoom, uint8_t(0));
        pic::Put32(into.Data(), pic::PictureWidth, f.Width);
        pic::Put32(into.Data(), pic::PictureHeight, f.TopDown ? -f.Height : f.Height);
        into.BitsLength = stored;
        if (rle) {
            pic::Put32(to, 16, 0); // ulCompression: none; RLE needs a header that has it
            if (f.HeaderBytes >= 24)
                pic::Put32(to, 20, int32_t(stored)); // cbImage; fits: needed did
        }

        if (!rle && copied < stored) return LoadResult::Partial("file ends before the last row");
        if (end != pm::RleEnd::EndOfBitmap) {
            // Partial only when some of the picture came out of the codes.
            std::string why = end == pm::RleEnd::DataEnded
                                  ? "file ends before the end of the bitmap"
                                  : "damaged RLE data";
            return decoded ? LoadResult::Partial(std::move(why))
                           : LoadResult::Failed(std::move(why));
        }
        return LoadResult::Done();
    } catch (const PictureTooLarge& e) {
        return LoadResult::Failed(e.what());
    } catch (const std::bad_alloc&) {
        return LoadResult::Failed("too large");
    } catch (const os::IoError& e) {
        return LoadResult::Failed(e.what());
    }
}

} // namespace qel
