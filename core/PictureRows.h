#pragma once
// The output side shared by the readers of the library-decoded formats: sizes
// the picture buffer within the load's budget, then takes decoded rows from
// the top, one at a time, in whatever sample layout the library hands out,
// and writes them upright into the bitmap with the request's gamma and any
// alpha composed on the request's background.
#include "core/LoadRequest.h"
#include "core/Orientation.h"
#include "core/PictureBuffer.h"

#include <cstdint>
#include <vector>

namespace qel {

// Samples of one decoded pixel, in this order.
enum class RowLayout : uint8_t { Grey, GreyAlpha, Rgb, Rgba, Bgr, Bgra };

// The transfer curve of 9- to 16-bit samples. Pq and Hlg are tone-mapped to
// the display (see PictureRows.cpp for the curve); 8-bit samples are always Sdr.
enum class SampleTransfer : uint8_t { Sdr, Pq, Hlg };

struct RowFormat {
    RowLayout Layout = RowLayout::Rgba;
    int Bits = 8; // 8: one byte per sample; 9 to 16: uint16_t samples of that depth
    SampleTransfer Transfer = SampleTransfer::Sdr;
    bool Premultiplied = false; // colour samples already multiplied by alpha
};

int SamplesPerPixel(RowLayout layout);
bool HasAlpha(RowLayout layout);

class PictureRows {
  public:
    PictureRows(PictureBuffer& into, const LoadRequest& request);
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;

    // The bytes the decoded picture's bitmap takes in the buffer, or -1 when
    // the size is no picture, is beyond the pixel limit or beyond the
    // memory budget together with working (the library's own memory).
    static int64_t BitmapBytes(const LoadRequest& request, int32_t width, int32_t height, bool grey,
                               int orientation = 1, int64_t working = 0);
    // What is left of the budget for the library's own memory beside this
    // bitmap (0 when it does not fit): what its own limits are set from.
    static int64_t WorkingLeft(const LoadRequest& request, int32_t width, int32_t height, bool grey,
                               int orientation = 1);

    // Sizes the buffer for a picture decoded width × height (before orientation
    // turns it): 8-bit grey with the gamma ramp when grey, otherwise 24-bit.
    // working is the library's memory beside the buffer. Throws PictureTooLarge.
    void Prepare(int32_t width, int32_t height, bool grey, int orientation = 1,
                 int64_t working = 0);

    // The next decoded row, width pixels of format. A grey buffer takes only
    // Grey rows; a 24-bit one takes every layout. Rows past the height are ignored.
    void PutRow(const void* samples, const RowFormat& format);

    // The next count rows at once, stride bytes apart, converted on up to
    // threads threads (a picture of fewer rows, or a turned one, on this one).
    void PutRows(const uint8_t* first, int64_t stride, int32_t count, const RowFormat& format,
                 int threads);

    // Rows put so far (for a partial load's reason).
    int32_t RowsWritten() const { return Written; }
    int32_t Width() const { return DecodedWidth; }
    int32_t Height() const { return DecodedHeight; }
    bool Grey() const { return GreyForm; }

    // Places what a turned picture still holds and fills the rows never put
    // with the background, so that a cut file shows no rows of an earlier
    // picture. Call once after the last row, whether or not all came.
    void Finish();

  private:
    uint8_t* Target(); // where the next row goes: the bitmap or the strip
    void ConvertRow(const void* samples, const RowFormat& format, uint8_t* row) const;
    void Flush(); // a turned picture's gathered rows to their columns
    void BuildDeepTable(const RowFormat& format);

    PictureBuffer& Into;
    const LoadRequest& Request;
    UprightRows Upright{1, 0, 0, 3};
    int32_t DecodedWidth = 0, DecodedHeight = 0;
    bool GreyForm = false;
    bool Identity = true; // the gamma table changes nothing
    int64_t BitmapRow = 0;
    int32_t Written = 0;
    bool Finished = false;
    // Turned orientations: decoded rows gathered here, then placed as columns.
    std::vector<uint8_t> Strip;
    std::vector<uint8_t*> StripRows;
    int32_t StripHeight = 0, Gathered = 0;
    // Deep samples to display bytes (gamma included), rebuilt when the depth
    // or transfer changes.
    std::vector<uint8_t> Deep;
    int DeepBits = 0;
    SampleTransfer DeepTransfer = SampleTransfer::Sdr;
};

} // namespace qel
