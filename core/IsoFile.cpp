/*
 * Reads a whole file into memory and tells from its leading bytes which reader it belongs to.
 * Reading reports trouble through the Failure member instead of throwing standard exceptions, so a
 * caller checks that before using the bytes. The kind is found in two steps: the ftyp box is cut
 * into four-character brands, then those are weighed against each other. The functions share no
 * state.
 */
#include "core/IsoFile.h"

#include "platform/os/File.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace qel {

FileBytes ReadFileBytes(const LoadRequest& request) {
    FileBytes out;
    try {
        os::BinaryFile file(request.FileName);
        const int64_t size = file.Size();
        if (size > LoadLimit(request.MaxPixels).Bytes()) {
            out.Failure = LoadResult::Failed(PictureTooLarge().what());
            return out;
        }
        out.Bytes.resize(size_t(size));
        size_t got = 0;
        // ReadSome may deliver less than asked, so got carries the position; bytes added after
        // Size was taken are not read.
        while (got < out.Bytes.size()) {
            const size_t n = file.ReadSome(out.Bytes.data() + got, out.Bytes.size() - got);
            if (n == 0) break;
            got += n;
        }
        out.Bytes.resize(got); // a file that shrank while being read
    } catch (const std::bad_alloc&) {
        out.Failure = LoadResult::Failed(PictureTooLarge().what());
    } catch (const std::exception& e) {
        out.Failure = LoadResult::Failed(e.what());
    }
    return out;
}

std::vector<std::string> FtypBrands(const uint8_t* head, size_t size) {
    std::vector<std::string> brands;
    if (size < 16 || std::string(reinterpret_cast<const char*>(head) + 4, 4) != "ftyp")
        return brands;
    const uint64_t box =
        uint64_t(head[0]) << 24 | uint64_t(head[1]) << 16 | uint64_t(head[2]) << 8 | head[3];
    // Also turns away the special sizes 0 (to the end of the file) and 1 (64-bit size follows).
    if (box < 16) return brands;
    const size_t end = size_t(std::min<uint64_t>(box, size));
    brands.emplace_back(reinterpret_cast<const char*>(head) + 8, 4);
    // Bytes 12 to 15 hold the minor version and are skipped. A box of 24 bytes gives the major
    // brand and those at 16 and 20.
    for (size_t at = 16; at + 4 <= end; at += 4)
        brands.emplace_back(reinterpret_cast<const char*>(head) + at, 4);
    return brands;
}

namespace {

IsoKind KindOfBrand(const std::string& b) {
    if (b == "avif" || b == "avis") return IsoKind::Avif;
    for (const char* h : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs"})
        if (b == h) return IsoKind::Heif;
    return IsoKind::None;
}

} // namespace

IsoKind IsoKindOf(const uint8_t* head, size_t size) {
    const std::vector<std::string> brands = FtypBrands(head, size);
    if (brands.empty()) return IsoKind::None;
    if (const IsoKind major = KindOfBrand(brands[0]); major != IsoKind::None) return major;
    bool heif = false;
    for (const std::string& b : brands) {
        const IsoKind k = KindOfBrand(b);
        // AVIF wins wherever it stands: mif1, heic, avif gives Avif.
        if (k == IsoKind::Avif) return k;
        heif |= k == IsoKind::Heif || b == "mif1" || b == "msf1";
    }
    return heif ? IsoKind::Heif : IsoKind::None;
}

std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text.empty() ? "cannot decode" : text;
}

int DecodeThreads() {
    // The cores this process may run on (taskset, a container's share), not
    // the machine's: more threads than those only take turns.
    cpu_set_t allowed;
    unsigned cores = std::thread::hardware_concurrency();
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = unsigned(CPU_COUNT(&allowed));
    // hardware_concurrency may return 0, which becomes 1 here.
    return int(std::clamp(cores, 1u, 64u));
}

} // namespace qel
