// LoadAvif over arbitrary file contents.
#include "FuzzReader.h"
#include "core/AvifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzReader(data, size, "avif", qel::LoadAvif, qel::LooksLikeAvif);
}
