#pragma once
// The picture formats the viewer reads: one row each, from which the list
// takes its name rule, the load its reader, and a file whose content is
// plainly another format than its name says the reader its content names.
#include "core/MkBMP.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace qel {

using LoadFunction = LoadResult (*)(PictureBuffer& picture, const LoadRequest& request);
using ViewerLoad = LoadResult (BitmapViewClass::*)(PictureBuffer& picture,
                                                   const LoadRequest& request);
using SignatureTest = bool (*)(const uint8_t* head, size_t size);

// Bytes of a file's start that every signature test is given (fewer for a
// shorter file).
constexpr size_t SignatureBytes = 32;

struct PictureFormat {
    PictureKinds Kind;
    const char* Name;
    // Upper-case parts of a listed name: the text anywhere in the name, any case.
    std::span<const char* const> NameParts;
    SignatureTest Looks;
    LoadFunction Load = nullptr; // a reader of its own
    ViewerLoad Viewer = nullptr; // or one that keeps state in the viewer object
};

// In the order the name rule tries them: the first row whose part the name holds.
std::span<const PictureFormat> PictureFormats();
const PictureFormat* FormatOf(PictureKinds kind);
// The kind a file's name gives it, or none (not a picture name).
const PictureFormat* FormatForName(const std::string& upperCaseName);
// The format whose signature the head carries, or none.
const PictureFormat* FormatForContent(const uint8_t* head, size_t size);

bool LooksLikeJpeg(const uint8_t* head, size_t size);
bool LooksLikePng(const uint8_t* head, size_t size); // also MNG and JNG, which its reader takes
bool LooksLikeBmp(const uint8_t* head, size_t size);

} // namespace qel
