// Edges, bevels, faces and arrows of the 3-D look.
#include "platform/pm/Look.h"

#include <algorithm>

namespace pm {

// Draws edges, bevels, button faces and arrows as one-colour rectangles, all passed through Fill
// to WinFillRect, with no state kept between calls. The y axis grows upwards, and a rectangle
// includes its left and bottom but not its right and top. Fill skips empty or reversed rectangles,
// so the callers need no check for areas too small to hold an edge.
static void Fill(HPS hps, LONG l, LONG b, LONG r, LONG t, LONG colour) {
    if (l >= r || b >= t) return;
    RECTL rc{l, b, r, t};
    WinFillRect(hps, &rc, colour);
}

void DrawPixel(HPS hps, LONG x, LONG y, LONG colour) {
    Fill(hps, x, y, x + 1, y + 1, colour);
}

void DrawEdge(HPS hps, const RECTL& r, bool raised) {
    LONG light = raised ? SYSCLR_BUTTONLIGHT : SYSCLR_BUTTONDARK;
    LONG dark = raised ? SYSCLR_BUTTONDARK : SYSCLR_BUTTONLIGHT;
    Fill(hps, r.xLeft, r.yTop - 1, r.xRight, r.yTop, light);          // top
    Fill(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yTop, light);        // left
    // Bottom starts one pixel in and right stops one short, so the two shared corners keep the
    // first colour.
    Fill(hps, r.xLeft + 1, r.yBottom, r.xRight, r.yBottom + 1, dark); // bottom
    Fill(hps, r.xRight - 1, r.yBottom, r.xRight, r.yTop - 1, dark);   // right
}

void DrawBevel(HPS hps, const RECTL& r, bool raised) {
    // Outer: light grey / black (raised); inner: white / dark grey.
    LONG outerLight = raised ? CLR_PALEGRAY : SYSCLR_BUTTONDARK;
    LONG outerDark = raised ? CLR_BLACK : SYSCLR_BUTTONLIGHT;
    Fill(hps, r.xLeft, r.yTop - 1, r.xRight, r.yTop, outerLight);
    Fill(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yTop, outerLight);
    Fill(hps, r.xLeft + 1, r.yBottom, r.xRight, r.yBottom + 1, outerDark);
    Fill(hps, r.xRight - 1, r.yBottom, r.xRight, r.yTop - 1, outerDark);
    RECTL in{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
    if (raised)
        DrawEdge(hps, in, true);
    else {
        // The sunken outer ring has already used the colours DrawEdge would give, so the inner
        // ring is drawn here with its own pair.
        Fill(hps, in.xLeft, in.yTop - 1, in.xRight, in.yTop, CLR_BLACK);
        Fill(hps, in.xLeft, in.yBottom, in.xLeft + 1, in.yTop, CLR_BLACK);
        Fill(hps, in.xLeft + 1, in.yBottom, in.xRight, in.yBottom + 1, CLR_PALEGRAY);
        Fill(hps, in.xRight - 1, in.yBottom, in.xRight, in.yTop - 1, CLR_PALEGRAY);
    }
}

void DrawButtonFace(HPS hps, const RECTL& r, bool pressed) {
    Fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, SYSCLR_BUTTONMIDDLE);
    // A pressed face gets a single one-pixel edge, dark at the top and left, in place of the
    // two-pixel bevel.
    if (pressed) {
        Fill(hps, r.xLeft, r.yTop - 1, r.xRight, r.yTop, SYSCLR_BUTTONDARK);
        Fill(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yTop, SYSCLR_BUTTONDARK);
        Fill(hps, r.xLeft + 1, r.yBottom, r.xRight, r.yBottom + 1, SYSCLR_BUTTONLIGHT);
        Fill(hps, r.xRight - 1, r.yBottom, r.xRight, r.yTop - 1, SYSCLR_BUTTONLIGHT);
    } else
        DrawBevel(hps, r, true);
}

void DrawArrow(HPS hps, const RECTL& r, ArrowDir dir, LONG colour) {
    LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
    // Size is the number of rows, at least 2. A 16 by 16 area gives 16 / 4 + 1 = 5 rows, 1, 3, 5,
    // 7 and 9 pixels wide from the tip, centred on (cx, cy).
    LONG size = std::max<LONG>(2, std::min(w, h) / 4 + 1);
    LONG cx = r.xLeft + w / 2, cy = r.yBottom + h / 2;
    for (LONG i = 0; i < size; ++i) {
        switch (dir) {
        case ArrowDir::Up:
            Fill(hps, cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1, colour);
            break;
        case ArrowDir::Down:
            Fill(hps, cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1, colour);
            break;
        case ArrowDir::Left:
            Fill(hps, cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1, colour);
            break;
        case ArrowDir::Right:
            Fill(hps, cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1, colour);
            break;
        }
    }
}

} // namespace pm
