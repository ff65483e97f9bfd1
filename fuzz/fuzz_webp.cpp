// LoadWebp over arbitrary file contents.
#include "core/WebpReader.h"
#include "core/MkBMP.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const std::string& InputName() {
    static const std::string name = "/dev/shm/qel-fuzz-webp-" + std::to_string(getpid());
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qel::JpegViewClass viewer; // the gamma tables of a request
    viewer.MaxPixels = 4'000'000;     // keeps decoding within the fuzzer's memory limit
    std::FILE* f = std::fopen(InputName().c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return 0;

    const qel::LoadRequest r = viewer.Request(InputName(), qel::PictureKinds::Webp);
    try {
        static qel::PictureBuffer picture;
        LoadWebp(picture, r);
    } catch (const qel::PictureTooLarge&) { // ends as a failed load in the viewer
    }
    std::remove(InputName().c_str());
    return 0;
}
