#pragma once
// The reduced copy of a picture shown below its own size. Each pixel of the
// copy is the mean of the picture pixels it covers (area averaging on the
// buffer's bytes as they are, gamma-unaware), so photographs and fine lines
// show no moiré where dropping pixels would. Pictures of 8 bits or fewer are
// read through their colour table; the copy is a 24-bit picture buffer of the
// shown size, drawn one to one, so that a paint costs the pane's pixels.
//
// One copy is kept, for one picture (its stamp) at one shown size. Building it
// goes in steps of a bounded number of picture pixels, so that a large picture
// is reduced between other work of the window thread:
//
//   if (ReducedCopy::Wanted(picture) && !copy.Build(picture, StepPixels))
//       ... post a message that builds on, draw the plain stretch meanwhile
//   if (const PictureBuffer* c = copy.Ready(picture)) ... draw c one to one
#include "core/PictureBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qel {

// A copy beyond this many pixels is not made (a big picture at 75 %): the plain
// stretch shows it, reading only what the pane shows.
inline constexpr int64_t ReducedMaxPixels = 40'000'000;

class ReducedCopy {
  public:
    ReducedCopy();
    ~ReducedCopy();
    ReducedCopy(const ReducedCopy&) = delete;
    ReducedCopy& operator=(const ReducedCopy&) = delete;

    // Whether picture is drawn through a copy at its shown size: shown smaller
    // than it is, in an uncompressed bitmap form, the copy within ReducedMaxPixels.
    static bool Wanted(const PictureBuffer& picture);

    // The finished copy of picture at its shown size, or nullptr.
    const PictureBuffer* Ready(const PictureBuffer& picture) const;

    // Builds on for picture at its shown size, reading about budget picture
    // pixels (one row of the copy at least); a copy of another picture or size
    // is dropped first. True once the copy is finished; false while work is
    // left, or when the picture is not Wanted.
    bool Build(const PictureBuffer& picture, int64_t budget);

    // Drops the copy and its memory.
    void Clear();
    // The finished copy of picture becomes the picture itself (its block
    // exchanged, the picture's freed); false, and nothing changes, when there
    // is no such copy. The caller records the whole picture's size.
    bool TakeInto(PictureBuffer& picture);
    // Exchanges the copies (O(1)): a picture decoded ahead brings its own.
    void Swap(ReducedCopy& other) noexcept { State.swap(other.State); }

  private:
    struct Work;
    std::unique_ptr<Work> State;
};

} // namespace qel
