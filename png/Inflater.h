#pragma once
// The inflater of the image data: one zlib stream, fed a piece of input at a
// time and drained into whatever room the caller has. ISA-L is the build's
// default (QEL_INFLATER), zlib the fallback; both refuse the same headers,
// skip the trailing checksum and hold a fixed state of their own.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qel {

enum class InflaterKind { Zlib, Isal };

// The kind every image starts with: the build's choice. A test run may
// select another before it decodes anything.
extern InflaterKind ImageInflater;

class Inflater {
  public:
    // After an Inflate: More (call again once there is room or input), Ended
    // (the stream is complete, or a call made no progress), Corrupt.
    enum class Outcome { More, Ended, Corrupt };

    virtual ~Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // A fresh stream of the kind, or nullptr when its state cannot be had.
    static std::unique_ptr<Inflater> Start(InflaterKind kind);
    // The memory a started stream holds, whatever it inflates.
    static size_t StateBytes(InflaterKind kind);

    // The next piece of input; the previous one must be used up.
    void Feed(const uint8_t* data, size_t n) {
        In = data;
        InLeft = n;
    }
    // Input bytes fed and not yet taken (a stream may hold a few taken ones).
    size_t InputLeft() const { return InLeft; }
    // Writes at most room bytes to out, returns how many; nothing once the
    // outcome is no longer More.
    size_t Inflate(uint8_t* out, size_t room);
    Outcome Result() const { return Last; }

  protected:
    Inflater() = default;
    // One call of the library: takes from In/InLeft, writes to out, returns
    // the bytes written, sets Last.
    virtual size_t Run(uint8_t* out, size_t room) = 0;

    const uint8_t* In = nullptr;
    size_t InLeft = 0;
    Outcome Last = Outcome::More;
};

// A whole zlib stream inflated at once into a fresh buffer of exactly size
// bytes; nullptr when the kind has no such path, memory is short, or the data
// does not inflate to exactly size bytes (corrupt, short or longer).
std::unique_ptr<uint8_t[]> InflateWhole(InflaterKind kind, const uint8_t* data, size_t n,
                                        size_t size);
bool InflatesWhole(InflaterKind kind);
// What a whole-stream inflate holds besides its input and output.
constexpr size_t WholeStateBytes = 32 * 1024;

// zlib's checks on the two header bytes: the check bits, method 8, a window
// of at most 32 KB. A preset dictionary (0x20 in the second) is refused apart.
bool ZlibHeaderValid(uint8_t cmf, uint8_t flg);

// One kind of inflater: how to start it, the memory it holds, and its
// whole-stream path (ISA-L builds take libdeflate's), if any.
struct InflaterEntry {
    std::unique_ptr<Inflater> (*Start)();
    size_t StateBytes;
    std::unique_ptr<uint8_t[]> (*Whole)(const uint8_t* data, size_t n, size_t size);
};
extern const InflaterEntry ZlibInflater;
extern const InflaterEntry IsalInflater; // in builds with ISA-L

} // namespace qel
