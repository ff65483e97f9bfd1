#pragma once
// Colour management: a loaded picture's pixels converted from its own colours
// (its embedded profile, its coded description, or sRGB) to the display's,
// with lcms2, perceptual intent with black-point compensation.
#include "core/PictureBuffer.h"
#include "core/PictureColour.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel {

// The display a load is shown on: its ICC profile, empty for sRGB.
struct DisplayColours {
    std::vector<uint8_t> Icc;
};
// Null in a request: the picture buffer stays as decoded (the dump modes).
using DisplayTarget = std::shared_ptr<const DisplayColours>;

// "" when lcms2 opens icc and it describes RGB or grey pixels (output: RGB
// only); otherwise why it cannot be used.
std::string ProfileProblem(const std::vector<uint8_t>& icc, bool forOutput = false);

// Converts picture (24-bit rows, or the 8-bit grey form's colour table) from
// colour to display's colours on up to threads threads (0: every core). An
// untagged picture on an sRGB display is left alone without any work. A
// profile that cannot be used leaves the picture as it is: the result is
// then the line the load tells, else "".
std::string ManageColours(PictureBuffer& picture, const PictureColour& colour,
                          const DisplayColours& display, int threads = 0);

// The same for 0x00RRGGBB pixels (thumbnails); RGB colours only.
std::string ManagePixelColours(std::vector<uint32_t>& pixels, const PictureColour& colour,
                               const DisplayColours& display);

// Transforms made since the start (each pair of profiles once): for tests.
int TransformsMade();

} // namespace qel
