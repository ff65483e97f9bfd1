#pragma once
// HEIF/HEIC reader: the primary image through libheif, grids (a phone's tiled
// photographs) assembled and the file's transformations applied by it.
#include "core/LoadRequest.h"
#include "core/LoadResult.h"
#include "core/PictureBuffer.h"

#include <cstddef>
#include <cstdint>

namespace qel {

// An ftyp box naming HEIF (heic and its kin, or mif1/msf1 without AV1).
bool LooksLikeHeif(const uint8_t* head, size_t size);

LoadResult LoadHeif(PictureBuffer& picture, const LoadRequest& request);

} // namespace qel
