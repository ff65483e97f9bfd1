// LoadTiff over arbitrary file contents.
#include "FuzzReader.h"
#include "core/TiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzReader(data, size, "tiff", qel::LoadTiff, qel::LooksLikeTiff);
}
