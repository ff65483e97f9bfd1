// LoadAvif over arbitrary bytes, written to a scratch file first (the reader reads
// files); the signature test runs on the same bytes.
#include "core/AvifReader.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchName;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScratchName = "/tmp/qel_fuzz_avif_" + std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(ScratchName.c_str(), "wb");
    if (!f) return 0;
    if (size && std::fwrite(data, 1, size, f) != size) {
        std::fclose(f);
        return 0;
    }
    std::fclose(f);
    (void)qel::LooksLikeAvif(data, size);
    qel::LoadRequest request;
    request.FileName = ScratchName;
    for (int i = 0; i < 256; ++i)
        request.GammaTable[i] = uint8_t(size % 2 ? 255 - i : i); // both row paths
    request.MaxPixels = 1 << 22; // keeps huge headers within the fuzzer's memory limit
    static qel::PictureBuffer picture;
    const qel::LoadResult r = qel::LoadAvif(picture, request);
    std::remove(ScratchName.c_str());
    // A decoded picture must lie inside the buffer it was sized for.
    if (!r.IsFailed() && qel::pic::Bits + picture.BitsLength > picture.AllocSize())
        __builtin_trap();
    return 0;
}
