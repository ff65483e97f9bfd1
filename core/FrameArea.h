#pragma once
// The part of an animation's canvas that one frame changed, in canvas pixels
// from the top-left corner: all a player has to copy and repaint.
#include <cstdint>

namespace qel {

struct FrameArea {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    // The smallest area holding both.
    FrameArea Union(const FrameArea& other) const;
};

inline FrameArea FrameArea::Union(const FrameArea& o) const {
    if (o.Empty()) return *this;
    if (Empty()) return o;
    const int32_t left = Left < o.Left ? Left : o.Left, top = Top < o.Top ? Top : o.Top;
    const int64_t right = int64_t(Left) + Width > int64_t(o.Left) + o.Width
                              ? int64_t(Left) + Width
                              : int64_t(o.Left) + o.Width;
    const int64_t bottom = int64_t(Top) + Height > int64_t(o.Top) + o.Height
                               ? int64_t(Top) + Height
                               : int64_t(o.Top) + o.Height;
    return {left, top, int32_t(right - left), int32_t(bottom - top)};
}

} // namespace qel
