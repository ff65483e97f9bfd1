#pragma once
// GIF reader (giflib): the first frame composed on its canvas; the frames
// class composes one frame after another for a later player.
#include "core/FrameArea.h"
#include "core/LoadRequest.h"
#include "core/LoadResult.h"
#include "core/PictureBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qel {

bool LooksLikeGif(const uint8_t* head, size_t size);
LoadResult LoadGif(PictureBuffer& picture, const LoadRequest& request);

// An open GIF whose frames are composed, one per call, into a canvas of
// straight RGBA pixels (transparent where nothing was drawn yet), with every
// disposal method applied before the next frame as the file asks.
class GifFrames {
  public:
    GifFrames();
    ~GifFrames();
    GifFrames(const GifFrames&) = delete;
    GifFrames& operator=(const GifFrames&) = delete;

    // Opens the file and reads its screen descriptor; the canvas is sized
    // within the request's budget (working is what the caller needs besides).
    LoadResult Open(const LoadRequest& request, int64_t working = 0);
    int32_t Width() const { return CanvasWidth; }
    int32_t Height() const { return CanvasHeight; }
    // The canvas' memory and the decoder's, for the caller's budget.
    int64_t WorkingBytes() const;

    // The next frame into the canvas. Done: a frame is composed; Partial: a
    // cut frame, its rows so far composed; Failed: none (End says whether the
    // file simply has no more frames).
    LoadResult Next();
    bool End() const { return AtEnd; }
    int32_t FramesRead() const { return Frames; }
    int32_t DelayMs() const { return Delay; } // the last frame's, as the file gives it
    const uint8_t* Canvas() const { return Pixels.data(); } // Width × Height × 4, top row first
    // What the last frame changed: its rectangle and the one its predecessor's disposal cleared.
    const FrameArea& Changed() const { return Area; }
    // The NETSCAPE extension's repeat count (0: forever) once read, -1 without one.
    int32_t LoopCount() const { return Loops; }

    struct File; // the open file and its reads' buffer

  private:
    std::unique_ptr<File> In;
    const LoadRequest* Request = nullptr;
    int32_t CanvasWidth = 0, CanvasHeight = 0;
    std::vector<uint8_t> Pixels;
    std::vector<uint8_t> Saved; // the rectangle disposal 3 restores
    std::vector<uint8_t> Line;
    // The last frame's rectangle (clipped) and what to do with it.
    int32_t LastLeft = 0, LastTop = 0, LastWidth = 0, LastHeight = 0;
    int LastDisposal = 0;
    bool AtEnd = false;
    int32_t Frames = 0;
    int32_t Delay = 0;
    int32_t Loops = -1;
    FrameArea Area;
    void Dispose();
};

} // namespace qel
