#pragma once
// AVIF reader: still pictures and image sequences through libavif (which
// decodes AV1 with dav1d), written upright into the picture buffer.
#include "core/LoadRequest.h"
#include "core/LoadResult.h"
#include "core/PictureBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qel {

// An ftyp box naming AVIF (avif, avis).
bool LooksLikeAvif(const uint8_t* head, size_t size);

// The still picture, or the first frame of an image sequence.
LoadResult LoadAvif(PictureBuffer& picture, const LoadRequest& request);

// An AVIF file opened for its frames, one decode at a time: what LoadAvif
// does for frame 0, and what a player steps through.
class AvifFrames {
  public:
    explicit AvifFrames(const LoadRequest& request);
    ~AvifFrames();
    AvifFrames(const AvifFrames&) = delete;
    AvifFrames& operator=(const AvifFrames&) = delete;

    // Reads and parses the file; Failed with the reason when it is no AVIF
    // this budget admits.
    LoadResult Open();
    int FrameCount() const;
    // The shown time of the frame Next decoded last, in seconds.
    double FrameSeconds() const;
    // Decodes the next frame into picture: the whole frame, composed on the
    // request's background (AVIF frames replace each other whole).
    LoadResult Next(PictureBuffer& picture);

    struct State;

  private:
    const LoadRequest& Request;
    std::unique_ptr<State> S;
};

} // namespace qel
