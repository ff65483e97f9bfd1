/*
 * Turns a picture's size and the way it is shown into a percentage, and from that into how far its
 * decode may be reduced. FitPercent and ScaledSize give the shown size; LargestReduction then
 * tries falling divisors against it, with the acceptance test passed in by its caller.
 */
#include "core/ShownSize.h"

#include <algorithm>
#include <limits>

namespace qel {

int32_t ScaledSize(int64_t size, int32_t percent) {
    const int64_t v = size * percent / 100;
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Width and height must not be zero, since both are divisors; LargestReduction checks them first.
// 4000 × 3000 in a 1000 × 1000 pane gives min(25, 33) = 25.
int32_t FitPercent(int64_t width, int64_t height, int64_t paneWidth, int64_t paneHeight) {
    const int64_t sx = std::max<int64_t>(paneWidth, 0) * 100 / width;
    const int64_t sy = std::max<int64_t>(paneHeight, 0) * 100 / height;
    return int32_t(std::min<int64_t>(std::min(sx, sy), std::numeric_limits<int32_t>::max()));
}

namespace {

// 1, 2, 4 or 8: the largest reduction of width x height whose size (rounded
// up, as the JPEG library scales) enough() accepts for the shown size.
template <class Enough>
int LargestReduction(int32_t width, int32_t height, const ShownAt& at, Enough enough) {
    if (width <= 0 || height <= 0) return 1;
    if (!at.Fit && at.Percent > 50) return 1;
    if (at.Fit && (at.PaneWidth <= 0 || at.PaneHeight <= 0)) return 1; // no pane to measure yet
    const int32_t percent =
        at.Fit ? FitPercent(width, height, at.PaneWidth, at.PaneHeight) : at.Percent;
    const int64_t shownWidth = ScaledSize(width, percent),
                  shownHeight = ScaledSize(height, percent);
    // With 4000 × 3000 shown at 1000 × 750, ReductionFor rejects 8 (500 wide) and takes 4;
    // HoldsEnough wants 1600 across, so LastingReductionFor takes 2.
    for (int d = 8; d > 1; d /= 2)
        if (enough((int64_t(width) + d - 1) / d, shownWidth) &&
            enough((int64_t(height) + d - 1) / d, shownHeight))
            return d;
    return 1;
}

} // namespace

int ReductionFor(int32_t width, int32_t height, const ShownAt& at) {
    return LargestReduction(width, height, at,
                            [](int64_t held, int64_t shown) { return held >= shown; });
}

bool HoldsEnough(int64_t held, int64_t shown) {
    return held * 5 >= shown * 8;
}

int LastingReductionFor(int32_t width, int32_t height, const ShownAt& at) {
    return LargestReduction(width, height, at, HoldsEnough);
}

} // namespace qel
