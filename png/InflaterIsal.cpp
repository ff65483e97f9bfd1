// ISA-L behind the inflater. ISA-L takes the deflate data raw, so the two
// header bytes are read here and refused exactly where zlib refuses them.
// Whole streams go to libdeflate, which inflates long runs far faster.
#include "png/Inflater.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <algorithm>
#include <cstring>
#include <new>

namespace qel {

namespace {

class Isal final : public Inflater {
  public:
    Isal() { isal_inflate_init(&S); } // raw deflate, a 32 KB window

  protected:
    size_t Run(uint8_t* out, size_t room) override {
        if (Failed) return Pending(out, room);
        if (HeaderHave < HeaderNeed) {
            const bool took = TakeHeader();
            if (Last == Outcome::More && !took) Last = Outcome::Ended;
            if (HeaderHave < HeaderNeed || Last != Outcome::More) return 0;
        }
        S.next_in = const_cast<uint8_t*>(In);
        S.avail_in = uint32_t(InLeft);
        S.next_out = out;
        S.avail_out = uint32_t(room);
        const auto block = S.block_state;
        const int32_t held = S.read_in_length;
        const int r = isal_inflate(&S);
        const size_t made = room - S.avail_out;
        // ISA-L takes input into a bit buffer of its own ahead of decoding it,
        // so a call that neither took, wrote nor decoded anything is the end.
        const bool progress =
            made > 0 || S.next_in != In || S.block_state != block || S.read_in_length != held;
        In = S.next_in;
        InLeft = S.avail_in;
        if (r < 0) {
            Failed = true;
            return made + Pending(out + made, room - made);
        }
        if (S.block_state == ISAL_BLOCK_FINISH || !progress) Last = Outcome::Ended;
        return made;
    }

  private:
    // After invalid data: ISA-L may have inflated ahead into a buffer of its
    // own, and what it inflated before the error still comes out first.
    size_t Pending(uint8_t* out, size_t room) {
        const int32_t valid = std::clamp(S.tmp_out_valid, 0, int32_t(sizeof S.tmp_out_buffer));
        S.tmp_out_processed = std::clamp(S.tmp_out_processed, 0, valid);
        const size_t have = size_t(valid - S.tmp_out_processed);
        const size_t n = std::min(have, room);
        std::memcpy(out, S.tmp_out_buffer + S.tmp_out_processed, n);
        S.tmp_out_processed += int32_t(n);
        if (n == have) Last = Outcome::Corrupt;
        return n;
    }

    // Takes header bytes; true when it took any. As with zlib, a preset
    // dictionary fails once its 4-byte id has been read.
    bool TakeHeader() {
        const size_t before = HeaderHave;
        for (;;) {
            while (HeaderHave < HeaderNeed && InLeft > 0) {
                Header[HeaderHave++] = *In++;
                --InLeft;
            }
            if (HeaderHave < HeaderNeed) break;
            if (HeaderNeed == 6) {
                Last = Outcome::Corrupt;
                break;
            }
            if (!ZlibHeaderValid(Header[0], Header[1])) {
                Last = Outcome::Corrupt;
                break;
            }
            if (!(Header[1] & 0x20)) break;
            HeaderNeed = 6;
        }
        return HeaderHave > before;
    }

    // Zeroed first: a distance further back than the data so far is copied
    // from here before ISA-L reports it, and must show nothing of the heap.
    inflate_state S = {};
    bool Failed = false;
    uint8_t Header[6] = {};
    size_t HeaderHave = 0, HeaderNeed = 2;
};

std::unique_ptr<Inflater> StartIsal() {
    return std::unique_ptr<Inflater>(new (std::nothrow) Isal);
}

std::unique_ptr<uint8_t[]> InflateWithLibdeflate(const uint8_t* data, size_t n, size_t size) {
    if (n < 2 || !ZlibHeaderValid(data[0], data[1]) || (data[1] & 0x20)) return nullptr;
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size]);
    libdeflate_decompressor* d = out ? libdeflate_alloc_decompressor() : nullptr;
    if (!d) return nullptr;
    // No count of bytes made: anything but exactly size bytes is an error.
    const libdeflate_result r =
        libdeflate_deflate_decompress(d, data + 2, n - 2, out.get(), size, nullptr);
    libdeflate_free_decompressor(d);
    if (r != LIBDEFLATE_SUCCESS) out.reset();
    return out;
}

} // namespace

const InflaterEntry IsalInflater = {StartIsal, sizeof(Isal), InflateWithLibdeflate};

} // namespace qel
