// Presentation spaces: where a window draws (its top level's surface, its
// origin and clip) and the drawing attributes that go with it.
#include "platform/pm/System.h"

#include <cstring>

namespace pm {

namespace {

// Creates presentation spaces, hands them out by handle and drops them on release. NewSpace fixes
// font, origin and clip at creation, with the origin relative to the top level; the Gpi functions
// then work on whatever space the handle finds and report failure for an unknown one. Releasing a
// space also flushes the damage of its top level.
SpaceTable& S() {
    return State().Spaces;
}

} // namespace

PresSpace* Space(HPS hps) {
    auto& m = S().Live;
    auto it = m.find(hps);
    return it == m.end() ? nullptr : it->second.get();
}

std::string WindowFont(HWND hwnd) {
    char buf[128] = {};
    ULONG got = WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof buf - 1, buf, 0);
    // The length may count a terminating zero, which strnlen drops. With no value, or an empty
    // one, the default font applies.
    return got ? std::string(buf, strnlen(buf, got)) : std::string("9.WarpSans");
}

HPS NewSpace(HWND hwnd, bool paint, const RECTL* update) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    auto ps = std::make_unique<PresSpace>();
    ps->Window = hwnd;
    ps->Paint = paint;
    ps->FontName = WindowFont(hwnd);
    if (Window* top = Top(w); top && IsShowing(w)) {
        ps->Top = top->Handle;
        WindowOrigin(w, ps->OriginX, ps->OriginY);
        LONG tx, ty;
        WindowOrigin(top, tx, ty);
        ps->OriginX -= tx;
        ps->OriginY -= ty;
        ps->Clip = VisibleInTop(w);
        if (update) ps->Clip = Intersect(ps->Clip, *update);
    }
    HPS h = S().Next++;
    S().Live[h] = std::move(ps);
    return h;
}

} // namespace pm

using namespace pm;

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    RECTL update = w->PaintUpdate;
    // The update area is used up here: it clips this paint and is gone for the next.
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
        RECTL r = ps->Clip;
        // The clip is relative to the top level and the caller wants it relative to the window, so
        // a clip starting at 30 with an origin of 30 is reported from 0. An empty clip is reported
        // as all zeros.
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
    // The flush needs the space's Top, so it comes before the erase that frees the space.
    if (Window* top = Win(ps->Top)) FlushDamage(top);
    S().Live.erase(hps);
    return TRUE;
}

BOOL GpiSetColor(HPS hps, LONG lColor) {
    PresSpace* ps = Space(hps);
    if (!ps) return FALSE;
    ps->Colour = lColor;
    return TRUE;
}

BOOL GpiMove(HPS hps, const POINTL* pptl) {
    PresSpace* ps = Space(hps);
    if (!ps || !pptl) return FALSE;
    ps->Pos = *pptl;
    return TRUE;
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG, LONG lFormat, LONG, LONG, const LONG*) {
    PresSpace* ps = Space(hps);
    if (!ps) return FALSE;
    ps->Rgb = lFormat == LCOLF_RGB;
    return TRUE;
}

LONG GpiQueryRGBColor(HPS hps, ULONG, LONG lColorIndex) {
    PresSpace* ps = Space(hps);
    if (!ps) return -1;
    return LONG(ResolveColour(*ps, lColorIndex));
}
