#pragma once
// A bottom-up 24-bit BMP file for benchmarks: every byte of its pixel data is
// its offset times step, so that pictures made with different steps differ.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qel::bench {

inline std::string WriteBmp24(const std::string& path, int32_t w, int32_t h, unsigned step) {
    const size_t row = (size_t(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> f(54 + row * size_t(h));
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            f[at + size_t(k)] = uint8_t(v >> 8 * k);
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1;
    f[28] = 24;
    for (size_t i = 54; i < f.size(); ++i)
        f[i] = uint8_t(i * step);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        std::fwrite(f.data(), 1, f.size(), out);
        std::fclose(out);
    }
    return path;
}

} // namespace qel::bench
