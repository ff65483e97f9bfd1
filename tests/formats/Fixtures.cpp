/*
 * Makes picture files for the format tests and gives them reference pixels to compare with. Rgba
 * is the common form, four 16-bit samples per pixel: Png writes one out, while the library
 * decoders produce one with 8-bit values, which LargestDifference can hold against a loaded
 * PictureBuffer. HEIF files are assembled by hand: HeifTileOf lifts the coded picture and its
 * decoder configuration out of an existing file, and HeifGrid packs one or more such tiles into a
 * new one. Most failures are thrown as std::runtime_error, so a broken fixture is not mistaken for
 * a wrong picture.
 */
#include "tests/formats/Fixtures.h"

#include "tests/support/UprightPixels.h"

#include <avif/avif.h>
#include <jxl/decode.h>
#include <libheif/heif.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qel::test {

// Calls fill once per pixel, row by row, with a pointer to that pixel's four samples, which start
// at zero. Every call happens before the return, so a fill may read a buffer that its caller frees
// straight afterwards.
Rgba MakeRgba(int width, int height, int bits,
              const std::function<void(int, int, uint16_t*)>& fill) {
    Rgba p;
    p.Width = width;
    p.Height = height;
    p.Bits = bits;
    p.Samples.assign(size_t(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            fill(x, y, p.At(x, y));
    return p;
}

namespace {

// The braces select the character-list constructor, so zero bytes count as data: Be16(0) is two
// bytes long, not empty.
std::string Be16(unsigned v) {
    return {char(v >> 8), char(v)};
}
std::string Be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The checksum covers the type and the data but not the length in front, and the length counts the
// data alone. An empty chunk such as IEND therefore has length 0 but still a checksum.
std::string PngChunk(const char* type, const std::string& data) {
    const std::string body = std::string(type, 4) + data;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return Be32(uint32_t(data.size())) + body + Be32(uint32_t(crc));
}

} // namespace

// Bits must be 8 or 16, since it goes into the header as it is and also sets the bytes per sample.
// An exifOrientation of 0 leaves the eXIf chunk out.
std::string Png(const Rgba& p, bool alpha, int exifOrientation) {
    const int channels = alpha ? 4 : 3, bytes = p.Bits / 8;
    std::string raw;
    for (int y = 0; y < p.Height; ++y) {
        // Each row starts with its filter type; 0 means the samples are stored unfiltered.
        raw += '\0';
        for (int x = 0; x < p.Width; ++x)
            for (int c = 0; c < channels; ++c) {
                const uint16_t v = p.At(x, y)[c];
                // PNG samples are big-endian, so the high byte goes first; 8-bit samples write
                // only the low byte.
                if (bytes == 2) raw += char(v >> 8);
                raw += char(v);
            }
    }
    // The worst-case size goes in, compress2 replaces it with the real one, and the resize below
    // cuts off the unused tail.
    uLongf size = compressBound(uLong(raw.size()));
    std::string z(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 6) != Z_OK)
        throw std::runtime_error("compress2");
    z.resize(size);
    std::string ihdr = Be32(uint32_t(p.Width)) + Be32(uint32_t(p.Height));
    ihdr += char(p.Bits);
    // Colour type 6 is RGB with alpha and 2 is plain RGB, matching the 4 or 3 channels written
    // above. The three zero bytes that follow are compression, filter method and no interlacing.
    ihdr += char(alpha ? 6 : 2);
    ihdr += std::string(3, '\0');
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr);
    if (exifOrientation) {
        // A big-endian TIFF block with one IFD entry: Orientation, SHORT, 1.
        std::string tiff = "MM" + Be16(42) + Be32(8) + Be16(1);
        // A SHORT sits at the front of the four-byte value field, so two zero bytes follow it.
        // Orientation 6 ends the entry with 00 06 00 00.
        tiff += Be16(0x0112) + Be16(3) + Be32(1) + Be16(unsigned(exifOrientation)) + Be16(0);
        // A zero offset says that no further IFD follows.
        tiff += Be32(0);
        png += PngChunk("eXIf", tiff);
    }
    return png + PngChunk("IDAT", z) + PngChunk("IEND", "");
}

// Orientations 5 to 8 exchange the sides: a 40x30 picture with orientation 6 becomes 30x40. The
// loop walks the stored pixels and asks UprightPlace where each one goes, copying all four samples
// together.
Rgba Oriented(const Rgba& p, int orientation) {
    const bool turned = orientation >= 5;
    Rgba out;
    out.Width = turned ? p.Height : p.Width;
    out.Height = turned ? p.Width : p.Height;
    out.Bits = p.Bits;
    out.Samples.resize(p.Samples.size());
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const Place u = UprightPlace(orientation, x, y, p.Width, p.Height);
            std::memcpy(out.At(u.X, u.Y), p.At(x, y), 4 * sizeof(uint16_t));
        }
    return out;
}

// The first argument is a bare program name, so the list must not be empty. It is taken by value,
// so the added directory does not reach the caller's copy.
void Tool(const TempTree& t, std::vector<std::string> args) {
    args[0] = "/usr/bin/" + args[0];
    const Outcome r = RunProgram(args, t.Path("tool.out"), t.Path("tool.err"));
    if (r.code != 0)
        throw std::runtime_error(args[0] + " failed (" + std::to_string(r.code) + "): " + r.err +
                                 r.out);
}

// The pixels come back as stored, because libavif leaves rotation and mirroring to its caller.
// These are reported through angle and mirror, either of which may be null.
Rgba LibAvif(const std::string& path, int* angle, int* mirror) {
    std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)> d(avifDecoderCreate(),
                                                                  avifDecoderDestroy);
    if (avifDecoderSetIOFile(d.get(), path.c_str()) != AVIF_RESULT_OK ||
        avifDecoderParse(d.get()) != AVIF_RESULT_OK ||
        avifDecoderNextImage(d.get()) != AVIF_RESULT_OK)
        throw std::runtime_error("libavif cannot decode " + path);
    const avifImage* image = d->image;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.depth = 8;
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.avoidLibYUV = image->depth > 8; // its own conversion rounds deep samples exactly
    avifRGBImageAllocatePixels(&rgb);
    const avifResult converted = avifImageYUVToRGB(image, &rgb);
    Rgba out = MakeRgba(int(rgb.width), int(rgb.height), 8, [&](int x, int y, uint16_t* s) {
        const uint8_t* from = rgb.pixels + size_t(y) * rgb.rowBytes + size_t(x) * 4;
        for (int c = 0; c < 4; ++c)
            s[c] = from[c];
    });
    avifRGBImageFreePixels(&rgb);
    // The check waits until the pixels are freed, so that throwing does not leak them.
    if (converted != AVIF_RESULT_OK) throw std::runtime_error("libavif cannot convert " + path);
    // 0 is a valid angle and a valid mirror mode, so -1 marks a missing property. HeifGrid takes
    // the same convention.
    if (angle) *angle = image->transformFlags & AVIF_TRANSFORM_IROT ? image->irot.angle : -1;
    if (mirror) *mirror = image->transformFlags & AVIF_TRANSFORM_IMIR ? image->imir.mode : -1;
    return out;
}

// With no decoding options given, libheif applies the file's rotation and mirroring itself. The
// result is upright, unlike LibAvif's, and its size is read from the decoded image.
Rgba LibHeif(const std::string& path) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(),
                                                                    heif_context_free);
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_file(ctx.get(), path.c_str(), nullptr).code != heif_error_Ok ||
        heif_context_get_primary_image_handle(ctx.get(), &handle).code != heif_error_Ok)
        throw std::runtime_error("libheif cannot read " + path);
    const heif_error e = heif_decode_image(handle, &image, heif_colorspace_RGB,
                                           heif_chroma_interleaved_RGBA, nullptr);
    // The handle is released before the result is checked, so the throw does not leak it.
    heif_image_handle_release(handle);
    if (e.code != heif_error_Ok) throw std::runtime_error("libheif cannot decode " + path);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    Rgba out = MakeRgba(heif_image_get_width(image, heif_channel_interleaved),
                        heif_image_get_height(image, heif_channel_interleaved), 8,
                        [&](int x, int y, uint16_t* s) {
                            // Rows may be padded, so they are stepped by the stride and not by
                            // width times 4.
                            const uint8_t* from = plane + size_t(y) * stride + size_t(x) * 4;
                            for (int c = 0; c < 4; ++c)
                                s[c] = from[c];
                        });
    heif_image_release(image);
    return out;
}

Rgba LibJxl(const std::string& path) {
    const std::string file = Slurp(path);
    std::unique_ptr<JxlDecoder, decltype(&JxlDecoderDestroy)> d(JxlDecoderCreate(nullptr),
                                                                JxlDecoderDestroy);
    JxlDecoderSubscribeEvents(d.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE);
    // The decoder reads from this memory without copying it, so file has to live until the loop
    // ends.
    JxlDecoderSetInput(d.get(), reinterpret_cast<const uint8_t*>(file.data()), file.size());
    JxlDecoderCloseInput(d.get());
    // The final 0 asks for no row alignment, which is why the copy below can index rows of exactly
    // w pixels.
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info{};
    std::vector<uint8_t> pixels;
    // The decoder stops at each subscribed event or need: first the basic info, then the request
    // for an output buffer, then the finished image. Any other status, such as an error or a need
    // for more input, throws. The loop ends at the first full image, so later animation frames are
    // not read.
    for (;;) {
        const JxlDecoderStatus s = JxlDecoderProcessInput(d.get());
        if (s == JXL_DEC_BASIC_INFO) {
            JxlDecoderGetBasicInfo(d.get(), &info);
        } else if (s == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            size_t size = 0;
            JxlDecoderImageOutBufferSize(d.get(), &format, &size);
            pixels.resize(size);
            JxlDecoderSetImageOutBuffer(d.get(), &format, pixels.data(), size);
        } else if (s == JXL_DEC_FULL_IMAGE) {
            break;
        } else {
            throw std::runtime_error("libjxl cannot decode " + path);
        }
    }
    const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
    const int w = int(turned ? info.ysize : info.xsize), h = int(turned ? info.xsize : info.ysize);
    return MakeRgba(w, h, 8, [&](int x, int y, uint16_t* s) {
        for (int c = 0; c < 4; ++c)
            s[c] = pixels[(size_t(y) * w + x) * 4 + c];
    });
}

// Expects 8-bit samples, colour not premultiplied, and a background of the form 0xRRGGBB. The 127
// rounds to the nearest value: 200 at alpha 128 over 255 gives (25600 + 32385 + 127) / 255 = 227.
// Opaque pixels come out unchanged.
Rgba OnBackground(const Rgba& p, uint32_t background) {
    const unsigned bg[3] = {background >> 16 & 255, background >> 8 & 255, background & 255};
    Rgba out = p;
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            uint16_t* s = out.At(x, y);
            const unsigned a = s[3];
            for (int c = 0; c < 3; ++c)
                s[c] = uint16_t((s[c] * a + bg[c] * (255 - a) + 127) / 255);
            s[3] = 255;
        }
    return out;
}

// Two 8-bit samples differ by 255 at most, so 256 marks a size mismatch that no tolerance can
// accept. The stored height may be negative, so its sign is dropped for the comparison. Alpha is
// not compared, and p must hold 8-bit samples.
int LargestDifference(const PictureBuffer& buffer, const Rgba& p) {
    const int32_t height = pic::Get32(buffer.Data() + pic::Info, 8);
    if (buffer.PictureWidth() != p.Width || (height < 0 ? -height : height) != p.Height) return 256;
    int most = 0;
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const uint32_t shown = UprightPixel(buffer, x, y);
            for (int c = 0; c < 3; ++c)
                most =
                    std::max(most, std::abs(int(shown >> (16 - 8 * c) & 255) - int(p.At(x, y)[c])));
        }
    return most;
}

// Every table maps a value to itself, in all four bytes of a palette entry too, so gamma
// correction leaves the samples as decoded.
LoadRequest PlainRequest(const std::string& file, uint32_t background) {
    LoadRequest r;
    r.FileName = file;
    for (int i = 0; i < 256; ++i) {
        r.GammaTable[i] = uint8_t(i);
        r.DisplayGamma[i] = uint8_t(i);
        for (int k = 0; k < 4; ++k)
            r.GammaPalette[i][k] = uint8_t(i);
    }
    r.Background = background;
    return r;
}

namespace {

uint32_t Get32(const std::string& s, size_t at) {
    if (at + 4 > s.size()) throw std::runtime_error("box beyond the file");
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
}
// Zero bytes give 0, which HeifTileOf relies on for fields that iloc declares absent. The bytes 01
// 2C give 300. Reading past the end throws std::out_of_range from at().
uint64_t GetN(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | uint8_t(s.at(at + size_t(i)));
    return v;
}

// The positions are offsets into the whole file, so nested boxes can be read from the same string.
// Start includes the header, which lets a box be copied whole.
struct Box {
    std::string Type;
    size_t Start = 0, Body = 0, End = 0; // Body: after the size and type
};

// The boxes in [from, to) of s.
std::vector<Box> Boxes(const std::string& s, size_t from, size_t to) {
    std::vector<Box> out;
    while (from + 8 <= to) {
        const uint32_t size = Get32(s, from);
        // Sizes 0 and 1, which mean "to the end" and "64-bit size follows", are rejected with the
        // other values below 8. This also ensures that the loop moves forward.
        if (size < 8 || from + size > to) throw std::runtime_error("bad box size");
        out.push_back({s.substr(from + 4, 4), from, from + 8, from + size});
        from += size;
    }
    return out;
}

// The first match wins and later duplicates are ignored. It returns a copy, so passing a temporary
// list is fine.
Box Find(const std::vector<Box>& boxes, const char* type) {
    for (const Box& b : boxes)
        if (b.Type == type) return b;
    throw std::runtime_error(std::string("no box ") + type);
}

std::string MakeBox(const char* type, const std::string& body) {
    // The size counts its own four bytes and the type's four, so an empty body gives 8.
    return Be32(uint32_t(body.size() + 8)) + type + body;
}
std::string FullBox(const char* type, int version, uint32_t flags, const std::string& body) {
    // The flags have 24 bits, so the top byte of the 32-bit form is cut off and the version takes
    // its place.
    return MakeBox(type, std::string(1, char(version)) + Be32(flags).substr(1) + body);
}

} // namespace

// Takes the first hvcC and ispe in the file without consulting the item associations, so the
// source file should hold a single coded picture.
HeifTile HeifTileOf(const std::string& f) {
    const std::vector<Box> top = Boxes(f, 0, f.size());
    const Box meta = Find(top, "meta");
    // Meta is a full box: its children start after 4 bytes of version and flags. The same 4 bytes
    // are skipped in pitm, ispe and iloc.
    const std::vector<Box> in = Boxes(f, meta.Body + 4, meta.End);
    const Box pitm = Find(in, "pitm");
    const unsigned primary = unsigned(GetN(f, pitm.Body + 4, 2));
    const Box iprp = Find(in, "iprp");
    const Box ipco = Find(Boxes(f, iprp.Body, iprp.End), "ipco");
    const std::vector<Box> props = Boxes(f, ipco.Body, ipco.End);
    HeifTile tile;
    const Box hvcc = Find(props, "hvcC");
    // The header is kept, so HeifGrid can add the box to its own properties unchanged.
    tile.Config = f.substr(hvcc.Start, hvcc.End - hvcc.Start);
    const Box ispe = Find(props, "ispe");
    tile.Width = int(Get32(f, ispe.Body + 4));
    tile.Height = int(Get32(f, ispe.Body + 8));
    // iloc: the primary item's extents.
    const Box iloc = Find(in, "iloc");
    size_t at = iloc.Body;
    const int version = uint8_t(f[at]);
    at += 4;
    // The field widths are packed two to a byte: 0x44 means 4-byte offsets and 4-byte lengths. The
    // index width exists only from version 1 on.
    const int offsetSize = uint8_t(f[at]) >> 4, lengthSize = uint8_t(f[at]) & 15,
              baseSize = uint8_t(f[at + 1]) >> 4,
              indexSize = version >= 1 ? uint8_t(f[at + 1]) & 15 : 0;
    at += 2;
    // Version 2 widens both the item ids and the item count from 2 to 4 bytes.
    const int idBytes = version == 2 ? 4 : 2;
    const uint64_t items = GetN(f, at, version == 2 ? 4 : 2);
    at += version == 2 ? 4 : 2;
    // Entries vary in length with their extent count, so other items have to be walked through
    // too, or the position would be lost.
    for (uint64_t i = 0; i < items; ++i) {
        const uint64_t id = GetN(f, at, idBytes);
        at += size_t(idBytes);
        if (version >= 1) at += 2; // construction method: the file
        at += 2;                   // data reference
        const uint64_t base = GetN(f, at, baseSize);
        at += size_t(baseSize);
        const uint64_t extents = GetN(f, at, 2);
        at += 2;
        for (uint64_t e = 0; e < extents; ++e) {
            at += size_t(indexSize);
            const uint64_t offset = GetN(f, at, offsetSize);
            at += size_t(offsetSize);
            const uint64_t length = GetN(f, at, lengthSize);
            at += size_t(lengthSize);
            // An item may be split into several extents; joined in the listed order they make up
            // the coded data.
            if (id == primary) tile.Data += f.substr(size_t(base + offset), size_t(length));
        }
    }
    if (tile.Data.empty()) throw std::runtime_error("no coded picture");
    return tile;
}

// Tiles are given row by row, and there must be exactly columns times rows of them. A negative
// angle or mirror leaves that property out.
std::string HeifGrid(const std::vector<HeifTile>& tiles, int columns, int rows, int width,
                     int height, int angle, int mirror) {
    const bool grid = columns * rows > 1;
    if (size_t(columns * rows) != tiles.size()) throw std::runtime_error("tile count");
    const std::string ftyp = MakeBox("ftyp", std::string("heic") + Be32(0) + "mif1heic");
    // Items: 1 the grid (when there is one), then the tiles.
    const unsigned first = grid ? 2 : 1, primary = 1;
    auto ispe = [](int w, int h) {
        return FullBox("ispe", 0, 0, Be32(uint32_t(w)) + Be32(uint32_t(h)));
    };
    std::string ipco;
    int index = 0;
    // Entry n belongs to item n + 1.
    std::vector<std::string> assoc(tiles.size() + (grid ? 1 : 0));
    // Properties are numbered from 1, hence the increment before use. The index shares a byte with
    // the essential flag, so the third property, if essential, is 0x83. Indexes must stay below
    // 128: with two properties per tile and up to three more, that allows 62 tiles.
    auto add = [&](size_t item, const std::string& box, bool essential) {
        ipco += box;
        ++index;
        assoc[item] += char((essential ? 0x80 : 0) | index);
    };
    for (size_t i = 0; i < tiles.size(); ++i) {
        const size_t item = first - 1 + i;
        add(item, tiles[i].Config, true);
        add(item, ispe(tiles[i].Width, tiles[i].Height), false);
    }
    if (grid) add(0, ispe(width, height), false);
    // Transforms go on the primary item, so they turn the assembled grid and not its tiles. They
    // apply in the order listed: rotation first, then mirroring.
    if (angle >= 0) add(0, MakeBox("irot", std::string(1, char(angle))), true);
    if (mirror >= 0) add(0, MakeBox("imir", std::string(1, char(mirror))), true);
    std::string ipma = Be32(uint32_t(assoc.size()));
    for (size_t i = 0; i < assoc.size(); ++i)
        ipma += Be16(unsigned(i + 1)) + char(assoc[i].size()) + assoc[i];
    const std::string iprp = MakeBox("iprp", MakeBox("ipco", ipco) + FullBox("ipma", 0, 0, ipma));

    std::string infe;
    unsigned count = 0;
    auto entry = [&](unsigned id, const char* type) {
        infe += FullBox("infe", 2, 0, Be16(id) + Be16(0) + type + std::string(1, '\0'));
        ++count;
    };
    if (grid) entry(1, "grid");
    for (size_t i = 0; i < tiles.size(); ++i)
        entry(first + unsigned(i), "hvc1");
    const std::string iinf = FullBox("iinf", 0, 0, Be16(count) + infe);
    std::string iref;
    if (grid) {
        // The order of the ids gives each tile its place in the grid.
        std::string dimg = Be16(1) + Be16(unsigned(tiles.size()));
        for (size_t i = 0; i < tiles.size(); ++i)
            dimg += Be16(first + unsigned(i));
        iref = FullBox("iref", 0, 0, MakeBox("dimg", dimg));
    }
    // The grid's description: 16-bit output sizes.
    const std::string gridData = std::string(1, '\0') + std::string(1, '\0') + char(rows - 1) +
                                 char(columns - 1) + Be16(unsigned(width)) + Be16(unsigned(height));
    const std::string idat = grid ? MakeBox("idat", gridData) : "";
    const std::string hdlr =
        FullBox("hdlr", 0, 0, Be32(0) + "pict" + std::string(12, '\0') + std::string(1, '\0'));
    const std::string pitm = FullBox("pitm", 0, 0, Be16(primary));

    std::string mdatBody;
    for (const HeifTile& t : tiles)
        mdatBody += t.Data;
    auto iloc = [&](uint32_t mdatData) {
        std::string b;
        b += char(0x44); // offset and length: 4 bytes
        b += char(0x00); // no base offset, no index
        b += Be16(unsigned(tiles.size() + (grid ? 1 : 0)));
        // The grid's 8 bytes lie in idat, not in mdat: construction method 1 makes the offset of 0
        // count from the start of idat's data.
        if (grid)
            b += Be16(1) + Be16(1) + Be16(0) + Be16(1) + Be32(0) + Be32(uint32_t(gridData.size()));
        // Tile offsets count from the start of the file and add up in the same order in which
        // mdatBody was joined.
        uint32_t at = mdatData;
        for (size_t i = 0; i < tiles.size(); ++i) {
            b += Be16(first + unsigned(i)) + Be16(0) + Be16(0) + Be16(1) + Be32(at) +
                 Be32(uint32_t(tiles[i].Data.size()));
            at += uint32_t(tiles[i].Data.size());
        }
        return FullBox("iloc", 1, 0, b);
    };
    auto meta = [&](uint32_t mdatData) {
        return FullBox("meta", 0, 0, hdlr + pitm + iloc(mdatData) + iinf + iref + iprp + idat);
    };
    // The tile offsets depend on the size of meta, which itself contains them. They are always 4
    // bytes wide, so a trial run with 0 has the final size. With the 24-byte ftyp and a meta of
    // 400 bytes, the data starts at 24 + 400 + 8 = 432, the 8 being the mdat header.
    const uint32_t mdatData = uint32_t(ftyp.size() + meta(0).size() + 8);
    return ftyp + meta(mdatData) + MakeBox("mdat", mdatBody);
}

} // namespace qel::test
