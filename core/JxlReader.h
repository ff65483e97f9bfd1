#pragma once
// JPEG XL reader: codestreams and containers through libjxl, upright as the
// file's orientation says, the first frame of an animation.
#include "core/LoadRequest.h"
#include "core/LoadResult.h"
#include "core/PictureBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qel {

// The codestream signature (FF 0A) or the container's signature box.
bool LooksLikeJxl(const uint8_t* head, size_t size);

LoadResult LoadJxl(PictureBuffer& picture, const LoadRequest& request);

// A JPEG XL file opened for its frames: libjxl composes each frame on the
// canvas (blending, frames beyond the canvas cut), so every Next is a whole
// picture. LoadJxl is Open and one Next.
class JxlFrames {
  public:
    explicit JxlFrames(const LoadRequest& request);
    ~JxlFrames();
    JxlFrames(const JxlFrames&) = delete;
    JxlFrames& operator=(const JxlFrames&) = delete;

    LoadResult Open(); // the file and its basic information, within the budget
    bool Animated() const;
    // The frame Next decoded last is the file's last.
    bool End() const;
    int32_t LoopCount() const; // plays in all, 0: forever
    // The duration of the frame Next decoded last, in seconds.
    double FrameSeconds() const;
    LoadResult Next(PictureBuffer& picture);

    struct State;

  private:
    const LoadRequest& Request;
    std::unique_ptr<State> S;
};

} // namespace qel
