// LoadJpeg over arbitrary bytes: the reader only reads files, so each input is
// written to a scratch file first.
#include "core/MkBMP.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchName;

qel::JpegViewClass& View() {
    static qel::JpegViewClass view;
    return view;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The library's messages would flood the fuzzer's output.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    ScratchName = "/tmp/qel_fuzz_jpeg_" + std::to_string(getpid()) + ".jpg";
    View().MaxPixels = 1 << 22; // keeps huge frame headers within the fuzzer's memory limit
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
    qel::JpegViewClass& view = View();
    view.Gamma = size % 2 ? 2.2L : 1.0L; // both row paths
    view.BuildGammaTables();
    view.FileName = ScratchName;
    qel::LoadRequest request = view.Request(ScratchName, qel::PictureKinds::Jpeg);
    // A third of the inputs take the first look: DCT scaling, and of a file of
    // several scans only its first ones, in the library's buffered-image mode.
    if (size % 3 == 1)
        request.FirstLook = qel::ShownAt{true, 1 + int32_t(size % 97), 1 + int32_t(size % 89), 100};
    const qel::LoadResult r = view.LoadJpeg(view.Picture, request);
    std::remove(ScratchName.c_str());
    // A decoded picture must lie inside the buffer it was sized for.
    if (!r.IsFailed() && qel::pic::Bits + view.Picture.BitsLength > view.Picture.AllocSize())
        __builtin_trap();
    return 0;
}
