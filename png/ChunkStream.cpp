// The chunk stream: signature, chunk headers and records, the walk over the
// image data chunks with PLTE and gAMA applied on the way, file gamma.
#include "png/MiNG.h"

#include <algorithm>
#include <cmath>

namespace qel {

namespace {

uint32_t SwapLong(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
int32_t SwapSigned(int32_t v) {
    return int32_t(SwapLong(uint32_t(v)));
}

constexpr uint8_t Signatures[3][8] = {
    {0x8A, 0x4D, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, // MNG
    {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, // PNG
    {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, // JNG
};
constexpr int32_t SignatureKinds[3] = {KindMng, KindPng, KindJng};

} // namespace

tMiNGObject::tMiNGObject() = default;

tMiNGObject::~tMiNGObject() {
    FinishImage();
}

void tMiNGObject::PutPixel(int32_t, int32_t, PixelValue) {}

void tMiNGObject::OpenFile(const std::string& name) {
    for (int i = 0; i < 256; ++i)
        SampleMap[i] = GammaMap(i, 100000, 100000);
    FileGamma = 100000;
    TablesChanged = true;
    OpenError.clear();
    // Read-only: the viewer never opens a picture for writing.
    try {
        if (name.empty()) throw os::FileOpenError(name);
        File.Open(name);
    } catch (const os::FileOpenError& e) {
        Status = 3;
        FileKind = KindClosed;
        OpenError = e.what();
        return;
    }
    uint8_t signature[8];
    File.Seek(0);
    File.ReadExact(signature, 8);
    FileKind = KindUnknown;
    for (int k = 0; k < 3; ++k)
        if (std::memcmp(signature, Signatures[k], 8) == 0) {
            FileKind = SignatureKinds[k];
            break;
        }
}

void tMiNGObject::CloseFile() {
    File.Close();
    FileKind = KindClosed;
}

void tMiNGObject::ReadHeaderAt(ChunkHeader& header, int64_t pos) {
    uint8_t raw[8];
    File.Seek(pos);
    File.ReadExact(raw, 8);
    int32_t length;
    std::memcpy(&length, raw, 4);
    length = SwapSigned(length);
    // A length of 2^31 or more would step backwards and could walk in circles.
    if (length < 0) throw os::IoError(100, "Chunk length out of range");
    header.Length = length;
    std::memcpy(header.ChunkType, raw + 4, 4);
    header.Crc = 0;
    header.FilePos = pos;
}

ChunkHeader tMiNGObject::FirstChunkHeader() {
    ChunkHeader header;
    ReadHeaderAt(header, 8);
    return header;
}

ChunkHeader tMiNGObject::NextChunkHeader(const ChunkHeader& previous) {
    if (previous.FilePos == 0) return FirstChunkHeader();
    ChunkHeader header;
    ReadHeaderAt(header, previous.FilePos + int64_t(previous.Length) + 12);
    return header;
}

void tMiNGObject::ReadChunkCrc(ChunkHeader& header) {
    uint32_t crc;
    File.Seek(header.FilePos + int64_t(header.Length) + 8);
    File.ReadExact(&crc, 4);
    header.Crc = SwapLong(crc);
}

uint32_t tMiNGObject::ReadChunk(ChunkRecord& record, const ChunkHeader& header) {
    record.Length = header.Length;
    std::memcpy(record.ChunkType, header.ChunkType, 4);
    record.FilePos = header.FilePos;
    File.Seek(header.FilePos + 8);
    uLong crc = crc32(0L, header.ChunkType, 4);
    if (header.Is("IHDR")) {
        File.ReadExact(record.Data, 13);
        crc = crc32(crc, record.Data, 13);
        record.Ihdr.Width = SwapSigned(record.Ihdr.Width);
        record.Ihdr.Height = SwapSigned(record.Ihdr.Height);
    } else if (header.Is("PLTE")) {
        uint8_t entries[768] = {};
        const auto n = uInt(std::min(header.Length, 768));
        File.ReadExact(entries, n);
        crc = crc32(crc, entries, n);
        for (int i = 0; i < 256; ++i)
            record.Palette[i] = {entries[3 * i], entries[3 * i + 1], entries[3 * i + 2], 0};
    } else if (header.Is("gAMA")) {
        File.ReadExact(&record.ImageGamma, 4);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(&record.ImageGamma), 4);
        record.ImageGamma = SwapSigned(record.ImageGamma);
    }
    ReadChunkCrc(record);
    return uint32_t(crc);
}

void tMiNGObject::NextDataChunk() {
    if (CurrentChunk.Is("IEND")) return;
    for (;;) {
        CurrentChunk = NextChunkHeader(CurrentChunk);
        if (CurrentChunk.Is("IDAT")) {
            File.Seek(CurrentChunk.FilePos + 8);
            IdatRemaining = CurrentChunk.Length;
            return;
        }
        if (CurrentChunk.Is("IEND")) {
            File.Seek(CurrentChunk.FilePos + 8);
            IdatRemaining = 0;
            return;
        }
        if (CurrentChunk.Is("PLTE")) {
            ReadChunk(Scratch, CurrentChunk);
            PaletteChunk = Scratch;
            for (PixelValue& p : PaletteChunk.Palette) {
                p.Red = GammaMap(p.Red, FileGamma, 100000);
                p.Green = GammaMap(p.Green, FileGamma, 100000);
                p.Blue = GammaMap(p.Blue, FileGamma, 100000);
            }
            TablesChanged = true;
        } else if (CurrentChunk.Is("gAMA")) {
            ReadChunk(Scratch, CurrentChunk);
            for (int i = 0; i < 256; ++i)
                SampleMap[i] = GammaMap(i, Scratch.ImageGamma, 100000);
            FileGamma = Scratch.ImageGamma;
            TablesChanged = true;
        }
    }
}

int32_t tMiNGObject::GammaMap(int32_t v, int32_t a, int32_t b) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    if (a == 0) return 255;
    // gAMA is an unsigned field: a value of 2^31 or more is taken as stored
    // (a tiny positive exponent) instead of turning the exponent negative.
    const double x = double(uint32_t(b)) / 100000.0;
    const double y = double(uint32_t(a)) / 100000.0;
    const double z = v / 255.0;
    const double r = std::exp((x / y) * std::log(z)) * 255.0;
    return std::clamp(int32_t(r + 0.5), 0, 255);
}

} // namespace qel
