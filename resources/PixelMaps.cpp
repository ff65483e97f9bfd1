/*
 * Looks a picture up by binary search, so a table out of id order could hide ids that are present.
 */
#include "resources/PixelMaps.h"

#include <algorithm>

namespace qel::res {

const PixelMap* FindPixelMap(uint32_t id) {
    std::span<const PixelMap> maps = PixelMaps();
    auto it = std::lower_bound(maps.begin(), maps.end(), id,
                               [](const PixelMap& m, uint32_t want) { return m.Id < want; });
    return it != maps.end() && it->Id == id ? &*it : nullptr;
}

} // namespace qel::res
