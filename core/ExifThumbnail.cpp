/*
 * Takes the small JPEG out of a photograph's EXIF block and turns JPEG bytes into upright
 * 0x00RRGGBB pixels, as two separate calls. ReadExifPreview loads the start of the file and walks
 * its marker segments; FindPreview follows the TIFF directories inside the EXIF segment and copies
 * the preview out, while the frame header met later in the same walk gives the photograph's size.
 * DecodeJpegBytes runs libjpeg over bytes in memory, with fatal errors returning by longjmp to the
 * setjmp near its top.
 */
#include "core/ExifThumbnail.h"

#include "core/Orientation.h"
#include "platform/os/File.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace qel {

namespace {

// The markers before the frame header hold the EXIF block (at most 64 KiB);
// a head longer than this is not walked.
constexpr size_t HeadBytes = 256 * 1024;

// C4, C8 and CC lie inside the frame header range but mark Huffman tables, a reserved code and
// arithmetic conditioning, so their bytes hold no picture size.
bool IsFrameHeader(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Offsets count from the TIFF header at P, in the byte order Big gives. The readers do not check
// bounds: callers must ask Has first.
struct Tiff {
    const uint8_t* P;
    size_t N;
    bool Big;
    // Subtracting only after at <= N keeps the sum from wrapping: with N = 100, at = 96 admits n =
    // 4 but not 5.
    bool Has(size_t at, size_t n) const { return at <= N && n <= N - at; }
    uint32_t U16(size_t at) const {
        return Big ? uint32_t(P[at]) << 8 | P[at + 1] : uint32_t(P[at + 1]) << 8 | P[at];
    }
    uint32_t U32(size_t at) const {
        return Big ? U16(at) << 16 | U16(at + 2) : U16(at + 2) << 16 | U16(at);
    }
    // The value of a SHORT or LONG entry.
    uint32_t Value(size_t entry) const {
        // A SHORT fills the first two bytes of the four-byte field. Big-endian 02 00 00 00 is 512
        // as a SHORT, but would be 33554432 read as a LONG.
        return U16(entry + 2) == 3 ? U16(entry + 8) : U32(entry + 8);
    }
};

// IFD1's JPEG: offset and length within the TIFF block.
bool FindPreview(const uint8_t* payload, size_t size, std::vector<uint8_t>& jpeg) {
    // Six identifier bytes and the eight-byte TIFF header, which also puts the read of IFD0's
    // offset in bounds.
    if (size < 6 + 8 || std::memcmp(payload, "Exif\0\0", 6) != 0) return false;
    Tiff t{payload + 6, size - 6, payload[6] == 'M'};
    if (!(std::memcmp(t.P, "II*\0", 4) == 0 || std::memcmp(t.P, "MM\0*", 4) == 0)) return false;
    const size_t ifd0 = t.U32(4);
    if (!t.Has(ifd0, 2)) return false;
    const size_t n0 = t.U16(ifd0);
    // The extra 4 bytes are the link to the next directory, after the 12-byte entries: IFD0 at 8
    // with 10 entries has it at 8 + 2 + 120 = 130.
    if (!t.Has(ifd0 + 2, n0 * 12 + 4)) return false;
    const size_t ifd1 = t.U32(ifd0 + 2 + n0 * 12);
    if (ifd1 == 0 || ifd1 == ifd0 || !t.Has(ifd1, 2)) return false;
    const size_t n1 = t.U16(ifd1);
    if (!t.Has(ifd1 + 2, n1 * 12)) return false;
    uint32_t offset = 0, length = 0;
    for (size_t i = 0; i < n1; ++i) {
        const size_t e = ifd1 + 2 + i * 12;
        if (t.U16(e) == 0x0201) offset = t.Value(e);
        if (t.U16(e) == 0x0202) length = t.Value(e);
    }
    // A missing length tag leaves 0 and is refused here; the minimum of 4 also covers the two
    // start bytes read next.
    if (length < 4 || !t.Has(offset, length) || t.P[offset] != 0xFF || t.P[offset + 1] != 0xD8)
        return false;
    jpeg.assign(t.P + offset, t.P + offset + length);
    return true;
}

// Manager must stay the first member, because Fail casts libjpeg's pointer to it back to the whole
// struct.
struct ErrorExit {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

// libjpeg requires that error_exit does not return, hence the jump.
void Fail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->Jump, 1);
}

void Quiet(j_common_ptr, int) {}

} // namespace

bool ReadExifPreview(const std::string& fileName, ExifPreview& out) {
    out = {};
    std::vector<uint8_t> head(HeadBytes);
    size_t got = 0;
    try {
        os::BinaryFile file(fileName);
        size_t n;
        while (got < head.size() && (n = file.ReadSome(head.data() + got, head.size() - got)) > 0)
            got += n;
    } catch (const std::exception&) {
        return false;
    }
    if (got < 4 || head[0] != 0xFF || head[1] != 0xD8) return false;
    bool exif = false;
    size_t at = 2;
    while (at + 4 <= got) {
        if (head[at] != 0xFF) return false;
        const uint8_t m = head[at + 1];
        // Fill bytes may precede a marker, so step one byte only: the second FF may be the one
        // that starts it.
        if (m == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone, with no length field to skip by.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            at += 2;
            continue;
        }
        if (m == 0xDA || m == 0xD9) break;
        const size_t length = size_t(head[at + 2]) << 8 | head[at + 3];
        // The length counts its own two bytes: 16 means 14 bytes of body and the next marker 18
        // bytes on.
        if (length < 2 || at + 2 + length > got) break;
        const uint8_t* body = head.data() + at + 4;
        // An EXIF segment without a usable preview leaves exif false, so a later one is still
        // tried.
        if (m == 0xE1 && !exif && length - 2 >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0) {
            exif = FindPreview(body, length - 2, out.Jpeg);
            if (exif) out.Orientation = ExifOrientation(body, length - 2);
        } else if (IsFrameHeader(m) && length >= 7) {
            // body[0] is the sample precision; height comes before width, both big-endian. The
            // walk ends here, so EXIF data after the frame header is not looked for.
            out.Height = int32_t(body[1]) << 8 | body[2];
            out.Width = int32_t(body[3]) << 8 | body[4];
            break;
        }
        at += 2 + length;
    }
    return exif && out.Width > 0 && out.Height > 0;
}

std::string DecodeJpegBytes(const std::vector<uint8_t>& jpeg, int orientation, int64_t maxPixels,
                            pm::DeviceBitmap& out) {
    out = {};
    // Zeroed so that the error branch can destroy it even when creation itself fails: libjpeg
    // skips a null memory manager.
    jpeg_decompress_struct info{};
    ErrorExit error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = Fail;
    error.Manager.emit_message = Quiet;
    if (setjmp(error.Jump) != 0) {
        jpeg_destroy_decompress(&info);
        out = {};
        return "damaged preview";
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // libjpeg cannot convert these to RGB; without this test the start would fail and be reported
    // as damage.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return "CMYK preview";
    }
    info.out_color_space = JCS_RGB;
    const int64_t w = info.image_width, h = info.image_height;
    // Checked before the pixels are allocated. The fixed cap holds even under a larger maxPixels:
    // 5000 × 4000 is refused.
    if (w <= 0 || h <= 0 || w * h > maxPixels || w * h > 16'000'000) {
        jpeg_destroy_decompress(&info);
        return "preview too large";
    }
    jpeg_start_decompress(&info);
    const UprightRows upright(orientation, int32_t(w), int32_t(h), 4);
    out.Width = upright.UprightWidth();
    out.Height = upright.UprightHeight();
    out.Pixels.assign(size_t(w * h), 0);
    uint8_t* bits = reinterpret_cast<uint8_t*>(out.Pixels.data());
    const int64_t rowBytes = int64_t(out.Width) * 4;
    // From the library's pool, which a longjmp out of the decode frees too:
    // the decoded row, and the same as 0x00RRGGBB pixels where rows turn.
    const auto pool = [&](JDIMENSION bytes) {
        return (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, bytes,
                                         1);
    };
    JSAMPARRAY line = pool(JDIMENSION(w * 3));
    JSAMPARRAY turned = pool(JDIMENSION(w * 4));
    while (info.output_scanline < info.output_height) {
        const int32_t y = int32_t(info.output_scanline);
        jpeg_read_scanlines(&info, line, 1);
        // Unturned rows are written straight into the bitmap; turned ones are built in the pool
        // row, then spread by Place.
        uint8_t* to = upright.Turned() ? turned[0] : upright.Row(bits, rowBytes, y);
        for (int32_t x = 0; x < int32_t(w); ++x) {
            const uint8_t* p = line[0] + 3 * x;
            const uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            std::memcpy(to + 4 * x, &v, 4);
        }
        if (upright.Turned()) {
            const uint8_t* rows[1] = {to};
            upright.Place(bits, rowBytes, rows, y, 1);
        } else {
            upright.Finish(to);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return "";
}

} // namespace qel
