#pragma once
// One fuzz input through a reader of a newer format: the bytes written to a
// scratch file first (the readers read files), the signature test run on the
// same bytes, and a decoded picture checked to lie inside its buffer.
#include "core/Formats.h"

#include <cstdio>
#include <string>
#include <unistd.h>

inline int FuzzReader(const uint8_t* data, size_t size, const char* tag, qel::LoadFunction load,
                      qel::SignatureTest looks) {
    static const std::string scratch =
        "/dev/shm/qel-fuzz-" + std::string(tag) + "-" + std::to_string(getpid());
    std::FILE* f = std::fopen(scratch.c_str(), "wb");
    if (!f) return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return 0;
    (void)looks(data, size);
    qel::LoadRequest request;
    request.FileName = scratch;
    for (int i = 0; i < 256; ++i)
        request.GammaTable[i] = uint8_t(size % 2 ? 255 - i : i); // both row paths
    request.MaxPixels = 1 << 22; // keeps huge headers within the fuzzer's memory limit
    static qel::PictureBuffer picture;
    qel::LoadResult r = qel::LoadResult::Failed("too large");
    try {
        r = load(picture, request);
    } catch (const qel::PictureTooLarge&) { // ends as a failed load in the viewer
    }
    std::remove(scratch.c_str());
    if (!r.IsFailed() && qel::pic::Bits + picture.BitsLength > picture.AllocSize())
        __builtin_trap();
    return 0;
}
