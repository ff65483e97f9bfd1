// JPEG reader: decodes a file through libjpeg into a picture buffer.
//
// Rows go straight to their final, bottom-up place in Bits, produced by the
// library as blue-green-red; the gamma lookup runs only when the table is not
// the identity. Fatal library errors leave the library through longjmp (an
// exception must not cross its C frames), so the frame that calls setjmp holds
// nothing with a destructor and all per-decode state lives in JpegStateRecord.
#include "core/MkBMP.h"
#include "core/Orientation.h"
#include "platform/os/File.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace qel {

namespace {

// Bytes per read of the data source. The library's input buffer is a fresh
// block each decode: one read of a whole 4.4 MB file first faulted in its
// pages, about 2 ms of a 60 ms first look; 256 KiB stay in the cache.
constexpr size_t InputChunk = 262144;
constexpr int RowsPerRead = 16; // rows handed to one jpeg_read_scanlines
// Rows of a turned picture gathered before they are placed (the library hands
// over as few as one or two rows per call): 128, or fewer for rows so wide that
// the strip would pass 4 MiB, 16 at the least.
constexpr JDIMENSION MostStripRows = 128, LeastStripRows = 16;
constexpr int64_t StripBytes = 4 << 20;
// More scans than a progressive file needs (at most a few dozen in practice),
// and more work: each scan is a pass over the blocks of its components, and all
// scans together may cover the picture's blocks MaxScanPasses times. A scan
// covers at least 1/19 of them, so the work limit ends a file first.
// The corpus' progressive files and the library's own progressive output take 4.7 to 6 passes.
constexpr int MaxScans = 500;
constexpr int64_t MaxScanPasses = 24; // 4 times that, and a file of repeated scans ends soon

enum class OutputForm { Colour, Grey, Cmyk };

// Why the library was left through longjmp other than by its own error.
enum class Interrupt { None, Cancelled, TooManyScans };

// How one decode's rows are laid out, from the header on.
struct JpegOutput {
    OutputForm Form;
    unsigned BytesPerPixel;        // 1 for grey, 3 otherwise
    int Orientation;               // EXIF, 1 to 8
    int Reduction;                 // a first look's scale denominator; 1 for the full size
    bool FirstScans;               // a first look at the first scans only
    int32_t FullWidth, FullHeight; // the whole picture upright
    JSAMPARRAY SampleRow;          // CMYK only: one row of four-sample pixels before conversion
    JDIMENSION DataWidth;          // output_width × output_components
    JDIMENSION RowWidth;           // bytes of one decoded row, padded to 4
    int32_t PadBytes;              // RowWidth minus the pixel bytes of a row
    JDIMENSION StripRows;          // rows a turned picture gathers before they are placed
    int64_t BitmapRow;             // bytes of one upright bitmap row
    JSAMPARRAY Turned;             // the strip of a turned picture, else nullptr
};

} // namespace

struct JpegStateRecord {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Error{};
    jpeg_source_mgr Source{};
    jpeg_progress_mgr Progress{};
    const LoadRequest* Request = nullptr;
    Interrupt Stopped = Interrupt::None;
    int CountedScan = 0;      // the last scan whose blocks are in ScanBlocks
    int64_t ScanBlocks = 0;   // blocks of every scan read so far
    bool OutOfMemory = false; // the library's own limit or allocation failed
    JpegOutput* Output = nullptr;
    std::jmp_buf Jump{};
    os::BinaryFile File;
    JOCTET* Buffer = nullptr; // from the library's permanent pool
    size_t BufferSize = 0;
    bool StartOfFile = true;
    int64_t FileBytes = 0; // the file's size
    int64_t InputEnd = 0;  // bytes handed to the library so far
    bool Warned = false;
    char Warning[JMSG_LENGTH_MAX] = {};
    char Fatal[JMSG_LENGTH_MAX] = {};
    std::string OpenError;
    // The first APP1 marker's payload that is EXIF, from the library's image
    // pool; every other APP1 is skipped unread.
    const uint8_t* Exif = nullptr;
    size_t ExifBytes = 0;
    // APP2 colour profile parts: each marker read whole here, then kept.
    uint8_t Marker[65535] = {};
    IccSegments Profile;
};

void JpegStateDeleter::operator()(JpegStateRecord* state) const {
    delete state;
}

namespace {

JpegStateRecord& StateOf(j_common_ptr cinfo) {
    return *static_cast<JpegStateRecord*>(cinfo->client_data);
}

// Library messages are single lines on standard output, never standard error,
// or kept for later when the request asks so.
void WriteLine(const JpegStateRecord& s, const char* text) {
    char line[JMSG_LENGTH_MAX + 1];
    size_t n = std::min(std::strlen(text), size_t(JMSG_LENGTH_MAX - 1));
    std::memcpy(line, text, n);
    line[n] = '\n';
    if (s.Request && s.Request->Messages) {
        s.Request->Messages->append(line, n + 1);
        return;
    }
    std::fwrite(line, 1, n + 1, stdout); // one call: the line is not split between threads
    std::fflush(stdout);
}

void OutputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    WriteLine(StateOf(cinfo), text);
}

// The library's rule: the first warning of a decode is shown (every one from
// trace level 3), trace messages up to the trace level. The first warning is
// kept as the reason of a partial load.
void EmitMessage(j_common_ptr cinfo, int level) {
    jpeg_error_mgr* err = cinfo->err;
    if (level < 0) {
        JpegStateRecord& s = StateOf(cinfo);
        if (!s.Warned) {
            (*err->format_message)(cinfo, s.Warning);
            s.Warned = true;
        }
        if (err->num_warnings == 0 || err->trace_level >= 3) OutputMessage(cinfo);
        err->num_warnings++;
    } else if (err->trace_level >= level) {
        OutputMessage(cinfo);
    }
}

[[noreturn]] void FatalError(j_common_ptr cinfo) {
    JpegStateRecord& s = StateOf(cinfo);
    // With no backing store, work areas beyond max_memory_to_use end here.
    const int code = cinfo->err->msg_code;
    s.OutOfMemory = code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY;
    (*cinfo->err->format_message)(cinfo, s.Fatal);
    WriteLine(s, s.Fatal);
    std::longjmp(s.Jump, 1);
}

// Counts a scan's blocks once, when it starts (before any of its data is read);
// false once the scans come to more than MaxScanPasses passes over the picture.
bool ScanWorkAdmitted(JpegStateRecord& s) {
    const jpeg_decompress_struct& d = s.Info;
    if (d.input_scan_number == s.CountedScan) return true;
    s.CountedScan = d.input_scan_number;
    auto blocks = [](const jpeg_component_info& k) {
        return int64_t(k.width_in_blocks) * k.height_in_blocks;
    };
    for (int i = 0; i < d.comps_in_scan; ++i)
        s.ScanBlocks += blocks(*d.cur_comp_info[i]);
    int64_t picture = 0;
    for (int c = 0; c < d.num_components; ++c)
        picture += blocks(d.comp_info[c]);
    return s.ScanBlocks <= MaxScanPasses * picture;
}

// Called by the library between pieces of work, also while jpeg_start_decompress
// reads every scan of a progressive file before the first row.
void MonitorProgress(j_common_ptr cinfo) {
    JpegStateRecord& s = StateOf(cinfo);
    if (s.Request->CancelRequested())
        s.Stopped = Interrupt::Cancelled;
    else if (s.Info.input_scan_number > MaxScans || !ScanWorkAdmitted(s))
        s.Stopped = Interrupt::TooManyScans;
    else
        return;
    std::longjmp(s.Jump, 1);
}

// The coefficient arrays a file with several scans keeps for the whole picture,
// as the library sizes them: whole MCUs of 64 coefficients of 2 bytes.
int64_t CoefficientBytes(j_decompress_ptr cinfo) {
    if (!jpeg_has_multiple_scans(cinfo)) return 0;
    int64_t bytes = 0;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& k = cinfo->comp_info[c];
        const int64_t w = (int64_t(k.width_in_blocks) + k.h_samp_factor - 1) / k.h_samp_factor;
        const int64_t h = (int64_t(k.height_in_blocks) + k.v_samp_factor - 1) / k.v_samp_factor;
        bytes += w * k.h_samp_factor * h * k.v_samp_factor * int64_t(sizeof(JBLOCK));
    }
    return bytes;
}

// The data source: reads of up to InputChunk; otherwise as the library's file source.
void InitSource(j_decompress_ptr cinfo) {
    StateOf(j_common_ptr(cinfo)).StartOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    JpegStateRecord& s = StateOf(j_common_ptr(cinfo));
    size_t got = 0;
    bool readFailed = false;
    try {
        got = s.File.ReadSome(s.Buffer, s.BufferSize);
    } catch (const os::IoError&) {
        readFailed = true;
    }
    if (readFailed) ERREXIT(cinfo, JERR_FILE_READ);
    if (got == 0) {
        if (s.StartOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s.Buffer[0] = 0xFF; // a supplied end-of-image marker
        s.Buffer[1] = JPEG_EOI;
        got = 2;
    }
    s.Source.next_input_byte = s.Buffer;
    s.Source.bytes_in_buffer = got;
    s.InputEnd += int64_t(got);
    s.StartOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    size_t left = size_t(count);
    while (left > src->bytes_in_buffer) {
        left -= src->bytes_in_buffer;
        (*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += left;
    src->bytes_in_buffer -= left;
}

void TermSource(j_decompress_ptr) {}

bool IsIdentity(const uint8_t* table) {
    for (int i = 0; i < 256; ++i)
        if (table[i] != i) return false;
    return true;
}

// Four independent lookups per step; measured faster here than eight-byte words
// or AVX2 shuffles and gathers.
void ApplyGamma(uint8_t* p, size_t n, const uint8_t* table) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint8_t a = table[p[i]], b = table[p[i + 1]], c = table[p[i + 2]],
                      d = table[p[i + 3]];
        p[i] = a;
        p[i + 1] = b;
        p[i + 2] = c;
        p[i + 3] = d;
    }
    for (; i < n; ++i)
        p[i] = table[p[i]];
}

// Rounded v / 255 for v in 0 … 255²; v / 255 is never exactly a half.
inline uint8_t Div255(unsigned v) {
    return uint8_t((v + 127) / 255);
}

// A row already in blue-green-red order at its place in Bits.
void PutRgbRow(const JpegOutput& out, uint8_t* row, const uint8_t* gamma) {
    if (gamma) ApplyGamma(row, out.DataWidth, gamma);
    std::memset(row + out.DataWidth, 0, size_t(out.PadBytes));
}

void PutGrayRow(const JpegOutput& out, uint8_t* row) {
    std::memset(row + out.DataWidth, 0, size_t(out.PadBytes));
}

// Four-sample pixels to blue-green-red. Files with an Adobe marker store CMYK
// inverted, so there red = C·K/255; otherwise red = (255−C)(255−K)/255.
void PutCmykRow(const JpegOutput& out, const uint8_t* cmyk, uint8_t* row, JDIMENSION width,
                bool inverted, const uint8_t* gamma) {
    uint8_t* to = row;
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, to += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        to[0] = gamma[Div255(y * k)];
        to[1] = gamma[Div255(m * k)];
        to[2] = gamma[Div255(c * k)];
    }
    std::memset(row + size_t(width) * 3, 0, size_t(out.PadBytes));
}

// Bytes of a marker's data; our source never suspends.
void ReadBytes(j_decompress_ptr cinfo, uint8_t* to, size_t count) {
    jpeg_source_mgr* src = cinfo->src;
    while (count > 0) {
        if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
        const size_t n = std::min(count, src->bytes_in_buffer);
        std::memcpy(to, src->next_input_byte, n);
        src->next_input_byte += n;
        src->bytes_in_buffer -= n;
        to += n;
        count -= n;
    }
}

// A marker's length field read: the bytes of its payload that follow.
size_t PayloadBytes(j_decompress_ptr cinfo) {
    uint8_t field[2];
    ReadBytes(cinfo, field, 2);
    const unsigned length = unsigned(field[0] << 8 | field[1]);
    if (length < 2) ERREXIT(cinfo, JERR_BAD_LENGTH);
    return length - 2;
}

// APP1: the first one that holds EXIF data is kept (at most 65,533 bytes, its
// marker's length), the rest skipped. Saving them through the library kept
// every one: a file of a thousand 64 KB markers took 64 MB for a tiny picture.
boolean ReadApp1(j_decompress_ptr cinfo) {
    JpegStateRecord& s = StateOf(j_common_ptr(cinfo));
    size_t left = PayloadBytes(cinfo);
    constexpr size_t Tag = 6; // "Exif", 0, 0
    if (!s.Exif && left >= Tag) {
        uint8_t tag[Tag];
        ReadBytes(cinfo, tag, Tag);
        left -= Tag;
        if (std::memcmp(tag, "Exif\0\0", Tag) == 0) {
            auto* block = static_cast<uint8_t*>(
                (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_IMAGE, Tag + left));
            std::memcpy(block, tag, Tag);
            ReadBytes(cinfo, block + Tag, left);
            s.Exif = block;
            s.ExifBytes = Tag + left;
            return TRUE;
        }
    }
    if (left > 0) (*cinfo->src->skip_input_data)(cinfo, long(left));
    return TRUE;
}

// APP2: the parts of an ICC profile (the collector skips other kinds).
boolean ReadApp2(j_decompress_ptr cinfo) {
    JpegStateRecord& s = StateOf(j_common_ptr(cinfo));
    const size_t n = PayloadBytes(cinfo);
    ReadBytes(cinfo, s.Marker, n);
    try { // no exception may cross the library's frames
        s.Profile.Add(s.Marker, n);
    } catch (const std::bad_alloc&) {
        s.Profile.Clear();
    }
    return TRUE;
}

enum class Outcome { Decoded, OpenFailed, TooLarge, Cancelled, Fatal };

// The bitmap, the input buffer and the coefficient arrays share the limit.
LoadLimit LimitOf(j_decompress_ptr cinfo, const LoadRequest& in, int64_t strip = 0) {
    const JpegStateRecord& s = StateOf(j_common_ptr(cinfo));
    return LoadLimit(in.MaxPixels, int64_t(s.BufferSize) + CoefficientBytes(cinfo) + strip);
}

// Whether the whole picture, not only its first look, fits the load's limit.
bool FitsInFull(j_decompress_ptr cinfo, const LoadRequest& in, int bytesPerPixel) {
    const LoadLimit limit = LimitOf(cinfo, in);
    const auto width = int32_t(cinfo->image_width), height = int32_t(cinfo->image_height);
    return int64_t(width) * height <= in.MaxPixels &&
           limit.Admits(PictureBuffer::BytesFor(width, height, bytesPerPixel));
}

// The steps of one decode. A fatal library error leaves any of them through
// longjmp back to Decode, so they too hold only trivially destructible locals.

// Opens the file and makes the library read it through our data source.
bool OpenSource(JpegStateRecord& s, const std::string& fileName) {
    j_decompress_ptr cinfo = &s.Info;
    try {
        s.File.Open(fileName);
        s.FileBytes = s.File.Size();
        s.BufferSize = size_t(std::clamp<int64_t>(s.FileBytes, 4096, int64_t(InputChunk)));
    } catch (const std::exception& e) { // the file-open error; nothing may skip the destroy
        s.OpenError = e.what();
        return false;
    }
    s.Buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_large)(j_common_ptr(cinfo), JPOOL_PERMANENT, s.BufferSize));
    s.Source.init_source = InitSource;
    s.Source.fill_input_buffer = FillInputBuffer;
    s.Source.skip_input_data = SkipInputData;
    s.Source.resync_to_restart = jpeg_resync_to_restart;
    s.Source.term_source = TermSource;
    s.Source.bytes_in_buffer = 0; // the first read happens on demand
    s.Source.next_input_byte = nullptr;
    cinfo->src = &s.Source;
    return true;
}

// What the bitmap holds of the file's colour space; sets the library's output to it.
OutputForm ChooseOutputForm(j_decompress_ptr cinfo) {
    switch (cinfo->out_color_space) {
    case JCS_RGB:
        cinfo->out_color_space = JCS_EXT_BGR; // same samples, in the bitmap's order
        return OutputForm::Colour;
    case JCS_GRAYSCALE:
        return OutputForm::Grey;
    case JCS_CMYK: // CMYK and YCCK files
        return OutputForm::Cmyk;
    default: // no colour space the bitmap can hold: the library refuses the request
        cinfo->out_color_space = JCS_GRAYSCALE;
        return OutputForm::Grey;
    }
}

// After the header: the output form, the scale of a first look and the layout
// of the decoded rows, in s.Output.
JpegOutput& PlanOutput(JpegStateRecord& s, const LoadRequest& in) {
    j_decompress_ptr cinfo = &s.Info;
    const OutputForm form = ChooseOutputForm(cinfo);
    const unsigned bytesPerPixel = form == OutputForm::Grey ? 1 : 3;
    // The picture as it is meant to be seen: 5 to 8 swap its sides.
    const int orientation = ExifOrientation(s.Exif, s.ExifBytes);
    const bool sidesSwap = orientation >= 5;
    const auto uprightWidth = int32_t(sidesSwap ? cinfo->image_height : cinfo->image_width);
    const auto uprightHeight = int32_t(sidesSwap ? cinfo->image_width : cinfo->image_height);
    // A first look decodes at a fraction of the size when the whole picture
    // would be admitted too: a picture too large fails at once, as in full.
    const bool reducible = in.FirstLook && FitsInFull(cinfo, in, int(bytesPerPixel));
    int reduction = reducible && in.Lasting
                        ? LastingReductionFor(uprightWidth, uprightHeight, *in.FirstLook)
                        : 1;
    // A decode too close to the shown size to last is a first look after all.
    const bool lasting = reduction > 1;
    if (reducible && !lasting && !in.NoFirstLook)
        reduction = ReductionFor(uprightWidth, uprightHeight, *in.FirstLook);
    // Of a file of several scans the first look shows its first scans only:
    // reading every scan would cost about 90 % of the whole decode.
    const bool firstScans = reduction > 1 && !lasting && jpeg_has_multiple_scans(cinfo);
    cinfo->buffered_image = firstScans;
    if (reduction > 1) {
        cinfo->scale_num = 1;
        cinfo->scale_denom = unsigned(reduction);
        // Plain upsampling: a look this short-lived does not pay for the smooth one.
        if (!lasting) cinfo->do_fancy_upsampling = FALSE;
    }
    jpeg_calc_output_dimensions(cinfo);

    auto* out = static_cast<JpegOutput*>(
        (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_IMAGE, sizeof(JpegOutput)));
    s.Output = out;
    const JDIMENSION width = cinfo->output_width;
    out->Form = form;
    out->BytesPerPixel = bytesPerPixel;
    out->Orientation = orientation;
    out->Reduction = reduction;
    out->FirstScans = firstScans;
    out->FullWidth = uprightWidth;
    out->FullHeight = uprightHeight;
    // Dimensions are at most 65500, so these products fit 32 bits.
    out->DataWidth = width * JDIMENSION(cinfo->output_components);
    out->RowWidth = (width * bytesPerPixel + 3) / 4 * 4;
    out->PadBytes = int32_t(out->RowWidth - width * bytesPerPixel);
    out->SampleRow = nullptr;
    out->StripRows =
        JDIMENSION(std::clamp<int64_t>(StripBytes / out->RowWidth, LeastStripRows, MostStripRows));
    out->BitmapRow = 0;
    out->Turned = nullptr;
    return *out;
}

// Sizes the bitmap before the library allocates its own large buffers; the
// bitmap, the input buffer and the coefficient arrays share the limit, and the
// library's own accounting holds its work areas to what is left. False when
// the picture is too large.
bool PrepareBuffer(JpegStateRecord& s, PictureBuffer& into, const LoadRequest& in,
                   const UprightRows& upright) {
    j_decompress_ptr cinfo = &s.Info;
    JpegOutput& out = *s.Output;
    // The buffer holds the picture upright: turned ones are decoded into a
    // strip of rows that is placed column by column once it is full.
    const int32_t shownWidth = upright.UprightWidth(), shownHeight = upright.UprightHeight();
    out.BitmapRow = (int64_t(shownWidth) * out.BytesPerPixel + 3) / 4 * 4;
    const int64_t strip = upright.Turned() ? int64_t(out.StripRows) * out.RowWidth : 0;
    const LoadLimit limit = LimitOf(cinfo, in, strip);
    const int64_t bitmap = PictureBuffer::BytesFor(shownWidth, shownHeight, int(out.BytesPerPixel));
    if (!limit.Admits(bitmap)) return false;
    cinfo->mem->max_memory_to_use = long(std::min<int64_t>(limit.Bytes() - bitmap, LONG_MAX));
    try {
        if (out.Form == OutputForm::Grey)
            into.PrepareBitmap8(shownWidth, shownHeight, limit, in.GammaPalette);
        else
            into.PrepareBitmap24(shownWidth, shownHeight, limit);
    } catch (const PictureTooLarge&) {
        return false;
    }
    if (out.Reduction > 1) {
        into.FullWidth = out.FullWidth;
        into.FullHeight = out.FullHeight;
    }
    if (out.Form == OutputForm::Cmyk)
        out.SampleRow =
            (*cinfo->mem->alloc_sarray)(j_common_ptr(cinfo), JPOOL_IMAGE, out.DataWidth, 1);
    if (upright.Turned())
        out.Turned = (*cinfo->mem->alloc_sarray)(j_common_ptr(cinfo), JPOOL_IMAGE, out.RowWidth,
                                                 out.StripRows);
    return true;
}

// A first look of a file of several scans: the scans up to a third of the
// file, the coarse pass over every coefficient in the library's usual progression.
void ReadFirstScans(JpegStateRecord& s) {
    j_decompress_ptr cinfo = &s.Info;
    for (;;) {
        MonitorProgress(j_common_ptr(cinfo)); // the cancel and the scan limit
        const int read = jpeg_consume_input(cinfo);
        if (read == JPEG_REACHED_EOI) break;
        if (read == JPEG_SCAN_COMPLETED &&
            3 * (s.InputEnd - int64_t(s.Source.bytes_in_buffer)) >= s.FileBytes)
            break;
    }
    jpeg_start_output(cinfo, cinfo->input_scan_number);
}

// Every row, straight to its place in the bitmap or through the strip of a
// turned picture. False when the load was cancelled.
bool DecodeRows(JpegStateRecord& s, uint8_t* bits, const LoadRequest& in,
                const UprightRows& upright) {
    j_decompress_ptr cinfo = &s.Info;
    const JpegOutput& out = *s.Output;
    const JDIMENSION width = cinfo->output_width, height = cinfo->output_height;
    const uint8_t* gamma = IsIdentity(in.GammaTable) ? nullptr : in.GammaTable;
    const JSAMPARRAY turned = out.Turned;
    JDIMENSION gathered = 0; // rows in the strip
    // Decoded row y (from the top): its place in the bitmap, or in the strip.
    auto rowAt = [&](JDIMENSION y, JDIMENSION i) {
        return turned ? turned[gathered + i] : upright.Row(bits, out.RowWidth, int32_t(y));
    };
    while (cinfo->output_scanline < height) {
        if (in.CancelRequested()) return false;
        const JDIMENSION first = cinfo->output_scanline;
        JSAMPROW rows[RowsPerRead];
        JDIMENSION got;
        if (out.Form == OutputForm::Cmyk) {
            got = jpeg_read_scanlines(cinfo, out.SampleRow, 1);
            rows[0] = rowAt(first, 0);
            if (got == 1)
                PutCmykRow(out, out.SampleRow[0], rows[0], width, cinfo->saw_Adobe_marker,
                           in.GammaTable);
        } else {
            const JDIMENSION count =
                std::min<JDIMENSION>({JDIMENSION(RowsPerRead), height - first,
                                      turned ? out.StripRows - gathered : height});
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = rowAt(first + i, i);
            got = jpeg_read_scanlines(cinfo, rows, count);
            for (JDIMENSION i = 0; i < got; ++i) {
                if (out.Form == OutputForm::Colour)
                    PutRgbRow(out, rows[i], gamma);
                else
                    PutGrayRow(out, rows[i]);
            }
        }
        if (got == 0) ERREXIT(cinfo, JERR_CANT_SUSPEND); // our source never suspends
        if (!turned) {
            for (JDIMENSION i = 0; i < got; ++i)
                upright.Finish(rows[i]);
        } else if ((gathered += got) == out.StripRows || cinfo->output_scanline == height) {
            upright.Place(bits, out.BitmapRow, turned, int32_t(cinfo->output_scanline - gathered),
                          int32_t(gathered));
            gathered = 0;
        }
    }
    return true;
}

// The padding of turned rows, then the end of the library's decode.
void FinishDecode(JpegStateRecord& s, uint8_t* bits, const UprightRows& upright) {
    const JpegOutput& out = *s.Output;
    if (upright.Turned()) {
        const int64_t pixelBytes = int64_t(upright.UprightWidth()) * out.BytesPerPixel;
        for (int32_t y = 0; y < upright.UprightHeight(); ++y)
            std::memset(bits + y * out.BitmapRow + pixelBytes, 0,
                        size_t(out.BitmapRow - pixelBytes));
    }
    if (out.FirstScans)
        jpeg_finish_output(&s.Info); // the later scans stay unread
    else
        jpeg_finish_decompress(&s.Info);
}

// Every library call of one decode, step by step. Holds only trivially
// destructible locals: a fatal error returns here through longjmp.
Outcome Decode(JpegStateRecord& s, PictureBuffer& into, const LoadRequest& in) {
    j_decompress_ptr cinfo = &s.Info;
    if (setjmp(s.Jump)) return Outcome::Fatal;
    jpeg_create_decompress(cinfo);
    cinfo->client_data = &s;       // kept by jpeg_create_decompress, but set it anyway
    cinfo->progress = &s.Progress; // not kept
    if (!OpenSource(s, in.FileName)) return Outcome::OpenFailed;
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, ReadApp1);
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 2, ReadApp2);
    jpeg_read_header(cinfo, TRUE);

    const JpegOutput& out = PlanOutput(s, in);
    const UprightRows upright(out.Orientation, int32_t(cinfo->output_width),
                              int32_t(cinfo->output_height), int(out.BytesPerPixel));
    if (!PrepareBuffer(s, into, in, upright)) return Outcome::TooLarge;

    jpeg_start_decompress(cinfo);
    if (out.FirstScans) ReadFirstScans(s);
    if (!DecodeRows(s, into.Bits(), in, upright)) return Outcome::Cancelled;
    FinishDecode(s, into.Bits(), upright);
    return Outcome::Decoded;
}

} // namespace

LoadResult JpegViewClass::LoadJpeg(PictureBuffer& into, const LoadRequest& in) {
    if (!JpegState) JpegState.reset(new JpegStateRecord);
    JpegStateRecord& s = *JpegState;
    s.Output = nullptr;
    s.Buffer = nullptr;
    s.Warned = false;
    s.InputEnd = 0;
    s.OpenError.clear();
    s.Exif = nullptr;
    s.ExifBytes = 0;
    s.Profile.Clear();
    s.Info = {};
    s.Info.err = jpeg_std_error(&s.Error);
    s.Error.error_exit = FatalError;
    s.Error.emit_message = EmitMessage;
    s.Error.output_message = OutputMessage;
    s.Info.client_data = &s;
    s.Request = &in;
    s.Stopped = Interrupt::None;
    s.CountedScan = 0;
    s.ScanBlocks = 0;
    s.OutOfMemory = false;
    s.Progress = {};
    s.Progress.progress_monitor = MonitorProgress;

    const Outcome outcome = Decode(s, into, in);
    jpeg_destroy_decompress(&s.Info); // frees JpegOutput, the input buffer and the EXIF block
    s.Output = nullptr;
    s.Buffer = nullptr;
    s.Exif = nullptr;
    s.File.Close();

    switch (outcome) {
    case Outcome::Decoded:
        s.Profile.JoinInto(into.Colour);
        s.Profile.Clear();
        return s.Warned ? LoadResult::Partial(s.Warning) : LoadResult::Done();
    case Outcome::OpenFailed:
        return LoadResult::Failed(s.OpenError);
    case Outcome::TooLarge:
        return LoadResult::Failed(PictureTooLarge().what());
    case Outcome::Cancelled:
        return LoadResult::Failed("cancelled");
    case Outcome::Fatal:
        break;
    }
    switch (s.Stopped) {
    case Interrupt::Cancelled:
        return LoadResult::Failed("cancelled");
    case Interrupt::TooManyScans:
        return LoadResult::Failed("too many scans");
    case Interrupt::None:
        break;
    }
    return LoadResult::Failed(s.OutOfMemory ? PictureTooLarge().what() : s.Fatal);
}

} // namespace qel
