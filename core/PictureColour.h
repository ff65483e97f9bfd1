#pragma once
// What a picture file says of its colours, as its reader found it: an embedded
// ICC profile, a coded description (primaries and transfer by their ITU-T
// H.273 numbers, as AVIF and HEIF carry them), or nothing (sRGB is assumed).
#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// The most an embedded profile may take: real ones are a few KB, a camera's
// rarely 1 MB; more is a hostile file.
constexpr size_t MostProfileBytes = 4u << 20;

struct PictureColour {
    std::vector<uint8_t> Icc;
    // H.273 colour primaries and transfer characteristics; 0 when not given.
    uint16_t Primaries = 0;
    uint16_t Transfer = 0;
    // Why a profile the file carries was dropped ("" when none was): the
    // picture is shown untagged and the load tells this in one line.
    std::string Dropped;
    // The file's pixels are grey, though written as 24-bit ones: a grey
    // profile fits them.
    bool GreyFile = false;

    bool Tagged() const { return !Icc.empty() || Primaries != 0; }
    void Clear() { *this = {}; }
    // An ICC profile as a reader found it, after the size bound (one of more
    // than MostProfileBytes is dropped, data unread).
    void TakeIcc(const uint8_t* data, size_t n);
};

// JPEG APP2 "ICC_PROFILE" markers: a profile split into numbered parts.
class IccSegments {
  public:
    // payload: the marker's bytes after its length field. Markers of another
    // kind are not counted.
    void Add(const uint8_t* payload, size_t n);
    // The parts joined in their sequence order, when every one of 1 to the
    // count came once and all agree on the count; otherwise into.Dropped says why.
    void JoinInto(PictureColour& into) const;
    void Clear() { Parts.clear(), Broken.clear(), Bytes = 0; }
    bool Empty() const { return Parts.empty() && Broken.empty(); }

  private:
    struct Part {
        uint8_t Sequence, Count;
        std::vector<uint8_t> Data;
    };
    std::vector<Part> Parts;
    std::string Broken;
    size_t Bytes = 0;
};

} // namespace qel
