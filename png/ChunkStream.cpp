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
constexpr FileKinds SignatureKinds[3] = {FileKinds::Mng, FileKinds::Png, FileKinds::Jng};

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
    IccProfile.clear();
    IccProblem.clear();
    SrgbChunk = false;
    Faulted = false;
    FaultText.clear();
    Stop = DecodeStop::None;
    StopReason.clear();
    // Read-only: the viewer never opens a picture for writing.
    if (!name.empty()) {
        try {
            File.Open(name);
        } catch (const os::FileOpenError& e) {
            OpenError = e.what();
        }
    }
    if (!File.IsOpen()) {
        Status = StatusOpenFailed;
        FileKind = FileKinds::Closed;
        if (OpenError.empty()) OpenError = os::FileOpenError(name).what();
        Halt(DecodeStop::OpenFailed, OpenError);
        return;
    }
    uint8_t signature[8];
    FileKind = FileKinds::Unknown;
    if (!ReadAt(0, signature, 8)) return;
    for (int k = 0; k < 3; ++k)
        if (std::memcmp(signature, Signatures[k], 8) == 0) {
            FileKind = SignatureKinds[k];
            break;
        }
}

void tMiNGObject::CloseFile() {
    File.Close();
    FileKind = FileKinds::Closed;
}

// The one place where the file's own errors arrive: every read of the decoder
// goes through here and ends as true or false.
bool tMiNGObject::ReadAt(int64_t pos, void* to, size_t n, bool record) {
    std::string error;
    try {
        File.Seek(pos);
        size_t got = 0;
        while (got < n) {
            const size_t more = File.ReadSome(static_cast<uint8_t*>(to) + got, n - got);
            if (more == 0) break;
            got += more;
        }
        if (got == n) return true;
    } catch (const os::IoError& e) {
        error = e.what();
    }
    if (record && !Faulted) {
        Faulted = true;
        FaultText = std::move(error);
    }
    return false;
}

int64_t tMiNGObject::FileSizeNow() {
    try {
        return File.Size();
    } catch (const os::IoError&) {
        return -1;
    }
}

bool tMiNGObject::ReadHeaderAt(ChunkHeader& header, int64_t pos, bool record) {
    header = ChunkHeader{};
    header.FilePos = pos;
    uint8_t raw[8];
    if (!ReadAt(pos, raw, 8, record)) return false;
    int32_t length;
    std::memcpy(&length, raw, 4);
    length = SwapSigned(length);
    // A length of 2^31 or more would step backwards and could walk in circles:
    // the chain leaves the file there.
    if (length < 0) {
        if (record && !Faulted) Faulted = true;
        return false;
    }
    header.Length = length;
    std::memcpy(header.ChunkType, raw + 4, 4);
    return true;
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
    uint32_t crc = 0;
    ReadAt(header.FilePos + int64_t(header.Length) + 8, &crc, 4);
    header.Crc = SwapLong(crc);
}

uint32_t tMiNGObject::ReadChunk(ChunkRecord& record, const ChunkHeader& header) {
    record.Length = header.Length;
    std::memcpy(record.ChunkType, header.ChunkType, 4);
    record.FilePos = header.FilePos;
    const int64_t data = header.FilePos + 8;
    uLong crc = crc32(0L, header.ChunkType, 4);
    if (header.Is("IHDR")) {
        ReadAt(data, record.Data, 13);
        crc = crc32(crc, record.Data, 13);
        record.Ihdr.Width = SwapSigned(record.Ihdr.Width);
        record.Ihdr.Height = SwapSigned(record.Ihdr.Height);
    } else if (header.Is("PLTE")) {
        uint8_t entries[768] = {};
        const auto n = uInt(std::min(header.Length, 768));
        ReadAt(data, entries, n);
        crc = crc32(crc, entries, n);
        for (int i = 0; i < 256; ++i)
            record.Palette[i] = {entries[3 * i], entries[3 * i + 1], entries[3 * i + 2], 0};
    } else if (header.Is("gAMA")) {
        ReadAt(data, &record.ImageGamma, 4);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(&record.ImageGamma), 4);
        record.ImageGamma = SwapSigned(record.ImageGamma);
    }
    ReadChunkCrc(record);
    return uint32_t(crc);
}

void tMiNGObject::FindImageHeader() {
    if (Stop != DecodeStop::None) return;
    ScanHeader = FirstChunkHeader();
    while (!Faulted && !ScanHeader.Is("IHDR")) {
        ReadChunkCrc(ScanHeader);
        ScanHeader = NextChunkHeader(ScanHeader);
    }
    if (!Faulted) ReadChunk(HeaderChunk, ScanHeader);
    // A chain that leaves the file before the IHDR (no IHDR, a JNG, a wrong
    // length) has no image; a read error keeps the system's text.
    if (Faulted)
        Halt(DecodeStop::NoImageHeader, FaultText.empty() ? "no PNG image header" : FaultText);
}

void tMiNGObject::NextDataChunk() {
    if (CurrentChunk.Is("IEND")) return;
    for (;;) {
        CurrentChunk = NextChunkHeader(CurrentChunk);
        if (Faulted) return; // the data ends here; RefillInput sees it
        if (CurrentChunk.Is("IDAT")) {
            IdatRemaining = CurrentChunk.Length;
            IdatPos = CurrentChunk.FilePos + 8;
            return;
        }
        if (CurrentChunk.Is("IEND")) {
            IdatRemaining = 0;
            IdatPos = CurrentChunk.FilePos + 8;
            return;
        }
        if (CurrentChunk.Is("PLTE")) {
            ReadChunk(Scratch, CurrentChunk);
            if (Faulted) return;
            PaletteChunk = Scratch;
            for (PixelValue& p : PaletteChunk.Palette) {
                p.Red = GammaMap(p.Red, FileGamma, 100000);
                p.Green = GammaMap(p.Green, FileGamma, 100000);
                p.Blue = GammaMap(p.Blue, FileGamma, 100000);
            }
            TablesChanged = true;
        } else if (CurrentChunk.Is("gAMA")) {
            ReadChunk(Scratch, CurrentChunk);
            if (Faulted) return;
            for (int i = 0; i < 256; ++i)
                SampleMap[i] = GammaMap(i, Scratch.ImageGamma, 100000);
            FileGamma = Scratch.ImageGamma;
            TablesChanged = true;
        } else if (CurrentChunk.Is("iCCP")) {
            if (IccProfile.empty() && IccProblem.empty()) ReadIccChunk(CurrentChunk);
        } else if (CurrentChunk.Is("sRGB")) {
            SrgbChunk = true;
        }
    }
}

// A profile name (1 to 79 bytes and a 0), method 0, then the zlib stream,
// inflated piece by piece so that a small chunk cannot claim much memory.
void tMiNGObject::ReadIccChunk(const ChunkHeader& header) {
    const auto refuse = [this](const char* why) {
        IccProfile.clear();
        IccProblem = why;
    };
    if (size_t(header.Length) > MostIccBytes) return refuse("colour profile is too large");
    std::vector<uint8_t> data(size_t(header.Length));
    if (!ReadAt(header.FilePos + 8, data.data(), data.size(), false))
        return refuse("colour profile is cut short");
    const auto nul = std::find(data.begin(), data.begin() + std::min<size_t>(data.size(), 80), 0);
    if (nul == data.begin() || nul == data.end() || size_t(nul - data.begin()) >= 80 ||
        size_t(nul - data.begin()) + 2 > data.size() || nul[1] != 0)
        return refuse("colour profile chunk is malformed");
    const size_t start = size_t(nul - data.begin()) + 2;
    std::unique_ptr<Inflater> stream = Inflater::Start(InflaterKind::Zlib);
    if (!stream) return refuse("no memory for the colour profile");
    stream->Feed(data.data() + start, data.size() - start);
    uint8_t piece[16384];
    while (stream->Result() == Inflater::Outcome::More) {
        const size_t n = stream->Inflate(piece, sizeof piece);
        if (IccProfile.size() + n > MostIccBytes) return refuse("colour profile is too large");
        IccProfile.insert(IccProfile.end(), piece, piece + n);
        if (n == 0 && stream->InputLeft() == 0 && stream->Result() == Inflater::Outcome::More)
            return refuse("colour profile is cut short");
    }
    // The inflater ends a cut stream as a whole one: the size the profile's
    // header gives tells them apart.
    const size_t declared = IccProfile.size() < 4
                                ? 0
                                : size_t(IccProfile[0]) << 24 | IccProfile[1] << 16 |
                                      IccProfile[2] << 8 | IccProfile[3];
    if (stream->Result() == Inflater::Outcome::Corrupt || declared != IccProfile.size())
        return refuse("colour profile is damaged");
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
