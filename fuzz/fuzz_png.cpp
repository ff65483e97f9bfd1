// LoadPng over arbitrary bytes: every input must end as done, partial or
// failed, with no read outside the file and nothing left allocated.
#include "png/MiNG.h"
#include "core/MkBMP.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("fuzz_png", 0);
    static qel::BitmapViewClass* viewer = [] {
        auto* v = new qel::BitmapViewClass; // one viewer: the palette carries over as in a session
        v->MaxPixels = 4'000'000;
        v->Gamma = 2.2L;
        v->BuildGammaTables();
        v->PassGammaToDecoder();
        return v;
    }();
    if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
    if (size && pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    viewer->FileName = "/proc/self/fd/" + std::to_string(fd);
    const qel::LoadResult r = viewer->LoadPng();
    if (!r.IsDone() && r.Reason.empty()) std::abort();
    if (viewer->Decoder->StreamOpen || viewer->Decoder->RowBufferA ||
        viewer->Decoder->File.IsOpen())
        std::abort();
    return 0;
}
