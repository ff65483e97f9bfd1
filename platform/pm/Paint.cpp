// Invalid areas, the back-to-front paint batch, presentation spaces and the
// drawing calls on top-level surfaces.
#include "platform/pm/Font.h"
#include "platform/pm/PmInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pm {

// Collects the invalid parts of top levels, orders them into back-to-front paints and carries out
// drawing on the top levels' pixel buffers. InvalidateTopRect records areas; BuildPaintBatch or
// WinUpdateWindow splits them by window; WinBeginPaint turns a window's update into the clip of a
// new space. Drawing calls find the space by handle, shift window coordinates to top-level ones,
// clip, and add to the top level's Damage, which WinReleasePS reports before erasing the space.
// The y axis grows upwards while surface rows run downwards, so pixel access flips y.
static RECTL Clip(const RECTL& a, const RECTL& b) {
    RECTL r;
    if (!WinIntersectRect(0, &r, &a, &b)) return {};
    return r;
}

void ResizeSurface(Window* top) {
    // The backing store of an absurdly large window is cut (its drawing clips
    // there) rather than exhausting memory.
    LONG capW = std::max<LONG>(8192, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    LONG capH = std::max<LONG>(8192, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    // On a screen 1920 wide, a window 10000 wide gets a surface of 8192; drawing has to clip to
    // SurfaceW and SurfaceH, not to Cx and Cy.
    top->SurfaceW = std::min(top->Cx, capW);
    top->SurfaceH = std::min(top->Cy, capH);
    // The old picture is not kept: the surface is refilled with grey and the whole window becomes
    // the one invalid rectangle.
    top->Surface.assign(size_t(top->SurfaceW) * size_t(top->SurfaceH), 0xC0C0C0);
    top->Invalid.assign(1, RECTL{0, 0, top->Cx, top->Cy});
}

void InvalidateTopRect(Window* top, const RECTL& r) {
    RECTL c = Clip(r, RECTL{0, 0, top->Cx, top->Cy});
    if (WinIsRectEmpty(0, &c)) return;
    // Separate areas stay separate, so a title bar and a scroll bar changing
    // together do not repaint the client between them; past a few, the two
    // rectangles whose union grows least are merged.
    auto& v = top->Invalid;
    // If the union with a listed rectangle equals that rectangle, the new area lies inside it and
    // there is nothing to add.
    for (RECTL& r0 : v) {
        RECTL u;
        WinUnionRect(0, &u, &r0, &c);
        if (WinEqualRect(0, &u, &r0)) return;
    }
    v.push_back(c);
    constexpr size_t MaxRects = 8;
    while (v.size() > MaxRects) {
        auto area = [](const RECTL& a) {
            // Widening the first factor makes the whole product 64-bit.
            return int64_t(a.xRight - a.xLeft) * (a.yTop - a.yBottom);
        };
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t j = i + 1; j < v.size(); ++j) {
                RECTL u;
                WinUnionRect(0, &u, &v[i], &v[j]);
                // The pixels a merge would repaint needlessly; negative if the two overlap. Two 10
                // by 10 squares side by side give 200 - 100 - 100 = 0, and with a gap of 5 between
                // them 250 - 200 = 50, so the touching pair is merged first.
                int64_t grow = area(u) - area(v[i]) - area(v[j]);
                if (grow < best) best = grow, bi = i, bj = j;
            }
        WinUnionRect(0, &v[bi], &v[bi], &v[bj]);
        // bj is greater than bi, so erasing it does not move the merged rectangle.
        v.erase(v.begin() + long(bj));
    }
    System& s = Sys();
    if (s.Host && s.Host->Wake) s.Host->Wake();
}

// The windows meeting one invalid rectangle, back to front, each clipped to it.
// Each rectangle of a top level is painted on its own, so a window never paints
// outside what is invalid and nothing above it is left overwritten.
static void Collect(Window* w, const RECTL& inv, std::deque<std::pair<HWND, RECTL>>& out) {
    // A hidden or dying window takes its whole subtree out of the batch.
    if (!w || !(w->Style & WS_VISIBLE) || w->Destroying) return;
    RECTL vis = Clip(VisibleInTop(w), inv);
    if (WinIsRectEmpty(0, &vis)) return;
    // The parent goes in before its children and the children in list order, so later entries
    // paint over earlier ones.
    out.push_back({w->Handle, vis});
    for (HWND c : w->Children)
        Collect(Win(c), inv, out);
}

static void CollectAll(Window* top, const std::vector<RECTL>& inv,
                       std::deque<std::pair<HWND, RECTL>>& out) {
    // A window that meets two invalid rectangles is listed twice, once with each.
    for (const RECTL& r : inv)
        Collect(top, r, out);
}

bool BuildPaintBatch() {
    System& s = Sys();
    if (!s.Desktop) return false;
    for (HWND h : s.Desktop->Children) {
        Window* t = Win(h);
        // A hidden top level keeps its invalid list until a call finds it showing.
        if (!t || !IsShowing(t) || t->Invalid.empty()) continue;
        std::vector<RECTL> inv;
        // The list is emptied before the paints run, so areas invalidated during painting start a
        // new one.
        inv.swap(t->Invalid);
        CollectAll(t, inv, s.PaintBatch);
        // One batch holds one top level; the others wait for a later call.
        if (!s.PaintBatch.empty()) return true;
    }
    return false;
}

// Colours come back as 0xRRGGBB, and an unknown index gives black.
uint32_t IndexColour(LONG index) {
    switch (index) {
    case CLR_WHITE:
        return 0xFFFFFF;
    case CLR_BLACK:
        return 0x000000;
    case CLR_DEFAULT:
        return 0x000000;
    case CLR_BACKGROUND:
        return 0xFFFFFF;
    case CLR_BLUE:
        return 0x0000FF;
    case CLR_RED:
        return 0xFF0000;
    case CLR_PINK:
        return 0xFF00FF;
    case CLR_GREEN:
        return 0x00FF00;
    case CLR_CYAN:
        return 0x00FFFF;
    case CLR_YELLOW:
        return 0xFFFF00;
    case CLR_NEUTRAL:
        return 0x000000;
    case CLR_DARKGRAY:
        return 0x808080;
    case CLR_DARKBLUE:
        return 0x000080;
    case CLR_DARKRED:
        return 0x800000;
    case CLR_DARKPINK:
        return 0x800080;
    case CLR_DARKGREEN:
        return 0x008000;
    case CLR_DARKCYAN:
        return 0x008080;
    case CLR_BROWN:
        return 0x808000;
    case CLR_PALEGRAY:
        return 0xCCCCCC;
    case SYSCLR_BUTTONMIDDLE:
        return 0xCCCCCC;
    case SYSCLR_BUTTONLIGHT:
        return 0xFFFFFF;
    case SYSCLR_BUTTONDARK:
        return 0x808080;
    case SYSCLR_WINDOW:
        return 0xFFFFFF;
    case SYSCLR_WINDOWTEXT:
        return 0x000000;
    case SYSCLR_ACTIVETITLE:
        return 0x24508C;
    case SYSCLR_INACTIVETITLE:
        return 0xA8A8A8;
    case SYSCLR_ACTIVETITLETEXT:
        return 0xFFFFFF;
    case SYSCLR_INACTIVETITLETEXT:
        return 0x404040;
    case SYSCLR_DIALOGBACKGROUND:
        return 0xCCCCCC;
    case SYSCLR_SCROLLBAR:
        return 0xE2E2E2;
    case SYSCLR_BACKGROUND:
        return 0x3B6E8C;
    case SYSCLR_MENUTEXT:
        return 0x000000;
    case SYSCLR_ACTIVEBORDER:
        return 0xCCCCCC;
    case SYSCLR_INACTIVEBORDER:
        return 0xCCCCCC;
    case SYSCLR_WINDOWFRAME:
        return 0x404040;
    case SYSCLR_BUTTONDEFAULT:
        return 0x000000;
    case SYSCLR_DISABLEDTEXT:
        return 0x8C8C8C;
    case SYSCLR_HILITEBACKGROUND:
        return 0x24508C;
    case SYSCLR_HILITEFOREGROUND:
        return 0xFFFFFF;
    default:
        return 0x000000;
    }
}

// In RGB mode a value of 0 or more is the colour itself, cut to 24 bits. Negative values are
// looked up as indexes in both modes, so the SYSCLR_ constants work either way. 0xFF8000 is orange
// in RGB mode, but in index mode it matches no entry and gives black.
uint32_t ResolveColour(const PresSpace& ps, LONG colour) {
    if (colour < 0 || !ps.Rgb) return IndexColour(colour);
    return uint32_t(colour) & 0xFFFFFF;
}

// The map owns the space, so the pointer is good only until WinReleasePS erases the handle.
PresSpace* Space(HPS hps) {
    auto& m = Sys().Spaces;
    auto it = m.find(hps);
    return it == m.end() ? nullptr : it->second.get();
}

std::string WindowFont(HWND hwnd) {
    char buf[128] = {};
    // The flags are 0, so a font set on a parent is inherited. The stored value may lack a
    // terminator, hence the length limit when the string is built.
    ULONG got = WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof buf - 1, buf, 0);
    return got ? std::string(buf, strnlen(buf, got)) : std::string("9.WarpSans");
}

HPS NewSpace(HWND hwnd, bool paint, const RECTL* update) {
    System& s = Sys();
    Window* w = Win(hwnd);
    if (!w) return 0;
    auto ps = std::make_unique<PresSpace>();
    ps->Window = hwnd;
    ps->Paint = paint;
    ps->FontName = WindowFont(hwnd);
    // Only a showing window gets a Top and a clip. On a space without a Top, drawing calls do
    // nothing.
    if (Window* top = Top(w); top && IsShowing(w)) {
        ps->Top = top->Handle;
        WindowOrigin(w, ps->OriginX, ps->OriginY);
        LONG tx, ty;
        WindowOrigin(top, tx, ty);
        // Both origins share one base, so the difference is the window's place inside its top
        // level: 300 and 200 give 100.
        ps->OriginX -= tx;
        ps->OriginY -= ty;
        ps->Clip = VisibleInTop(w);
        // WinGetPS passes no update and may draw on all of the visible part; a paint is held to
        // its update rectangle.
        if (update) ps->Clip = Clip(ps->Clip, *update);
    }
    HPS h = s.NextSpace++;
    s.Spaces[h] = std::move(ps);
    return h;
}

// Both windows are looked up at each call, because either may be destroyed while the space is
// held. Null tells the caller to draw nothing.
static Window* SurfaceOf(PresSpace* ps) {
    if (!ps || !ps->Top) return nullptr;
    Window* t = Win(ps->Top);
    if (!t || t->Surface.empty() || !Win(ps->Window)) return nullptr;
    return t;
}

void AddDamage(Window* top, const RECTL& r) {
    RECTL c = Clip(r, RECTL{0, 0, top->SurfaceW, top->SurfaceH});
    // Damage is one rectangle, so two small drawings far apart also report the area between them.
    WinUnionRect(0, &top->Damage, &top->Damage, &c);
}

void FlushDamage(Window* top) {
    if (WinIsRectEmpty(0, &top->Damage)) return;
    RECTL d = top->Damage;
    // Cleared before the notice goes out, so anything drawn during the call counts as new damage.
    top->Damage = {};
    NotifyTop(top->Handle, TopDamaged, d);
}

void FillTop(Window* top, const RECTL& r, const RECTL& clip, uint32_t rgb) {
    // The last clip keeps the row writes inside the buffer, as the window may be larger than its
    // surface.
    RECTL c = Clip(Clip(r, clip), RECTL{0, 0, top->SurfaceW, top->SurfaceH});
    AddDamage(top, c);
    for (LONG y = c.yBottom; y < c.yTop; ++y) {
        // On a surface 100 high, y 0 is row 99 and y 99 is row 0.
        uint32_t* row = top->Surface.data() + size_t(top->SurfaceH - 1 - y) * size_t(top->SurfaceW);
        std::fill(row + c.xLeft, row + c.xRight, rgb);
    }
}

// Records no damage; GpiLine does that once for the whole line.
static void Plot(Window* top, const RECTL& clip, LONG x, LONG y, uint32_t rgb) {
    if (x < clip.xLeft || x >= clip.xRight || y < clip.yBottom || y >= clip.yTop || x < 0 ||
        y < 0 || x >= top->SurfaceW || y >= top->SurfaceH)
        return;
    top->Surface[size_t(top->SurfaceH - 1 - y) * size_t(top->SurfaceW) + size_t(x)] = rgb;
}

} // namespace pm

using namespace pm;

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL) {
    System& s = Sys();
    if (hwnd == HWND_DESKTOP || hwnd == 0) {
        if (s.Desktop)
            for (HWND h : s.Desktop->Children)
                if (Window* t = Win(h)) InvalidateTopRect(t, RECTL{0, 0, t->Cx, t->Cy});
        return TRUE;
    }
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    Window* top = Top(w);
    // A hidden window has nothing on the surface to repaint, so the call succeeds without
    // recording an area.
    if (!top || !IsShowing(w)) return TRUE;
    RECTL r = prcl ? *prcl : RECTL{0, 0, w->Cx, w->Cy};
    LONG ox, oy, tx, ty;
    WindowOrigin(w, ox, oy);
    WindowOrigin(top, tx, ty);
    WinOffsetRect(0, &r, ox - tx, oy - ty);
    // Clipped to the visible part, so a child cannot invalidate areas outside what it shows.
    InvalidateTopRect(top, Clip(r, VisibleInTop(w)));
    return TRUE;
}

BOOL WinValidateRect(HWND hwnd, const RECTL*, BOOL) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    // Drops the update already handed to this window; areas still listed in its top level's
    // Invalid are painted later.
    w->PaintUpdate = {};
    return TRUE;
}

BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    RECTL r = w->PaintUpdate;
    LONG ox, oy, tx = 0, ty = 0;
    WindowOrigin(w, ox, oy);
    if (Window* top = Top(w)) WindowOrigin(top, tx, ty);
    // PaintUpdate is kept in top-level coordinates; this shifts it back to the window's own.
    WinOffsetRect(0, &r, -(ox - tx), -(oy - ty));
    if (prcl) *prcl = WinIsRectEmpty(0, &w->PaintUpdate) ? RECTL{} : r;
    return WinIsRectEmpty(0, &w->PaintUpdate) ? FALSE : TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    // Paint what is due for the window's top level now, back to front.
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    Window* top = Top(w);
    if (!top || top->Invalid.empty()) return TRUE;
    std::deque<std::pair<HWND, RECTL>> batch;
    std::vector<RECTL> inv;
    // Taken out first, so invalidations made by the WM_PAINT handlers are kept for a later round.
    inv.swap(top->Invalid);
    CollectAll(top, inv, batch);
    // Each handle is looked up again, since an earlier WM_PAINT may have destroyed a window
    // further down the batch.
    for (auto& [h, r] : batch)
        if (Window* c = Win(h)) {
            // Set just before each send, because WinBeginPaint uses it up and the same window may
            // come again with another rectangle.
            c->PaintUpdate = r;
            WinSendMsg(h, WM_PAINT, nullptr, nullptr);
        }
    return TRUE;
}

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    RECTL update = w->PaintUpdate;
    // Taking the update validates the window; a second call without a new update gets a space with
    // an empty clip.
    w->PaintUpdate = {};
    HPS h = NewSpace(hwnd, true, &update);
    if (hps)
        if (PresSpace* given = Space(hps)) { // drawing attributes carry over from the given space
            PresSpace* ps = Space(h);
            ps->Rgb = given->Rgb;
            ps->Colour = given->Colour;
        }
    if (prclPaint) {
        PresSpace* ps = Space(h);
        // The caller receives the clip in window coordinates. An empty one is given as zeros, not
        // as a shifted empty rectangle.
        RECTL r = ps->Clip;
        if (!WinIsRectEmpty(0, &r))
            WinOffsetRect(0, &r, -ps->OriginX, -ps->OriginY);
        else
            r = {};
        *prclPaint = r;
    }
    return h;
}

HPS WinGetPS(HWND hwnd) {
    return NewSpace(hwnd, false, nullptr);
}

// Ending a paint releases its space like any other: the surface is shown either way.
BOOL WinEndPaint(HPS hps) {
    return WinReleasePS(hps);
}

BOOL WinReleasePS(HPS hps) {
    PresSpace* ps = Space(hps);
    if (!ps) return FALSE;
    // Damage belongs to the top level, so this also reports what other open spaces have drawn
    // there so far.
    if (Window* top = Win(ps->Top)) FlushDamage(top);
    Sys().Spaces.erase(hps);
    return TRUE;
}

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor) {
    PresSpace* ps = Space(hps);
    if (!ps || !prcl) return FALSE;
    // A space with no surface is no error: nothing is drawn and the result is still TRUE.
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
    // CLR_DEFAULT as the background leaves the interior untouched; GpiBox relies on this for a
    // plain outline.
    if (clrBack != CLR_DEFAULT && !WinIsRectEmpty(0, &inner)) WinFillRect(hps, &inner, clrBack);
    // Left, right, bottom and top strips overlap at the corners, which does not show because all
    // have one colour.
    RECTL edges[4] = {{r.xLeft, r.yBottom, r.xLeft + cx, r.yTop},
                      {r.xRight - cx, r.yBottom, r.xRight, r.yTop},
                      {r.xLeft, r.yBottom, r.xRight, r.yBottom + cy},
                      {r.xLeft, r.yTop - cy, r.xRight, r.yTop}};
    for (auto& e : edges)
        WinFillRect(hps, &e, clrFore);
    return TRUE;
}

BOOL GpiSetColor(HPS hps, LONG lColor) {
    PresSpace* ps = Space(hps);
    if (!ps) return FALSE;
    ps->Colour = lColor;
    return TRUE;
}

LONG GpiQueryColor(HPS hps) {
    PresSpace* ps = Space(hps);
    return ps ? ps->Colour : CLR_DEFAULT;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor) {
    PresSpace* ps = Space(hps);
    if (!ps) return FALSE;
    ps->BackColour = lColor;
    return TRUE;
}

BOOL GpiMove(HPS hps, const POINTL* pptl) {
    PresSpace* ps = Space(hps);
    if (!ps || !pptl) return FALSE;
    ps->Pos = *pptl;
    return TRUE;
}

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
        // From (0,0) to (4,2), dx is 4, dy is -2 and the error starts at 2. The loop plots (0,0),
        // (1,1), (2,1), (3,2) and (4,2), stepping x each time and y only when twice the error is
        // at most dx.
        int64_t err = dx + dy;
        // The whole bounding box is recorded up front. The 1 is added because rectangles leave out
        // their right and top edge.
        AddDamage(top, Clip(RECTL{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1,
                                  std::max(y0, y1) + 1},
                            ps->Clip));
        // Horizontal and vertical lines and single points become a fill, whose cost is bounded by
        // the clip and not by the line's length.
        if (x0 == x1 || y0 == y1) {
            RECTL r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
            FillTop(top, r, ps->Clip, rgb);
        } else {
            LONG x = x0, y = y0;
            // dy is negative, so dx - dy is the sum of both distances, an upper limit on the
            // steps; the end point normally breaks the loop earlier.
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
    // The position moves even when there was no surface to draw on, so a chain of lines keeps its
    // shape.
    ps->Pos = *pptl;
    return GPI_OK;
}

LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG, LONG) {
    PresSpace* ps = Space(hps);
    if (!ps || !pptl) return GPI_ERROR;
    // Both corners belong to the box: (2,3) to (5,7) gives a rectangle from (2,3) to (6,8), 4 by 5
    // pixels. The current position is left where it was.
    RECTL r{std::min(ps->Pos.x, pptl->x), std::min(ps->Pos.y, pptl->y),
            std::max(ps->Pos.x, pptl->x) + 1, std::max(ps->Pos.y, pptl->y) + 1};
    if (lControl == DRO_FILL || lControl == DRO_OUTLINEFILL) WinFillRect(hps, &r, ps->Colour);
    if (lControl == DRO_OUTLINE || lControl == DRO_OUTLINEFILL)
        WinDrawBorder(hps, &r, 1, 1, ps->Colour, CLR_DEFAULT, 0);
    return GPI_OK;
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG, LONG lFormat, LONG, LONG, const LONG*) {
    PresSpace* ps = Space(hps);
    if (!ps) return FALSE;
    // A call with another format puts the space back into index mode.
    ps->Rgb = lFormat == LCOLF_RGB;
    return TRUE;
}

LONG GpiQueryRGBColor(HPS hps, ULONG, LONG lColorIndex) {
    PresSpace* ps = Space(hps);
    if (!ps) return -1;
    return LONG(ResolveColour(*ps, lColorIndex));
}

// ---- text ----

static size_t TextLength(LONG count, PCSZ text) {
    if (!text) return 0;
    // A negative count means text up to its terminator; a positive one is a limit and also stops
    // at a terminator.
    if (count < 0) return std::strlen(text);
    return strnlen(text, size_t(count));
}

LONG GpiCharStringAt(HPS hps, const POINTL* pptl, LONG lCount, PCSZ pchString) {
    PresSpace* ps = Space(hps);
    if (!ps || !pptl) return GPI_ERROR;
    auto chars = DecodeText(pchString, TextLength(lCount, pchString));
    Font& f = Font::Get(ps->FontName);
    if (Window* top = SurfaceOf(ps)) {
        // The given point is the left end of the baseline, so the damage below reaches down by the
        // descent and up by the ascent.
        LONG x = pptl->x + ps->OriginX, y = pptl->y + ps->OriginY;
        f.Draw(top->Surface.data(), top->SurfaceW, top->SurfaceH, ps->Clip, x, y, chars, 0,
               chars.size(), ResolveColour(*ps, ps->Colour));
        AddDamage(top,
                  Clip(RECTL{x, y - f.Descent(), x + f.Width(chars), y + f.Ascent()}, ps->Clip));
    }
    // Moves the position past the text, in window coordinates, so that more can follow on the same
    // baseline.
    ps->Pos = POINTL{pptl->x + f.Width(chars), pptl->y};
    return GPI_OK;
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints) {
    PresSpace* ps = Space(hps);
    if (!ps || !aptlPoints || lCount2 < 0) return FALSE;
    auto chars = DecodeText(pchString, TextLength(lCount1, pchString));
    Font& f = Font::Get(ps->FontName);
    LONG w = f.Width(chars);
    // Points relative to a text start of (0,0) on the baseline: top left, bottom left, top right,
    // bottom right, then where the next text would begin.
    POINTL box[TXTBOX_COUNT] = {
        {0, f.Ascent()}, {0, -f.Descent()}, {w, f.Ascent()}, {w, -f.Descent()}, {w, 0}};
    // A caller may ask for fewer points; entries beyond the fifth are not written.
    for (LONG i = 0; i < std::min<LONG>(lCount2, TXTBOX_COUNT); ++i)
        aptlPoints[i] = box[i];
    return TRUE;
}

// Draws or measures one line and returns the number of bytes it used, so a caller can wrap text by
// advancing its pointer by the result and calling again.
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
            // "E~xit" is kept as "Exit" with mnemonic 1, the place of the x. A tilde at the very
            // end marks nothing and is drawn.
            if (chars[i].Code == '~' && i + 1 < chars.size()) {
                // Only the first mark decides which character is underlined.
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
            if (chars[i].Code == ' ') lastBreak = i;
            w += f.Advance(chars[i].Code);
            // The first character is accepted even if it is too wide, so a caller that loops over
            // the lines makes progress.
            if (w > boxW && i > 0) {
                // A break falls on the last space passed; with none, the word itself is cut. In
                // "one two three" at 10 a character in a box of 100, the width passes 100 at index
                // 10 and the line ends at the space at index 7.
                end = lastBreak ? lastBreak : i;
                break;
            }
        }
        // Spaces at the break belong to neither line. In the same example next becomes 8, so the
        // following call begins at "three".
        size_t next = end;
        while (next < chars.size() && chars[next].Code == ' ')
            ++next;
        // Byte is the character's offset in the text as given, so the result stays right after
        // tildes are removed or when a character takes several bytes.
        consumed = next < chars.size() ? LONG(chars[next].Byte) : LONG(bytes);
    }
    LONG w = f.Width(chars, 0, end);
    LONG x = box.xLeft;
    // Centring wins if both it and right alignment are set, as DT_VCENTER does over DT_BOTTOM.
    if (flCmd & DT_CENTER)
        x = box.xLeft + (boxW - w) / 2;
    else if (flCmd & DT_RIGHT)
        x = box.xRight - w;
    LONG h = f.Height();
    LONG baseline = box.yTop - f.Ascent();
    // With a box from 0 to 20, a font height of 12 and a descent of 3, the baseline is 0 + 3 + 4 =
    // 7 and the text starts at 4.
    if (flCmd & DT_VCENTER)
        baseline = box.yBottom + f.Descent() + (boxH - h) / 2;
    else if (flCmd & DT_BOTTOM)
        baseline = box.yBottom + f.Descent();
    // Measuring leaves before the erase and the drawing, and only changes the caller's rectangle.
    if (flCmd & DT_QUERYEXTENT) {
        *prcl = RECTL{x, baseline - f.Descent(), x + w, baseline + f.Ascent()};
        return consumed;
    }
    if (flCmd & DT_ERASERECT)
        WinFillRect(hps, &box, clrBack == CLR_DEFAULT ? CLR_BACKGROUND : clrBack);
    Window* top = SurfaceOf(ps);
    // The count is returned even with nothing to draw on, so a wrapping loop still moves forward.
    if (!top) return consumed;
    // Greyed text uses the system colour whatever clrFore says, looked up directly so that RGB
    // mode has no effect on it.
    uint32_t fore = (flCmd & DT_HALFTONE)
                        ? IndexColour(SYSCLR_DISABLEDTEXT)
                        : ResolveColour(*ps, clrFore == CLR_DEFAULT ? CLR_BLACK : clrFore);
    // Text is cut at the caller's box as well as at the space's clip.
    RECTL clip = box;
    WinOffsetRect(0, &clip, ps->OriginX, ps->OriginY);
    clip = Clip(clip, ps->Clip);
    LONG tx = x + ps->OriginX, ty = baseline + ps->OriginY;
    f.Draw(top->Surface.data(), top->SurfaceW, top->SurfaceH, clip, tx, ty, chars, 0, end, fore);
    AddDamage(top, Clip(RECTL{tx, ty - f.Descent(), tx + w, ty + f.Ascent()}, clip));
    // The underline is drawn only if the marked character is on this line; without a mark,
    // SIZE_MAX fails the test.
    if (mnemonic < end || (flCmd & DT_UNDERSCORE)) {
        LONG ux = tx + (mnemonic < end ? f.Width(chars, 0, mnemonic) : 0);
        LONG uw = mnemonic < end ? f.Advance(chars[mnemonic].Code) : w;
        // A line one pixel high, two below the baseline coordinate.
        FillTop(top, RECTL{ux, ty - 2, ux + uw, ty - 1}, clip, fore);
    }
    return consumed;
}

// ---- presentation parameters ----

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
    Window* w = Win(hwnd);
    // Null data is accepted only with a length of 0, which stores an empty value.
    if (!w || (cbParam && !pbParam) || cbParam > 4096) return FALSE;
    auto* p = static_cast<const BYTE*>(pbParam);
    w->PresParams[id] = std::vector<BYTE>(p, p + cbParam);
    // Sent after the value is stored, so a handler that queries the parameter sees the new one.
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
    // Goes by handle and not through w, because the handler may have destroyed the window.
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
    Window* w = Win(hwnd);
    // Removing a parameter that is not set returns FALSE and sends no message.
    if (!w || !w->PresParams.erase(id)) return FALSE;
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs) {
    // The nearest window wins: both ids are tried at one level before its parent, so a window's
    // own id2 comes before an inherited id1.
    for (Window* w = Win(hwnd); w && w->Handle != HWND_DESKTOP && w->Handle != HWND_OBJECT;
         w = Win(w->Parent)) {
        for (ULONG id : {id1, id2}) {
            if (!id) continue;
            auto it = w->PresParams.find(id);
            if (it == w->PresParams.end()) continue;
            // A copy, so the conversion to RGB leaves the stored index as it was.
            std::vector<BYTE> value = it->second;
            bool isIndex = id == PP_BACKGROUNDCOLORINDEX || id == PP_FOREGROUNDCOLORINDEX;
            // A colour index converts to RGB unless the caller wants indexes kept.
            if (isIndex && value.size() >= 4 &&
                !((id == id1 && (fs & QPF_ID1COLORINDEX)) ||
                  (id == id2 && (fs & QPF_ID2COLORINDEX)))) {
                LONG index;
                std::memcpy(&index, value.data(), 4);
                uint32_t rgb = IndexColour(index);
                std::memcpy(value.data(), &rgb, 4);
            }
            if (pulId) *pulId = id;
            // A short buffer gets the first bytes only, and the result is that shortened length.
            ULONG n = std::min<ULONG>(cbBuf, ULONG(value.size()));
            if (n && pbBuf) std::memcpy(pbBuf, value.data(), n);
            return n;
        }
        // Without inheritance the search ends after the window's own two lookups.
        if (fs & QPF_NOINHERIT) break;
    }
    return 0;
}
