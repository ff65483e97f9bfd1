/*
 * Picks the overview's thumbnail cache folder; an empty string when the cache is off.
 */
#include "app/Overview.h"
#include "core/ThumbnailCache.h"

namespace qel {

std::string OverviewCacheRoot(bool cache) {
    return cache ? DefaultCacheRoot() : std::string();
}

} // namespace qel
