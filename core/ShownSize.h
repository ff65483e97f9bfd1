#pragma once
// How large a picture is shown: a percentage of its size, the fit into a pane,
// and the first look a JPEG can give at a fraction of the decode.
#include <cstdint>

namespace qel {

// size × percent / 100, held within int32_t.
int32_t ScaledSize(int64_t size, int32_t percent);
// The largest whole percentage at which width × height fits into
// paneWidth × paneHeight (a pane of negative size counts as 0).
int32_t FitPercent(int64_t width, int64_t height, int64_t paneWidth, int64_t paneHeight);

// How the picture about to be loaded will be shown: fitted into the pane, or
// at Percent.
struct ShownAt {
    bool Fit = true;
    int32_t PaneWidth = 0;
    int32_t PaneHeight = 0;
    int32_t Percent = 100;
};

// 1, 2, 4 or 8: the largest reduction of a width × height picture whose size
// (rounded up, as the JPEG library scales) is still at least its shown size.
// Outside fit mode only at 50 % and below.
int ReductionFor(int32_t width, int32_t height, const ShownAt& at);

// A reduced decode stands for the whole picture while it holds at least 1.6
// times the shown size across and down: closer to the shown size its smooth
// reduction departs visibly from that of the whole picture (under 45 dB).
bool HoldsEnough(int64_t held, int64_t shown);
// 1, 2, 4 or 8: the largest reduction whose decode HoldsEnough for the shown size.
int LastingReductionFor(int32_t width, int32_t height, const ShownAt& at);

} // namespace qel
