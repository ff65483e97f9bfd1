// Gamma tables and load requests: the base layer of the viewer object.
#include "core/MkBMP.h"
#include "platform/os/Thread.h"

#include <cmath>
#include <limits>

namespace qel {

bool LoadRequest::CancelRequested() const {
    return (Cancel && Cancel->load(std::memory_order_relaxed)) || os::CancelRequested();
}

JpegViewClass::JpegViewClass() {
    BuildGammaTables();
}

JpegViewClass::~JpegViewClass() = default;

LoadRequest JpegViewClass::Request(std::string fileName, PictureKinds kind) const {
    LoadRequest r;
    r.FileName = std::move(fileName);
    r.Kind = kind;
    std::memcpy(r.GammaTable, GammaTable, sizeof GammaTable);
    std::memcpy(r.GammaPalette, GammaPalette, sizeof GammaPalette);
    std::memcpy(r.DisplayGamma, GammaTable, sizeof GammaTable);
    r.MaxPixels = MaxPixels;
    r.Background = Background;
    r.Display = Display;
    return r;
}

void JpegViewClass::BuildGammaTables() {
    if (Gamma > 2.2L) Gamma = 2.2L;
    if (Gamma < 0.0L) Gamma = 0.0L;
    // Gamma 0, or one so small that 1 / Gamma is infinite (0 times it is no number).
    const long double exponent =
        Gamma > 0.0L ? 1.0L / Gamma : std::numeric_limits<long double>::infinity();
    const bool limit = std::isinf(exponent);
    for (int i = 0; i < 256; ++i) {
        long double v;
        if (i == 0)
            v = 0;
        else if (limit)
            v = i == 255 ? 255 : 0; // the curve's limit as the exponent grows without bound
        else
            v = 255.0L * std::exp2l(exponent * std::log2l(i / 255.0L));
        if (v > 255) v = 255;
        const auto b = uint8_t(std::roundl(v));
        GammaTable[i] = b;
        std::memset(GammaPalette[i], b, 4);
    }
    if (Picture.TableUse == ColourTableUse::Ramp) Picture.SetColourTable(GammaPalette);
}

} // namespace qel
