// ISA-L behind the inflater. ISA-L takes the deflate data raw, so the two
// header bytes are read here and refused exactly where zlib refuses them.
#include "png/Inflater.h"

#include <isa-l/igzip_lib.h>
#include <new>

namespace qel {

namespace {

class Isal final : public Inflater {
  public:
    Isal() { isal_inflate_init(&S); } // raw deflate, a 32 KB window

  protected:
    size_t Run(uint8_t* out, size_t room) override {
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
        if (r < 0)
            Last = Outcome::Corrupt;
        else if (S.block_state == ISAL_BLOCK_FINISH || !progress)
            Last = Outcome::Ended;
        return made;
    }

  private:
    // Takes header bytes; true when it took any. zlib's checks: the check
    // bits, method 8, a window of at most 32 KB; a preset dictionary fails
    // once its 4-byte id has been read.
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
            const unsigned cmf = Header[0], flg = Header[1];
            if ((cmf << 8 | flg) % 31 != 0 || (cmf & 15) != 8 || (cmf >> 4) > 7) {
                Last = Outcome::Corrupt;
                break;
            }
            if (!(flg & 0x20)) break;
            HeaderNeed = 6;
        }
        return HeaderHave > before;
    }

    inflate_state S;
    uint8_t Header[6] = {};
    size_t HeaderHave = 0, HeaderNeed = 2;
};

std::unique_ptr<Inflater> StartIsal() {
    return std::unique_ptr<Inflater>(new (std::nothrow) Isal);
}

} // namespace

const InflaterEntry IsalInflater = {StartIsal, sizeof(Isal)};

} // namespace qel
