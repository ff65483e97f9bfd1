// Picks the kind of inflater an image starts with.
#include "png/Inflater.h"

namespace qel {

#if QEL_INFLATER_ISAL
InflaterKind ImageInflater = InflaterKind::Isal;
#else
InflaterKind ImageInflater = InflaterKind::Zlib;
#endif

namespace {

// A build without ISA-L inflates everything with zlib.
const InflaterEntry& EntryOf(InflaterKind kind) {
#if QEL_INFLATER_ISAL
    if (kind == InflaterKind::Isal) return IsalInflater;
#else
    (void)kind;
#endif
    return ZlibInflater;
}

} // namespace

std::unique_ptr<Inflater> Inflater::Start(InflaterKind kind) {
    return EntryOf(kind).Start();
}

size_t Inflater::StateBytes(InflaterKind kind) {
    return EntryOf(kind).StateBytes;
}

bool InflatesWhole(InflaterKind kind) {
    // Zlib's entry has a null Whole, so under that kind PlanImageData leaves the rows to
    // streaming.
    return EntryOf(kind).Whole != nullptr;
}

std::unique_ptr<uint8_t[]> InflateWhole(InflaterKind kind, const uint8_t* data, size_t n,
                                        size_t size) {
    const InflaterEntry& e = EntryOf(kind);
    // A kind without the path gives the same nullptr as a failed inflate, so one null check covers
    // both.
    return e.Whole ? e.Whole(data, n, size) : nullptr;
}

bool ZlibHeaderValid(uint8_t cmf, uint8_t flg) {
    // The two bytes are taken as one big-endian number: 0x78 0x9C gives 30876 = 31 * 996, with
    // method 8 and window code 7, and passes.
    return (unsigned(cmf) << 8 | flg) % 31 == 0 && (cmf & 15) == 8 && (cmf >> 4) <= 7;
}

size_t Inflater::Inflate(uint8_t* out, size_t room) {
    // Ended and Corrupt are final: Run is not entered again, so further calls return 0 and leave
    // the input untouched.
    return Last == Outcome::More ? Run(out, room) : 0;
}

} // namespace qel
