// Drawing on top-level surfaces: fills, lines, boxes and text, each clipped to
// its space and noted as damage for the host.
#include "platform/pm/Font.h"
#include "platform/pm/PmInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pm {

// Draws into a top-level window's 32-bit pixel buffer through a presentation space. The drawing
// calls add the space's origin to get top-level coordinates, then limit the result to the space's
// clip and to the surface. Coordinates run bottom-up while rows are stored top-down, so height y
// is found in row SurfaceH - 1 - y. Painted areas gather in one damage rectangle, which goes to
// the host when flushed. A space whose window or surface is gone draws nothing, yet the calls
// still report success and text can still be measured.
static Window* SurfaceOf(PresSpace* ps) {
    if (!ps || !ps->Top) return nullptr;
    Window* t = Win(ps->Top);
    if (!t || t->Surface.empty() || !Win(ps->Window)) return nullptr;
    return t;
}

void AddDamage(Window* top, const RECTL& r) {
    RECTL c = Intersect(r, RECTL{0, 0, top->SurfaceW, top->SurfaceH});
    WinUnionRect(0, &top->Damage, &top->Damage, &c);
}

void FlushDamage(Window* top) {
    if (WinIsRectEmpty(0, &top->Damage)) return;
    RECTL d = top->Damage;
    // Cleared before the host is told, so damage added during the notification is kept for the
    // next flush.
    top->Damage = {};
    NotifyTop(top->Handle, TopDamaged, d);
}

void FillTop(Window* top, const RECTL& r, const RECTL& clip, uint32_t rgb) {
    RECTL c = Intersect(Intersect(r, clip), RECTL{0, 0, top->SurfaceW, top->SurfaceH});
    AddDamage(top, c);
    for (LONG y = c.yBottom; y < c.yTop; ++y) {
        uint32_t* row = top->Surface.data() + size_t(top->SurfaceH - 1 - y) * size_t(top->SurfaceW);
        std::fill(row + c.xLeft, row + c.xRight, rgb);
    }
}

static void Plot(Window* top, const RECTL& clip, LONG x, LONG y, uint32_t rgb) {
    if (x < clip.xLeft || x >= clip.xRight || y < clip.yBottom || y >= clip.yTop || x < 0 ||
        y < 0 || x >= top->SurfaceW || y >= top->SurfaceH)
        return;
    top->Surface[size_t(top->SurfaceH - 1 - y) * size_t(top->SurfaceW) + size_t(x)] = rgb;
}

} // namespace pm

using namespace pm;

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor) {
    PresSpace* ps = Space(hps);
    if (!ps || !prcl) return FALSE;
    if (Window* top = SurfaceOf(ps)) {
        RECTL r = *prcl;
        WinOffsetRect(0, &r, ps->OriginX, ps->OriginY);
        FillTop(top, r, ps->Clip, ResolveColour(*ps, lColor));
    }
    return TRUE;
}

BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                   ULONG) {
    if (!prcl) return FALSE;
    const RECTL& r = *prcl;
    RECTL inner{r.xLeft + cx, r.yBottom + cy, r.xRight - cx, r.yTop - cy};
    // The interior is filled just when a background is given and the edges leave room for one.
    if (clrBack != CLR_DEFAULT && !WinIsRectEmpty(0, &inner)) WinFillRect(hps, &inner, clrBack);
    // The four bars overlap in the corners, which does no harm as they share one colour.
    RECTL edges[4] = {{r.xLeft, r.yBottom, r.xLeft + cx, r.yTop},
                      {r.xRight - cx, r.yBottom, r.xRight, r.yTop},
                      {r.xLeft, r.yBottom, r.xRight, r.yBottom + cy},
                      {r.xLeft, r.yTop - cy, r.xRight, r.yTop}};
    for (auto& e : edges)
        WinFillRect(hps, &e, clrFore);
    return TRUE;
}

// Draws from the current position to pptl and makes pptl the new position, also when there is no
// surface, so a chain of calls stays consistent.
LONG GpiLine(HPS hps, const POINTL* pptl) {
    PresSpace* ps = Space(hps);
    if (!ps || !pptl) return GPI_ERROR;
    if (Window* top = SurfaceOf(ps)) {
        uint32_t rgb = ResolveColour(*ps, ps->Colour);
        LONG x0 = ps->Pos.x + ps->OriginX, y0 = ps->Pos.y + ps->OriginY;
        LONG x1 = pptl->x + ps->OriginX, y1 = pptl->y + ps->OriginY;
        // Bresenham, both end points drawn; a line that leaves the clip stops costing.
        int64_t dx = std::llabs(int64_t(x1) - x0), dy = -std::llabs(int64_t(y1) - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int64_t err = dx + dy;
        // The + 1 is there because rectangles exclude their right and top edges, while the line
        // includes both end points.
        AddDamage(top, Intersect(RECTL{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1,
                                       std::max(y0, y1) + 1},
                                 ps->Clip));
        if (x0 == x1 || y0 == y1) {
            RECTL r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
            FillTop(top, r, ps->Clip, rgb);
        } else {
            LONG x = x0, y = y0;
            // From (0,0) to (3,1), dx = 3, dy = -1 and err starts at 2; the pixels are (0,0),
            // (1,0), (2,1) and (3,1). The bound dx - dy, here 4, is an upper limit, and the break
            // at the end point ends the walk.
            for (int64_t steps = 0; steps <= dx - dy; ++steps) {
                Plot(top, ps->Clip, x, y, rgb);
                if (x == x1 && y == y1) break;
                int64_t e2 = 2 * err;
                if (e2 >= dy) {
                    err += dy;
                    x += sx;
                }
                if (e2 <= dx) {
                    err += dx;
                    y += sy;
                }
            }
        }
    }
    ps->Pos = *pptl;
    return GPI_OK;
}

// ---- text ----

static size_t TextLength(LONG count, PCSZ text) {
    if (!text) return 0;
    if (count < 0) return std::strlen(text);
    return strnlen(text, size_t(count));
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints) {
    PresSpace* ps = Space(hps);
    if (!ps || !aptlPoints || lCount2 < 0) return FALSE;
    auto chars = DecodeText(pchString, TextLength(lCount1, pchString));
    Font& f = Font::Get(ps->FontName);
    LONG w = f.Width(chars);
    // Points are relative to the start of the baseline: top left, bottom left, top right, bottom
    // right, and last the point where following text would start. A smaller lCount2 gets just the
    // first ones.
    POINTL box[TXTBOX_COUNT] = {
        {0, f.Ascent()}, {0, -f.Descent()}, {w, f.Ascent()}, {w, -f.Descent()}, {w, 0}};
    for (LONG i = 0; i < std::min<LONG>(lCount2, TXTBOX_COUNT); ++i)
        aptlPoints[i] = box[i];
    return TRUE;
}

LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd) {
    PresSpace* ps = Space(hps);
    if (!ps || !prcl) return 0;
    size_t bytes = TextLength(cchText, lpchText);
    auto chars = DecodeText(lpchText, bytes);
    // "~x" marks a mnemonic: the tilde is not drawn, the next character is underlined.
    size_t mnemonic = SIZE_MAX;
    if (flCmd & DT_MNEMONIC) {
        std::vector<TextChar> kept;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (chars[i].Code == '~' && i + 1 < chars.size()) {
                // "Save ~As" keeps "Save As" with mnemonic 5, an index into the kept text. Later
                // tildes are dropped too but do not move the mark; a tilde at the very end is
                // drawn as it is.
                if (mnemonic == SIZE_MAX) mnemonic = kept.size();
                continue;
            }
            kept.push_back(chars[i]);
        }
        chars.swap(kept);
    }
    Font& f = Font::Get(ps->FontName);
    const RECTL box = *prcl;
    LONG boxW = box.xRight - box.xLeft, boxH = box.yTop - box.yBottom;
    size_t end = chars.size();
    LONG consumed = LONG(bytes);
    if (flCmd & DT_WORDBREAK) {
        // One line: as many whole words as fit.
        LONG w = 0;
        size_t lastBreak = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            // The break is noted before the width test, so a word that just fits ends the line at
            // the space after it. With 10-pixel characters and a 50-pixel box, "one two" overflows
            // at index 5, ends at 3 and consumes 4 bytes.
            if (chars[i].Code == ' ') lastBreak = i;
            w += f.Advance(chars[i].Code);
            if (w > boxW && i > 0) {
                end = lastBreak ? lastBreak : i;
                break;
            }
        }
        size_t next = end;
        while (next < chars.size() && chars[next].Code == ' ')
            ++next;
        consumed = next < chars.size() ? LONG(chars[next].Byte) : LONG(bytes);
    }
    LONG w = f.Width(chars, 0, end);
    LONG x = box.xLeft;
    if (flCmd & DT_CENTER)
        x = box.xLeft + (boxW - w) / 2;
    else if (flCmd & DT_RIGHT)
        x = box.xRight - w;
    LONG h = f.Height();
    LONG baseline = box.yTop - f.Ascent();
    if (flCmd & DT_VCENTER)
        baseline = box.yBottom + f.Descent() + (boxH - h) / 2;
    else if (flCmd & DT_BOTTOM)
        baseline = box.yBottom + f.Descent();
    // Measures without painting: the caller's rectangle is replaced by the text's own, and this
    // works without a surface.
    if (flCmd & DT_QUERYEXTENT) {
        *prcl = RECTL{x, baseline - f.Descent(), x + w, baseline + f.Ascent()};
        return consumed;
    }
    if (flCmd & DT_ERASERECT)
        WinFillRect(hps, &box, clrBack == CLR_DEFAULT ? CLR_BACKGROUND : clrBack);
    Window* top = SurfaceOf(ps);
    if (!top) return consumed;
    uint32_t fore = (flCmd & DT_HALFTONE)
                        ? IndexColour(SYSCLR_DISABLEDTEXT)
                        : ResolveColour(*ps, clrFore == CLR_DEFAULT ? CLR_BLACK : clrFore);
    RECTL clip = box;
    WinOffsetRect(0, &clip, ps->OriginX, ps->OriginY);
    clip = Intersect(clip, ps->Clip);
    LONG tx = x + ps->OriginX, ty = baseline + ps->OriginY;
    f.Draw(top->Surface.data(), top->SurfaceW, top->SurfaceH, clip, tx, ty, chars, 0, end, fore);
    AddDamage(top, Intersect(RECTL{tx, ty - f.Descent(), tx + w, ty + f.Ascent()}, clip));
    // A mnemonic at or past end is not on this line and gets no mark here. One that is on the line
    // wins over DT_UNDERSCORE, which otherwise underlines the whole line.
    if (mnemonic < end || (flCmd & DT_UNDERSCORE)) {
        LONG ux = tx + (mnemonic < end ? f.Width(chars, 0, mnemonic) : 0);
        LONG uw = mnemonic < end ? f.Advance(chars[mnemonic].Code) : w;
        FillTop(top, RECTL{ux, ty - 2, ux + uw, ty - 1}, clip, fore);
    }
    return consumed;
}
