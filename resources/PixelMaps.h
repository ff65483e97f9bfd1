#pragma once
// The program's pictures (toolbar bitmaps and the icon) as 24-bit pixel data,
// made at build time from the text maps in resources/bitmaps.
#include <cstdint>
#include <span>

namespace qel::res {

struct PixelMap {
    uint32_t Id;
    int32_t Width, Height;
    const uint8_t* Rgb; // Width*Height*3 bytes, R,G,B, top row first
};

// Every map, ordered by id.
std::span<const PixelMap> PixelMaps();
// The map with this id, or null.
const PixelMap* FindPixelMap(uint32_t id);

} // namespace qel::res
