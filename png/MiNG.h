#pragma once
// PNG/MNG decoder: the chunk stream, the image data (inflate, unfilter, Adam7)
// and the colour output into the viewer's 24-bit picture buffer.
#include "platform/os/File.h"
#include "png/Inflater.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace qel {

// One decoded pixel; colour components 0 … 255.
struct PixelValue {
    int32_t Red, Green, Blue, Alpha;
};

// A chunk's place in the file. FilePos is 64-bit so that the walk cannot wrap
// on files beyond 2 GB.
struct ChunkHeader {
    int32_t Length = 0;
    uint8_t ChunkType[4] = {};
    uint32_t Crc = 0;
    int64_t FilePos = 0;

    bool Is(const char (&type)[5]) const { return std::memcmp(ChunkType, type, 4) == 0; }
};

struct IhdrLayout {
    int32_t Width;
    int32_t Height;
    uint8_t BitDepth, ColourType, Compression, FilterMethod, Interlace;
};

// One chunk read into memory; each chunk type overlays the data area.
struct ChunkRecord : ChunkHeader {
    union {
        uint8_t Data[33028] = {};
        IhdrLayout Ihdr;
        PixelValue Palette[256];
        int32_t ImageGamma;
    };
};

// The class of a file's signature.
enum class FileKinds : int32_t { Unknown = 0, Mng = 1, Png = 2, Jng = 3, Closed = 255 };

// Status after a failure; never cleared.
enum DecoderStatus : int32_t {
    StatusNone = 0,
    StatusOpenFailed = 3,
    StatusUnsupported = 5, // colour type and bit depth, or interlace method
};

// The pixel formats the decoder switches on: 0xTD, T the colour type's row of
// the table below, D the depth within it.
enum PixelFormat : int32_t {
    FormatNone = 0,
    FormatRgb8 = 0x10,
    FormatRgb16 = 0x11,
    FormatRgba8 = 0x20,
    FormatRgba16 = 0x21,
    FormatGrey8 = 0x30,
    FormatGrey16 = 0x31,
    FormatGrey4 = 0x32,
    FormatGrey2 = 0x33,
    FormatGrey1 = 0x34,
    FormatGreyAlpha8 = 0x40,
    FormatGreyAlpha16 = 0x41,
    FormatPalette8 = 0x50,
    FormatPalette4 = 0x52,
    FormatPalette2 = 0x53,
    FormatPalette1 = 0x54,
};

struct PixelFormatEntry {
    PixelFormat Format;
    uint8_t ColourType, BitDepth, BitsPerPixel;
};
// Every supported colour type and bit depth, once.
extern const PixelFormatEntry PixelFormats[15];

// How a decode ended: None after the last row; every other way has its reason
// in StopReason. OpenFailed and NoImageHeader end it before the image header
// is used, Refused before any row.
enum class DecodeStop {
    None,
    OpenFailed,
    NoImageHeader,
    Refused,
    CorruptData,
    DataEnded,
    Cancelled
};

class tMiNGObject {
  public:
    tMiNGObject();
    virtual ~tMiNGObject();
    tMiNGObject(const tMiNGObject&) = delete;
    tMiNGObject& operator=(const tMiNGObject&) = delete;

    // The one per-pixel hook; x from the left, y from the top of the image.
    virtual void PutPixel(int32_t x, int32_t y, PixelValue colour);

    // Chunk stream.
    void OpenFile(const std::string& name);
    void CloseFile();
    ChunkHeader FirstChunkHeader();
    ChunkHeader NextChunkHeader(const ChunkHeader& previous);
    void ReadChunkCrc(ChunkHeader& header);
    uint32_t ReadChunk(ChunkRecord& record, const ChunkHeader& header);
    void NextDataChunk();
    // ScanHeader from the first chunk on to the first IHDR (everything before
    // it skipped: an MNG shows its first image), read into HeaderChunk; a chain
    // that leaves the file first halts the decode with NoImageHeader.
    void FindImageHeader();
    static int32_t GammaMap(int32_t v, int32_t a, int32_t b);

    // Image data.
    void StartImage(const ChunkRecord& header);
    bool ImageDone() const;
    void DecodeRow();
    void FinishImage();

    // The reason an image header is refused, or nullptr when it can be decoded.
    static const char* RefuseReason(const IhdrLayout& ihdr);
    // The memory a decode of an image RefuseReason accepts takes besides the
    // bitmap: the row buffers' block and the inflater's state.
    static int64_t WorkingBytes(const IhdrLayout& ihdr);
    static int32_t FormatOf(int colourType, int bitDepth);

    int32_t Status = StatusNone;
    os::BinaryFile File;
    std::string OpenError; // the open failure's text, when Status is StatusOpenFailed
    FileKinds FileKind = FileKinds::Closed;
    ChunkHeader ScanHeader;
    ChunkRecord HeaderChunk;
    ChunkRecord PaletteChunk;
    bool StreamOpen = false;
    ChunkRecord ImageHeader;
    ChunkHeader CurrentChunk;
    int32_t Row = 0;
    int32_t ImageWidth = 0;
    int32_t Format = 0;
    uint8_t* RowBufferA = nullptr;
    uint8_t* RowBufferB = nullptr;
    int32_t RowBytes = 0;
    int32_t PassRowBytes = 0;
    int32_t PassWidth = 0;
    uint8_t* CurrentRow = nullptr;
    uint8_t* PreviousRow = nullptr;
    uint8_t BufferToggle = 0;
    uint8_t InputBuffer[32768] = {};
    int32_t IdatRemaining = 0;
    std::unique_ptr<Inflater> Stream; // while StreamOpen
    int32_t Pass = 0;
    int32_t FilterBpp = 0;
    int32_t SampleMap[256] = {};
    int32_t FileGamma = 0;
    // The image's colours: an iCCP chunk's profile inflated (at most
    // MostIccBytes), or why it was dropped; whether an sRGB chunk came.
    static constexpr size_t MostIccBytes = 4u << 20;
    std::vector<uint8_t> IccProfile;
    std::string IccProblem;
    bool SrgbChunk = false;
    // Checked between rows, together with the thread's own flag.
    const std::atomic<bool>* CancelFlag = nullptr;

    // How the current image ends: rows completed, and why it stopped early.
    int32_t RowsDecoded = 0;
    DecodeStop Stop = DecodeStop::None;
    std::string StopReason;
    bool InflatedWhole = false; // the image data was inflated in one piece
    // What the load's memory budget leaves beside the picture buffer and
    // WorkingBytes: room for inflating a small picture in one piece.
    int64_t SpareBytes = 0;

  protected:
    // Turns CurrentRow into pixels; the base builds a PixelValue per pixel for
    // PutPixel, a subclass may store whole rows instead.
    virtual void EmitRow();
    // Set when SampleMap or the palette changed, so row stores can refresh
    // tables derived from them.
    bool TablesChanged = true;
    // Room for one row of 24-bit output pixels (and a little slack), part of
    // the row buffers' block.
    uint8_t* OutputRow = nullptr;

  public:
    static constexpr uInt StageSize = 65536;

  private:
    bool InflateRow();
    void ReadIccChunk(const ChunkHeader& header);
    void PlanImageData(); // which inflater, and whether in one piece
    bool OrdinaryChain(std::vector<ChunkHeader>& idats);
    bool RedoWithZlib(); // true when the decode starts again from the first row
    void FirstPass();    // Pass, its row length and width, for the image's first row
    void RefillInput();
    void FreeRowBuffers();
    void Halt(DecodeStop why, std::string reason);
    // n bytes at pos; false when the file ends first or the system reports an
    // error. With record, the first failure of the file becomes its fault.
    bool ReadAt(int64_t pos, void* to, size_t n, bool record = true);
    bool ReadHeaderAt(ChunkHeader& header, int64_t pos, bool record = true);
    int64_t FileSizeNow(); // -1 when the system cannot tell

    // The first read of this file that failed (the chunk chain leaves the file,
    // or a read error with the system's text in FaultText); reset by OpenFile.
    bool Faulted = false;
    std::string FaultText;
    int64_t IdatPos = 0; // file offset of the current IDAT's next unread byte

    ChunkRecord Scratch;
    uint8_t* RowBlock = nullptr; // both row buffers, Staged and OutputRow in one allocation
    uint8_t* Staged = nullptr;   // inflated bytes not yet taken by a row
    uInt StagePos = 0, StageEnd = 0;
    bool InputEnded = false; // the last refill hit the end of the image data
    // The piece in InputBuffer is inflated one row at a time, so that the walk
    // behind it runs at the row where the input runs out.
    bool RowAtATime = false;
    int64_t FileSize = -1; // read once per image, when first needed
    bool NextRefillMatters();
    std::unique_ptr<uint8_t[]> Whole; // every row's bytes, when inflated in one piece
    InflaterKind StreamKind = InflaterKind::Zlib;
    int32_t StartGamma = 0; // FileGamma before the walk from the IHDR
    std::string InputError; // a read failure other than the file's end
};

// Stores the decoded image into the viewer's picture buffer.
class tMingBMPObject : public tMiNGObject {
  public:
    explicit tMingBMPObject(uint8_t* target) : Target(target) {}

    void PutPixel(int32_t x, int32_t y, PixelValue colour) override;

    // After a decode: rows not decoded become zero bytes, and the columns right
    // of the image's own width repeat its rightmost column.
    void CompleteBitmap();

    int32_t PaddedWidth = 0;
    int32_t BitmapHeight = 0;
    uint8_t* Target = nullptr;
    int32_t BitsSize = 0;
    uint8_t DisplayGamma[256] = {};

  protected:
    void EmitRow() override;

  private:
    void RefreshTables();
    uint8_t SampleLut[256] = {};     // DisplayGamma[SampleMap[i]]
    bool SampleIdentity = false;     // SampleLut maps every value to itself
    uint8_t PaletteBgr[256][4] = {}; // DisplayGamma of each palette entry, blue first
};

// Pass table: pass 0 is a plain image, 1 … 7 the Adam7 passes.
struct PassGeometry {
    int32_t FirstColumn, FirstRow, ColumnStep, RowStep;
};
extern const PassGeometry PassTable[8];

// Row data bytes (filter byte excluded) for width pixels of the format, or -1
// when that does not fit signed 32 bits.
int64_t RowDataBytes(int32_t format, int64_t width);

// Undoes the row filter in place: row[0] is the filter type, row[1 … length-1]
// the data; previous is the unfiltered row above (zeros for the first).
void UnfilterRow(uint8_t* row, const uint8_t* previous, int32_t length, int32_t bpp);
// The portable form every vector path must agree with.
void UnfilterRowScalar(uint8_t* row, const uint8_t* previous, int32_t length, int32_t bpp);
uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c);

} // namespace qel
