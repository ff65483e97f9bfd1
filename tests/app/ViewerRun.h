#pragma once
// The viewer on the headless desktop from outside: small generated pictures,
// a script run with its own configuration file, and what it printed and showed.
#include "tests/support/ProgramRun.h"
#include "tests/support/TempTree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <png.h>
#include <sstream>
#include <string>
#include <vector>

namespace qel::test {

inline void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char(v >> (8 * i));
}

// A BMP file's headers with room for its colour table and rows (zero bytes).
inline std::string BmpFile(int32_t w, int32_t h, int bits, size_t table, int32_t row) {
    std::string b(size_t(54 + table + size_t(row) * size_t(std::abs(h))), '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, uint32_t(54 + table));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    Put32(b, 22, uint32_t(h));
    b[26] = 1;
    b[28] = char(bits);
    return b;
}

// A 24-bit BMP file; rgb(x, y) gives 0xRRGGBB with y counted from the top row.
inline std::string Bmp24(int32_t w, int32_t h, const std::function<uint32_t(int, int)>& rgb,
                         bool topDown = false) {
    const int32_t row = (w * 3 + 3) / 4 * 4;
    std::string b = BmpFile(w, topDown ? -h : h, 24, 0, row);
    for (int y = 0; y < h; ++y) {
        const int stored = topDown ? y : h - 1 - y; // the file's row that holds picture row y
        for (int x = 0; x < w; ++x) {
            const uint32_t c = rgb(x, y);
            const size_t at = size_t(54 + stored * row + x * 3);
            b[at] = char(c);
            b[at + 1] = char(c >> 8);
            b[at + 2] = char(c >> 16);
        }
    }
    return b;
}

inline uint32_t Flat(int, int) {
    return 0x808080;
}

// A screenshot; At takes desktop coordinates (origin bottom-left).
struct Shot {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels; // 0xRRGGBB, top row first
    uint32_t At(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return 0xFFFFFFFF;
        return Pixels[size_t(Height - 1 - y) * size_t(Width) + size_t(x)];
    }
};

inline Shot ReadShot(const std::string& path) {
    Shot s;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return s;
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    std::vector<uint32_t> px(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return s;
    for (uint32_t& p : px)
        p &= 0xFFFFFF;
    s.Width = int32_t(image.width);
    s.Height = int32_t(image.height);
    s.Pixels = std::move(px);
    return s;
}

struct Rect {
    int32_t x = 0, y = 0, cx = 0, cy = 0;
};

struct ViewerRun {
    int Code = -1;
    std::vector<std::string> Titles; // "print title", without the "title: "
    std::vector<std::string> Tree;   // "print tree" lines, without the "tree: "
    std::string Out;                 // all of standard output
    std::string Err;

    // The rectangle of the first tree line that starts (after its indentation)
    // with the class and id given, e.g. "BitmapPane 11002".
    Rect Find(const std::string& classAndId) const {
        for (const std::string& line : Tree) {
            const size_t start = line.find_first_not_of(' ');
            if (line.compare(start, classAndId.size() + 1, classAndId + " ") != 0) continue;
            const size_t close = line.rfind('"');
            Rect r;
            std::sscanf(line.c_str() + close + 1, " %d,%d,%d,%d", &r.x, &r.y, &r.cx, &r.cy);
            return r;
        }
        ADD_FAILURE() << "no window " << classAndId;
        return {};
    }
};

// qel on the headless desktop with script, its configuration file in t.
inline ViewerRun RunViewer(const TempTree& t, const std::string& script,
                           std::vector<std::string> args, const std::string& desktop = "") {
    const std::string scriptFile = t.Path("script.txt");
    std::ofstream(scriptFile) << script;
    std::vector<std::string> words = {QEL_BINARY, "--backend=headless", "--script=" + scriptFile,
                                      "--config=" + t.Path("qelcfg.xml")};
    if (!desktop.empty()) words.push_back("--desktop=" + desktop);
    words.insert(words.end(), args.begin(), args.end());
    const Outcome o = RunProgram(words, t.Path("viewer.out"), t.Path("viewer.err"));
    ViewerRun r;
    r.Code = o.code;
    r.Out = o.out;
    r.Err = o.err;
    std::istringstream in(o.out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("title: ", 0) == 0) r.Titles.push_back(line.substr(7));
        if (line.rfind("tree: ", 0) == 0) r.Tree.push_back(line.substr(6));
    }
    return r;
}

// The centre of a window, as a script's "click X Y".
inline std::string ClickOn(const Rect& r) {
    return "click " + std::to_string(r.x + r.cx / 2) + " " + std::to_string(r.y + r.cy / 2) + "\n";
}

} // namespace qel::test
