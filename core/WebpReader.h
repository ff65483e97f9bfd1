#pragma once
// WebP reader (libwebp; libwebpdemux for animation): a still picture, or the
// first frame of an animation composed on its canvas.
#include "core/FrameArea.h"
#include "core/LoadRequest.h"
#include "core/LoadResult.h"
#include "core/PictureBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qel {

bool LooksLikeWebp(const uint8_t* head, size_t size);
LoadResult LoadWebp(PictureBuffer& picture, const LoadRequest& request);

// An animated WebP whose frames the library composes one per call into its
// canvas of straight RGBA pixels, for the first frame now and a later player.
class WebpFrames {
  public:
    WebpFrames();
    ~WebpFrames();
    WebpFrames(const WebpFrames&) = delete;
    WebpFrames& operator=(const WebpFrames&) = delete;

    // Takes the whole file (data); sizes the canvas within the budget.
    LoadResult Open(std::vector<uint8_t> data, const LoadRequest& request);
    int32_t Width() const { return CanvasWidth; }
    int32_t Height() const { return CanvasHeight; }
    int32_t FrameCount() const { return Count; }
    int64_t WorkingBytes() const;
    // The next frame composed; Failed after the last (End) or for a damaged one.
    LoadResult Next();
    bool End() const { return Shown >= Count; }
    int32_t TimestampMs() const { return Timestamp; } // when the last frame ends
    const uint8_t* Canvas() const { return Pixels; }  // Width × Height × 4, top row first
    // What the last frame changed: its rectangle and the one its predecessor's disposal cleared.
    const FrameArea& Changed() const { return Area; }
    int32_t LoopCount() const { return Loops; }             // plays in all, 0: forever
    const PictureColour& Colour() const { return Profile; } // of every frame (ICCP)

  private:
    struct Decoder;
    std::vector<uint8_t> Data;
    std::unique_ptr<Decoder> Anim;
    int32_t CanvasWidth = 0, CanvasHeight = 0, Count = 0, Shown = 0, Timestamp = 0, Loops = 0;
    FrameArea Area;
    FrameArea FrameRect(int32_t number, bool* disposes) const;
    const uint8_t* Pixels = nullptr;
    PictureColour Profile;
};

} // namespace qel
