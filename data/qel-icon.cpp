// Writes the program icon (pixel map 11000) as square PNG files for the
// desktop's icon theme, one per size, each pixel the average of the part of the
// map it covers (so 2x smaller halves evenly and 4x larger repeats exactly):
//   qel-icon OUTDIR SIZE...   ->  OUTDIR/SIZExSIZE/apps/qel.png
#include "platform/host/headless/Headless.h"
#include "resources/PixelMaps.h"
#include "resources/ProgramIds.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using qel::headless::Image;
using qel::res::PixelMap;

// The largest size the icon theme has folders for.
constexpr int32_t MaxSize = 512;

// Integer area averaging: in units of 1/(size*side) pixel a map pixel spans
// `size` units and an icon pixel spans `side`, so overlaps are exact.
Image Resample(const PixelMap& map, int32_t size) {
    const int32_t side = map.Width;
    Image icon;
    icon.Width = icon.Height = size;
    icon.Pixels.resize(size_t(size) * size_t(size));
    const uint64_t area = uint64_t(side) * uint64_t(side);
    for (int32_t oy = 0; oy < size; ++oy)
        for (int32_t ox = 0; ox < size; ++ox) {
            uint64_t sum[3] = {0, 0, 0};
            for (int32_t sy = oy * side / size; sy * size < (oy + 1) * side; ++sy) {
                const int64_t hy =
                    std::min((oy + 1) * side, (sy + 1) * size) - std::max(oy * side, sy * size);
                for (int32_t sx = ox * side / size; sx * size < (ox + 1) * side; ++sx) {
                    const int64_t hx =
                        std::min((ox + 1) * side, (sx + 1) * size) - std::max(ox * side, sx * size);
                    const uint8_t* p = map.Rgb + (size_t(sy) * size_t(side) + size_t(sx)) * 3;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += uint64_t(hx * hy) * p[c];
                }
            }
            uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c)
                rgb = rgb << 8 | uint32_t((sum[c] + area / 2) / area);
            icon.Pixels[size_t(oy) * size_t(size) + size_t(ox)] = rgb;
        }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: qel-icon OUTDIR SIZE...\n";
        return 2;
    }
    const PixelMap* map = qel::res::FindPixelMap(qel::ids::IconId);
    if (!map || map->Width != map->Height || map->Width <= 0) {
        std::cerr << "qel-icon: no square pixel map " << qel::ids::IconId << "\n";
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        // Plain decimal only, so the folder name is the size as written.
        int32_t size = 0;
        std::from_chars(word.data(), word.data() + word.size(), size);
        if (size < 1 || size > MaxSize || word != std::to_string(size)) {
            std::cerr << "qel-icon: size " << word << " is not 1 to " << MaxSize << "\n";
            return 2;
        }
        const std::filesystem::path dir =
            std::filesystem::path(argv[1]) / (word + "x" + word) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string error;
        if (ec ||
            !qel::headless::WritePng(Resample(*map, size), (dir / "qel.png").string(), error)) {
            std::cerr << "qel-icon: " << (ec ? dir.string() + ": " + ec.message() : error) << "\n";
            return 1;
        }
    }
    return 0;
}
