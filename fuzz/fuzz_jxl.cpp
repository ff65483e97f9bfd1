// LoadJxl over arbitrary file contents.
#include "FuzzReader.h"
#include "core/JxlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzReader(data, size, "jxl", qel::LoadJxl, qel::LooksLikeJxl);
}
