#pragma once
// Vector row stores for identity gamma: source samples in file order, output
// blue-green-red. Each returns how many leading pixels it stored (0 when the
// processor lacks the instructions); the source may be read past its end.
#include <cstddef>
#include <cstdint>

namespace qel::rowstore {

int32_t Rgb8(const uint8_t* s, uint8_t* out, int32_t n, int srcBpp);  // RGB or RGBA, 8-bit
int32_t Rgb16(const uint8_t* s, uint8_t* out, int32_t n, int srcBpp); // RGB or RGBA, 16-bit
int32_t Grey8(const uint8_t* s, uint8_t* out, int32_t n);

// Copies a finished row into the bitmap past the caches: the bitmap is far
// larger than they are, and is not read again during the decode.
void StreamCopy(uint8_t* to, const uint8_t* from, size_t n);

} // namespace qel::rowstore
