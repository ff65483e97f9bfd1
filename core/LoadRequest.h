#pragma once
// What one load reads, captured on the window thread: a load on another thread
// then shares nothing that the window thread may change meanwhile.
#include "core/PictureBuffer.h"
#include "core/ShownSize.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qel {

struct DisplayColours; // core/ColourProfile.h

// A listed file's picture kind, decided from its name when it enters the list.
enum class PictureKinds : uint8_t {
    Jpeg = 0,
    Png = 1,
    Bmp = 2,
    Gif = 3,
    Webp = 4,
    Tiff = 5,
    Avif = 6,
    Heif = 7,
    Jxl = 8,
};

// The pane's default background (white), 0x00RRGGBB.
constexpr uint32_t DefaultBackground = 0xFFFFFF;

struct LoadRequest {
    std::string FileName;
    PictureKinds Kind = PictureKinds::Jpeg;
    uint8_t GammaTable[256] = {};   // what the JPEG reader applies
    GreyPalette GammaPalette = {};  // the colour table of the 8-bit grey form
    uint8_t DisplayGamma[256] = {}; // the PNG decoder's own copy of GammaTable
    int64_t MaxPixels = DefaultMaxPixels;
    // 0x00RRGGBB: what the readers of the newer formats compose transparency
    // on (the PNG reader keeps its own rule for its alpha).
    uint32_t Background = DefaultBackground;
    // Checked between rows together with the thread's own flag (os::Thread::Kill).
    const std::atomic<bool>* Cancel = nullptr;
    // A first look: the JPEG reader decodes a picture shown this small at 1/2,
    // 1/4 or 1/8 of its size (ReductionFor), of a file of several scans only
    // the first ones, and records the whole picture's size in the buffer.
    std::optional<ShownAt> FirstLook;
    // With FirstLook: the reduction is the one that lasts (LastingReductionFor),
    // decoded from every scan with the smooth upsampling, so that it can stand
    // for the whole picture while it is shown this small; where no reduction
    // lasts, a first look as above.
    bool Lasting = false;
    // With Lasting: where no reduction lasts, the whole picture, no first look.
    bool NoFirstLook = false;
    // When set, the reader's message lines go here instead of to standard
    // output (a picture decoded ahead tells them when it is shown).
    std::string* Messages = nullptr;
    // The display the picture is shown on: LoadCurrent converts the decoded
    // pixels to its colours. None: the buffer stays as decoded.
    std::shared_ptr<const DisplayColours> Display;

    bool CancelRequested() const;
};

} // namespace qel
