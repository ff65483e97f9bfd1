#pragma once
// TIFF reader (libtiff): the first page, strips or tiles, any photometric
// the library converts, upright by its Orientation tag.
#include "core/LoadRequest.h"
#include "core/LoadResult.h"
#include "core/PictureBuffer.h"

#include <cstddef>
#include <cstdint>

namespace qel {

bool LooksLikeTiff(const uint8_t* head, size_t size);
LoadResult LoadTiff(PictureBuffer& picture, const LoadRequest& request);

} // namespace qel
