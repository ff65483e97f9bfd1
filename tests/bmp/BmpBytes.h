#pragma once
// Builds small BMP headers and files byte by byte for the tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct Bytes : std::vector<uint8_t> {
    Bytes& u8(unsigned v) {
        push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& raw(std::initializer_list<unsigned> v) {
        for (unsigned b : v)
            u8(b);
        return *this;
    }
    Bytes& zeros(size_t n) {
        insert(end(), n, 0);
        return *this;
    }
    Bytes& add(const std::vector<uint8_t>& v) {
        insert(end(), v.begin(), v.end());
        return *this;
    }
};

// A Windows or OS/2 2.x info header of `size` bytes (at least 16).
inline Bytes InfoHeader(uint32_t size, int32_t w, int32_t h, unsigned bits,
                        uint32_t compression = 0, uint32_t colours = 0) {
    Bytes b;
    b.u32(size).u32(uint32_t(w)).u32(uint32_t(h)).u16(1).u16(bits);
    if (size >= 20) b.u32(compression);
    if (size >= 36) b.zeros(12).u32(colours);
    b.resize(size, 0);
    return b;
}

// The 12-byte OS/2 1.x header.
inline Bytes CoreHeader(unsigned w, unsigned h, unsigned bits) {
    Bytes b;
    b.u32(12).u16(w).u16(h).u16(1).u16(bits);
    return b;
}

// A "BM" file: file header, info (header + table), then the bits.
inline Bytes BmpFile(const std::vector<uint8_t>& info, const std::vector<uint8_t>& bits) {
    Bytes f;
    f.raw({'B', 'M'}).u32(uint32_t(14 + info.size() + bits.size())).u32(0);
    f.u32(uint32_t(14 + info.size()));
    f.add(info).add(bits);
    return f;
}
