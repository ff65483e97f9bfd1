// The table of picture formats.
#include "core/Formats.h"

#include "core/AvifReader.h"
#include "core/GifReader.h"
#include "core/HeifReader.h"
#include "core/JxlReader.h"
#include "core/TiffReader.h"
#include "core/WebpReader.h"

#include <cstring>
#include <string>

namespace qel {

namespace {

// The size is tested first, so a short head is not read past its end.
bool Starts(const uint8_t* head, size_t size, const char* with, size_t n) {
    return size >= n && std::memcmp(head, with, n) == 0;
}

// Upper case because FormatForName searches an upper-case name byte for byte.
constexpr const char* JpegNames[] = {".JPG", ".JPEG"};
constexpr const char* PngNames[] = {".PNG"};
constexpr const char* BmpNames[] = {".BMP"};
constexpr const char* GifNames[] = {".GIF"};
constexpr const char* WebpNames[] = {".WEBP"};
constexpr const char* TiffNames[] = {".TIF", ".TIFF"};
constexpr const char* AvifNames[] = {".AVIF"};
constexpr const char* HeifNames[] = {".HEIC", ".HEIF"};
constexpr const char* JxlNames[] = {".JXL"};

// Order matters, as both searches return the first match: "X.PNG.JPG" is a JPEG by name because
// that row comes first. Each row sets exactly one of Load and Viewer; ReadInto calls Viewer when
// Load is null, so a row with neither would crash there.
const PictureFormat Formats[] = {
    {PictureKinds::Jpeg, "JPEG", JpegNames, LooksLikeJpeg, nullptr, &BitmapViewClass::LoadJpeg},
    {PictureKinds::Png, "PNG", PngNames, LooksLikePng, nullptr, &BitmapViewClass::LoadPng},
    {PictureKinds::Bmp, "BMP", BmpNames, LooksLikeBmp, nullptr, &BitmapViewClass::LoadBmp},
    {PictureKinds::Gif, "GIF", GifNames, LooksLikeGif, LoadGif},
    {PictureKinds::Webp, "WebP", WebpNames, LooksLikeWebp, LoadWebp},
    {PictureKinds::Tiff, "TIFF", TiffNames, LooksLikeTiff, LoadTiff},
    {PictureKinds::Avif, "AVIF", AvifNames, LooksLikeAvif, LoadAvif},
    {PictureKinds::Heif, "HEIF", HeifNames, LooksLikeHeif, LoadHeif},
    {PictureKinds::Jxl, "JPEG XL", JxlNames, LooksLikeJxl, LoadJxl},
};

} // namespace

bool LooksLikeJpeg(const uint8_t* head, size_t size) {
    return Starts(head, size, "\xFF\xD8", 2); // what the library itself checks
}

// The PNG, MNG and JNG signatures differ only in their first two bytes, so the shared six are
// compared once and the pairs after that.
bool LooksLikePng(const uint8_t* head, size_t size) {
    if (size < 8 || std::memcmp(head + 2, "NG\r\n\x1A\n", 6) != 0) return false;
    return (head[0] == 0x89 && head[1] == 'P') || (head[0] == 0x8A && head[1] == 'M') ||
           (head[0] == 0x8B && head[1] == 'J');
}

// "BA" opens an OS/2 bitmap array, "BM" a single bitmap.
bool LooksLikeBmp(const uint8_t* head, size_t size) {
    return Starts(head, size, "BM", 2) || Starts(head, size, "BA", 2);
}

std::span<const PictureFormat> PictureFormats() {
    return Formats;
}

// The result points into the static table, so it stays valid and two results can be compared by
// address, as ReadInto does to see whether the content overruled the name.
const PictureFormat* FormatOf(PictureKinds kind) {
    for (const PictureFormat& f : Formats)
        if (f.Kind == kind) return &f;
    return nullptr;
}

// The name must already be upper case. Rows are the outer loop, so the table's order decides, not
// where in the name a part stands.
const PictureFormat* FormatForName(const std::string& upperCaseName) {
    for (const PictureFormat& f : Formats)
        for (const char* part : f.NameParts)
            if (upperCaseName.find(part) != std::string::npos) return &f;
    return nullptr;
}

const PictureFormat* FormatForContent(const uint8_t* head, size_t size) {
    for (const PictureFormat& f : Formats)
        if (f.Looks(head, size)) return &f;
    return nullptr;
}

} // namespace qel
