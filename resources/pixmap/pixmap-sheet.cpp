// Contact sheet of the program's pictures for reviewing them: each one enlarged
// 8x and at its real size (plain and with the hover edge), then the toolbar
// as the program lays it out, at 1x and 3x, on the toolbar grey.
//   pixmap-sheet OUTPUT.png
#include "platform/host/headless/Headless.h"
#include "resources/PixelMaps.h"
#include "resources/ProgramIds.h"
#include "resources/ProgramToolbar.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using qel::res::PixelMap;

struct Rgb {
    uint8_t R, G, B;
};
// Grey has the same value as BackgroundRgb in PixFile.h, so a picture's background areas merge
// with the sheet around them.
constexpr Rgb Grey{0xCC, 0xCC, 0xCC}, White{0xFF, 0xFF, 0xFF}, Dark{0x80, 0x80, 0x80},
    Black{0, 0, 0}, Ink{0x40, 0x40, 0x40};

// Pixels are three bytes each, top row first and without row padding, so (x, y) starts at byte (y
// * Width + x) * 3: on a canvas 10 wide, (2, 1) starts at byte 36.
struct Canvas {
    int Width, Height;
    std::vector<uint8_t> Data;
    Canvas(int w, int h) : Width(w), Height(h), Data(size_t(w) * h * 3) { Fill(0, 0, w, h, Grey); }
    // Drops pixels outside the canvas; Fill, Map and Scaled all draw through here, so a shape that
    // overhangs an edge is clipped.
    void Put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return;
        uint8_t* p = &Data[(size_t(y) * Width + x) * 3];
        p[0] = c.R, p[1] = c.G, p[2] = c.B;
    }
    // Unlike Put, this does not check its range: x and y must lie on the canvas.
    Rgb Get(int x, int y) const {
        const uint8_t* p = &Data[(size_t(y) * Width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    void Fill(int x, int y, int w, int h, Rgb c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Put(i, j, c);
    }
    // Enlarges by repetition: at scale 8, target columns 0 to 7 all read source column 0.
    void Map(const PixelMap& m, int x, int y, int scale) {
        for (int j = 0; j < m.Height * scale; ++j)
            for (int i = 0; i < m.Width * scale; ++i) {
                const uint8_t* p = m.Rgb + (size_t(j / scale) * m.Width + i / scale) * 3;
                Put(x + i, y + j, {p[0], p[1], p[2]});
            }
    }
    // The toolbar button's hover edge on its outermost pixels.
    void RaisedEdge(int x, int y, int w, int h) {
        Fill(x, y, 1, h, White);
        Fill(x, y, w, 1, White);
        // The dark sides come last and so own the top right and bottom left corners. The edge
        // overwrites picture pixels, so it has to be drawn after Map.
        Fill(x + w - 1, y, 1, h, Dark);
        Fill(x, y + h - 1, w, 1, Dark);
    }
    void Scaled(const Canvas& from, int x, int y, int scale) {
        for (int j = 0; j < from.Height * scale; ++j)
            for (int i = 0; i < from.Width * scale; ++i)
                Put(x + i, y + j, from.Get(i / scale, j / scale));
    }
};

// Digits 3x5 for the id labels, one row per 3 bits.
void Number(Canvas& c, int x, int y, uint32_t n, int scale) {
    // Each octal digit is one row, top row first, its high bit the left column: 026227 is the 1,
    // with rows .#., ##., .#., .#., ###.
    static const uint16_t glyphs[10] = {075557, 026227, 071747, 071717, 055711,
                                        074717, 074757, 071111, 075757, 075717};
    std::string s = std::to_string(n);
    for (char ch : s) {
        uint16_t g = glyphs[ch - '0'];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (g >> ((4 - row) * 3 + (2 - col)) & 1)
                    c.Fill(x + col * scale, y + row * scale, scale, scale, Ink);
        // Three columns and one blank, so a five-digit id at scale 2 advances 40 pixels.
        x += 4 * scale;
    }
}

const uint32_t Separator = qel::ui::SeparatorId;
// The program's toolbar table in its order, up to the end mark.
const std::vector<uint32_t> ToolbarOrder = [] {
    std::vector<uint32_t> order;
    // The end mark is the entry with command id 0, so a separator's id must not be 0 or the list
    // would stop there.
    for (const qel::ui::ToolbarItem* item = qel::ui::ProgramToolbarItems; item->CommandId; ++item)
        order.push_back(item->CommandId);
    return order;
}();

// Every non-separator id in ToolbarOrder must have a picture, since the lookups are dereferenced
// unchecked; main makes sure of that before calling.
Canvas Toolbar(bool raised) {
    int width = 8;
    for (uint32_t id : ToolbarOrder)
        width += id == Separator ? 7 : qel::res::FindPixelMap(id)->Width;
    // Buttons start at x = 9 and y = 1, so one grey column stays free at the right, and a picture
    // 22 high leaves one grey row above and below.
    Canvas bar(width + 2, 22 + 2);
    // Grip: a raised box inset by 2.
    bar.Fill(3, 3, 1, 18, White);
    bar.Fill(3, 3, 4, 1, White);
    bar.Fill(6, 3, 1, 18, Black);
    bar.Fill(3, 20, 4, 1, Black);
    int x = 9;
    for (uint32_t id : ToolbarOrder) {
        if (id == Separator) { // etched groove inset by 2
            bar.Fill(x + 2, 3, 1, 18, Dark);
            bar.Fill(x + 2, 3, 3, 1, Dark);
            bar.Fill(x + 4, 3, 1, 18, White);
            bar.Fill(x + 2, 20, 3, 1, White);
            x += 7;
            continue;
        }
        const PixelMap& m = *qel::res::FindPixelMap(id);
        bar.Map(m, x, 1, 1);
        if (raised) bar.RaisedEdge(x, 1, m.Width, m.Height);
        x += m.Width;
    }
    return bar;
}

// Through the headless host's writer, the one PNG writer of the program.
bool WritePng(const char* path, const Canvas& c) {
    qel::headless::Image image;
    image.Width = c.Width;
    image.Height = c.Height;
    image.Pixels.resize(size_t(c.Width) * c.Height);
    // Packs each pixel as 0xRRGGBB, with the top byte zero.
    for (size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] =
            uint32_t(c.Data[i * 3]) << 16 | uint32_t(c.Data[i * 3 + 1]) << 8 | c.Data[i * 3 + 2];
    std::string error;
    return qel::headless::WritePng(image, path, error);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pixmap-sheet OUTPUT.png\n";
        return 2;
    }
    // Has to precede the Toolbar calls and the filling of order, which rely on each lookup
    // succeeding.
    for (uint32_t id : ToolbarOrder)
        if (id != Separator && !qel::res::FindPixelMap(id)) {
            std::cerr << "pixmap-sheet: no picture " << id << "\n";
            return 1;
        }
    std::vector<const PixelMap*> order;
    for (uint32_t id : ToolbarOrder)
        if (id != Separator) order.push_back(qel::res::FindPixelMap(id));
    // Skipping the command range keeps toolbar pictures from appearing twice; the icon's id,
    // 11000, lies outside it and is added.
    for (const PixelMap& m : qel::res::PixelMaps())
        if (m.Id < qel::ids::FirstCommand || m.Id > qel::ids::LastCommand) order.push_back(&m);

    const int columns = 4, gap = 16;
    int cell = 0;
    // Cells are square and sized for the largest side of any picture at 8x, so the columns line
    // up.
    for (const PixelMap* m : order)
        cell = std::max({cell, m->Width * 8, m->Height * 8});
    int cellHeight = cell + 8 + 40 + 14;
    // Rounds up: 13 pictures in 4 columns give 16 / 4 = 4 rows.
    int rows = int(order.size() + columns - 1) / columns;
    Canvas plain = Toolbar(false), raised = Toolbar(true);
    // Wide enough for the grid or a 3x bar, whichever is wider; the two 1x bars side by side need
    // less than the 3x one.
    int width = std::max(gap + columns * (cell + gap), gap + plain.Width * 3 + gap);
    int barsTop = gap + rows * (cellHeight + gap);
    // With bars 24 high, this reserves 256 pixels below barsTop; the bars and the gaps between
    // them take 24 + 16 + 72 + 16 + 72 = 200.
    Canvas sheet(width, barsTop + plain.Height * 2 + gap + plain.Height * 3 * 2 + gap * 3);

    for (size_t i = 0; i < order.size(); ++i) {
        const PixelMap& m = *order[i];
        int x = gap + int(i % columns) * (cell + gap),
            y = gap + int(i / columns) * (cellHeight + gap);
        sheet.Map(m, x, y, 8);
        // Measured from this picture's own height, not the cell's, so the small copies sit 8
        // pixels below the enlargement even when the picture is shorter than the largest.
        int small = y + m.Height * 8 + 8;
        sheet.Map(m, x, small, 1);
        sheet.Map(m, x + m.Width + 8, small, 1);
        sheet.RaisedEdge(x + m.Width + 8, small, m.Width, m.Height);
        sheet.Map(m, x + 2 * (m.Width + 8), small, 2);
        Number(sheet, x, small + 2 * m.Height + 4, m.Id, 2);
    }
    int y = barsTop;
    sheet.Scaled(plain, gap, y, 1);
    sheet.Scaled(raised, gap + plain.Width + gap, y, 1);
    y += plain.Height + gap;
    sheet.Scaled(plain, gap, y, 3);
    y += plain.Height * 3 + gap;
    sheet.Scaled(raised, gap, y, 3);

    if (!WritePng(argv[1], sheet)) {
        std::cerr << argv[1] << ": cannot write the picture\n";
        return 1;
    }
    return 0;
}
