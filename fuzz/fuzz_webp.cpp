// LoadWebp over arbitrary file contents.
#include "FuzzReader.h"
#include "core/WebpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzReader(data, size, "webp", qel::LoadWebp, qel::LooksLikeWebp);
}
