// LoadHeif over arbitrary file contents.
#include "FuzzReader.h"
#include "core/HeifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzReader(data, size, "heif", qel::LoadHeif, qel::LooksLikeHeif);
}
