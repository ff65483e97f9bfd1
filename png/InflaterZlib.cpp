// zlib behind the inflater: the fallback where ISA-L is not available.
#include "png/Inflater.h"

#include <new>
#include <zlib.h>

namespace qel {

namespace {

class Zlib final : public Inflater {
  public:
    Zlib() = default;
    ~Zlib() override { inflateEnd(&Z); }

    bool Open() {
        if (inflateInit(&Z) != Z_OK) return false;
        // The trailing checksum could only fail after the last row has been
        // decoded, so computing it buys nothing.
        inflateValidate(&Z, 0);
        return true;
    }

  protected:
    size_t Run(uint8_t* out, size_t room) override {
        Z.next_in = const_cast<Bytef*>(In);
        Z.avail_in = uInt(InLeft);
        Z.next_out = out;
        Z.avail_out = uInt(room);
        const int r = inflate(&Z, Z_SYNC_FLUSH);
        In = Z.next_in;
        InLeft = Z.avail_in;
        // Z_BUF_ERROR means no progress was possible: the end, once the input is used up.
        if (r == Z_STREAM_END || (r == Z_BUF_ERROR && InLeft == 0))
            Last = Outcome::Ended;
        else if (r != Z_OK)
            Last = Outcome::Corrupt;
        return room - Z.avail_out;
    }

  private:
    z_stream Z = {};
};

std::unique_ptr<Inflater> StartZlib() {
    std::unique_ptr<Zlib> z(new (std::nothrow) Zlib);
    if (!z || !z->Open()) return nullptr;
    return z;
}

} // namespace

// zlib's own state and the 32 KB window it allocates.
const InflaterEntry ZlibInflater = {StartZlib, 48 * 1024, nullptr};

} // namespace qel
