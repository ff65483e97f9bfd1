#pragma once
// What the AVIF, HEIF and JPEG XL readers share before their libraries take
// over: the file's bytes read within the load's budget, the brands of an ISO
// base media file's ftyp box, and the worker threads a decode may use.
#include "core/LoadRequest.h"
#include "core/LoadResult.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qel {

// The whole file, or the reason it cannot be read. A file larger than the
// load's memory budget is refused as too large before anything is read.
struct FileBytes {
    std::vector<uint8_t> Bytes;
    std::optional<LoadResult> Failure;
};
FileBytes ReadFileBytes(const LoadRequest& request);

// The major and compatible brands of a leading ftyp box (empty when the head
// starts with none); brands beyond the head or the box are not read.
std::vector<std::string> FtypBrands(const uint8_t* head, size_t size);
// Which reader the brands name: AVIF (avif, avis) or HEIF (heic and its
// kin, or the codec-neutral mif1, msf1 without an AV1 brand); the major brand
// decides when it is one of them.
enum class IsoKind { None, Avif, Heif };
IsoKind IsoKindOf(const uint8_t* head, size_t size);

// A library's message as a one-line reason.
std::string OneLine(std::string text);

// Threads a decode may use: every core the process may run on.
int DecodeThreads();

} // namespace qel
