// Positions, sizes, visibility and the z-order of siblings.
#include "platform/pm/PmInternal.h"

#include <algorithm>

namespace pm {

// Sums X and Y up the parent chain and stops at the desktop or object window, whose own position
// does not count. A child at (10,20) in a top-level window at (100,50) gives (110,70). A null w
// leaves both results at 0.
void WindowOrigin(const Window* w, LONG& x, LONG& y) {
    x = y = 0;
    while (w && w->Handle != HWND_DESKTOP && w->Handle != HWND_OBJECT) {
        x += w->X;
        y += w->Y;
        w = Win(w->Parent);
    }
}

RECTL DesktopRect(const Window* w) {
    LONG x, y;
    WindowOrigin(w, x, y);
    return {x, y, x + w->Cx, y + w->Cy};
}

// Edges are half-open, so rectangles that only touch do not overlap: 0..10 and 10..20 give xLeft
// 10 and xRight 10, and the result is the all-zero rectangle.
RECTL Intersect(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
            std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
    if (r.xLeft >= r.xRight || r.yBottom >= r.yTop) r = {};
    return r;
}

// The result is in the coordinates of the top-level window. For a top-level window the loop does
// not run and its full rectangle comes back.
RECTL VisibleInTop(const Window* w) {
    // Walk up to the top level, clipping to each ancestor's rectangle.
    RECTL r{0, 0, w->Cx, w->Cy};
    const Window* c = w;
    while (c && c->Parent != HWND_DESKTOP) {
        const Window* p = Win(c->Parent);
        if (!p || p->Handle == HWND_OBJECT) return {};
        // Shifting into the parent's coordinates must come before the clip, because the parent's
        // rectangle starts at 0,0. A child 50 wide at x 80 in a parent 100 wide becomes 80..130
        // and is cut to 80..100.
        WinOffsetRect(0, &r, c->X, c->Y);
        r = Intersect(r, RECTL{0, 0, p->Cx, p->Cy});
        c = p;
    }
    return r;
}

// The upper bound lets a size fit the 16-bit halves that WM_SIZE carries; -5 becomes 0 and 40000
// becomes 32767.
LONG ClampSize(LONG v) {
    return std::clamp<LONG>(v, 0, 32767);
}

// Children runs from bottom to top: the front is the lowest sibling, the back the topmost.
// Removing the child first keeps it listed once, so the same call also restacks. With {A,B,C},
// putting A behind C gives {B,A,C}. A sibling that is not found puts the child on top.
void InsertChild(Window* parent, HWND child, HWND behind) {
    auto& v = parent->Children;
    v.erase(std::remove(v.begin(), v.end(), child), v.end());
    if (behind == HWND_BOTTOM) {
        v.insert(v.begin(), child);
        return;
    }
    auto it = std::find(v.begin(), v.end(), behind);
    if (behind == HWND_TOP || it == v.end())
        v.push_back(child);
    else
        v.insert(it, child); // directly behind (below) the named sibling
}

} // namespace pm

using namespace pm;

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
    return IsShowing(Win(hwnd)) ? TRUE : FALSE;
}

// ---- WinSetWindowPos in phases: the request adjusted, what it changes, the
// change carried out, what it shows repainted, who hears of it, activation ----

namespace {

struct PosChange {
    HWND Hwnd = 0;
    SWP Swp{}; // the request as adjusted, its size clamped
    LONG OldCx = 0, OldCy = 0;
    bool IsTop = false, WasShowing = false;
    bool Moved = false, Sized = false, ZOrder = false, Show = false, Hide = false;
    bool Restacked = false; // the z-order of the siblings did change
};

} // namespace

// The request as one SWP. Activation brings a top level up, as a z-order change
// a frame can adjust; a frame fills in the place of a minimise, maximise or
// restore; then the window may adjust the whole. nullptr when the window went.
static Window* AdjustRequest(Window* w, SWP& swp) {
    HWND hwnd = swp.hwnd;
    ULONG fl = swp.fl;
    if ((fl & SWP_ACTIVATE) && w->Parent == HWND_DESKTOP && !(fl & SWP_ZORDER)) {
        swp.fl |= SWP_ZORDER;
        swp.hwndInsertBehind = HWND_TOP;
    }
    if (IsFrame(w) && (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)))
        WinSendMsg(hwnd, WM_MINMAXFRAME, &swp, nullptr);
    if (!(swp.fl & SWP_NOADJUST) && (swp.fl & (SWP_SIZE | SWP_MOVE | SWP_ZORDER)))
        WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, &swp, nullptr);
    return Win(hwnd);
}

// What the adjusted request changes, against the window as it is.
static PosChange Changes(const Window* w, const SWP& swp) {
    PosChange c;
    c.Hwnd = swp.hwnd;
    c.Swp = swp;
    c.OldCx = w->Cx;
    c.OldCy = w->Cy;
    c.IsTop = w->Parent == HWND_DESKTOP;
    c.WasShowing = IsShowing(w);
    const ULONG fl = swp.fl;
    c.Moved = (fl & SWP_MOVE) && (swp.x != w->X || swp.y != w->Y);
    c.Swp.cx = ClampSize(swp.cx);
    c.Swp.cy = ClampSize(swp.cy);
    c.Sized = (fl & SWP_SIZE) && (c.Swp.cx != w->Cx || c.Swp.cy != w->Cy);
    c.ZOrder = (fl & SWP_ZORDER) != 0;
    c.Show = (fl & SWP_SHOW) && !(w->Style & WS_VISIBLE);
    c.Hide = (fl & SWP_HIDE) && (w->Style & WS_VISIBLE);
    return c;
}

// The new place and size; a top level's surface follows its size. A child's
// old area is repainted by what is under it.
static void MoveAndSize(Window* w, const PosChange& c) {
    if ((c.Moved || c.Sized || c.ZOrder || c.Hide) && c.WasShowing && !c.IsTop) InvalidateArea(w);
    if (c.Moved) {
        w->X = c.Swp.x;
        w->Y = c.Swp.y;
    }
    if (c.Sized) {
        w->Cx = c.Swp.cx;
        w->Cy = c.Swp.cy;
        if (c.IsTop) ResizeSurface(w);
    }
}

static void Restack(Window* w, PosChange& c) {
    if (!c.ZOrder) return;
    if (Window* p = Win(w->Parent)) {
        auto before = p->Children;
        InsertChild(p, c.Hwnd, c.Swp.hwndInsertBehind);
        c.Restacked = before != p->Children;
    }
}

// A hidden window loses the capture.
static void ShowOrHide(Window* w, const PosChange& c) {
    if (c.Show) w->Style |= WS_VISIBLE;
    if (c.Hide) {
        w->Style &= ~WS_VISIBLE;
        ReleaseCapture(c.Hwnd);
    }
}

// A top level repaints all of itself when it grows or appears (its surface
// was cleared); a child repaints the area it now covers.
static void InvalidateShown(Window* w, const PosChange& c) {
    if ((c.Swp.fl & SWP_NOREDRAW) || !IsShowing(w)) return;
    if (c.IsTop) {
        if (c.Sized || c.Show) InvalidateTopRect(w, RECTL{0, 0, w->Cx, w->Cy});
    } else if (c.Moved || c.Sized || c.ZOrder || c.Show)
        InvalidateArea(w);
}

// The host hears first, then the window: WM_SIZE, WM_MOVE, WM_SHOW (each
// handler may destroy it).
static void Announce(const Window* w, const PosChange& c) {
    const HWND hwnd = c.Hwnd;
    if (c.IsTop) {
        ULONG what = (c.Moved ? TopMoved : 0) | (c.Sized ? TopSized | TopDamaged : 0) |
                     (c.Restacked ? TopRestacked : 0) | (c.Show ? TopShown : 0) |
                     (c.Hide ? TopHidden : 0);
        NotifyTop(hwnd, what, c.Sized ? RECTL{0, 0, w->Cx, w->Cy} : RECTL{});
    }
    if (c.Sized)
        WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(USHORT(c.OldCx), USHORT(c.OldCy)),
                   MPFROM2SHORT(USHORT(c.Swp.cx), USHORT(c.Swp.cy)));
    if (c.Moved && Win(hwnd)) WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
    if ((c.Show || c.Hide) && Win(hwnd))
        WinSendMsg(hwnd, WM_SHOW, MPFROMLONG(c.Show ? 1 : 0), nullptr);
}

// Activating a child activates (and raises) its top level; a hidden active top
// level hands the activation on.
static void ActivateAfter(const PosChange& c) {
    const HWND hwnd = c.Hwnd;
    if ((c.Swp.fl & SWP_ACTIVATE) && Win(hwnd)) {
        Window* top = Top(Win(hwnd));
        if (top && top->Handle != hwnd)
            WinSetWindowPos(top->Handle, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
        else if (top)
            ActivateTop(top->Handle);
    }
    if (c.Hide && c.IsTop && WinQueryActiveWindow(HWND_DESKTOP) == hwnd) ActivateNext(hwnd);
}

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT || w->Destroying) return FALSE;
    SWP swp;
    swp.fl = fl;
    swp.x = x;
    swp.y = y;
    swp.cx = cx;
    swp.cy = cy;
    swp.hwnd = hwnd;
    swp.hwndInsertBehind = hwndInsertBehind;
    if (!(w = AdjustRequest(w, swp))) return FALSE;
    PosChange c = Changes(w, swp);
    MoveAndSize(w, c);
    Restack(w, c);
    ShowOrHide(w, c);
    InvalidateShown(w, c);
    Announce(w, c);
    ActivateAfter(c);
    return TRUE;
}

BOOL WinSetMultWindowPos(HAB, const SWP* pswp, ULONG cswp) {
    if (!pswp) return FALSE;
    BOOL ok = TRUE;
    // Entries take effect one by one, so a later one sees the z-order left by earlier ones. A
    // failure is remembered but neither stops the loop nor undoes anything; entries with no handle
    // are skipped.
    for (ULONG i = 0; i < cswp; ++i) {
        const SWP& s = pswp[i];
        if (!s.hwnd) continue;
        if (!WinSetWindowPos(s.hwnd, s.hwndInsertBehind, s.x, s.y, s.cx, s.cy, s.fl)) ok = FALSE;
    }
    return ok;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    Window* w = Win(hwnd);
    if (!w || !pswp) return FALSE;
    *pswp = SWP{};
    pswp->x = w->X;
    pswp->y = w->Y;
    pswp->cx = w->Cx;
    pswp->cy = w->Cy;
    pswp->hwnd = hwnd;
    if (w->Style & WS_MINIMIZED) pswp->fl |= SWP_MINIMIZE;
    if (w->Style & WS_MAXIMIZED) pswp->fl |= SWP_MAXIMIZE;
    if (!(w->Style & WS_VISIBLE)) pswp->fl |= SWP_HIDE;
    if (Window* p = Win(w->Parent)) {
        auto& v = p->Children;
        auto it = std::find(v.begin(), v.end(), hwnd);
        // Names the sibling just above, the form WinSetWindowPos accepts. In {A,B,C}, A reports B,
        // and C, having nothing above it, reports HWND_TOP.
        pswp->hwndInsertBehind = (it != v.end() && it + 1 != v.end()) ? *(it + 1) : HWND_TOP;
    }
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest) {
    Window* w = Win(hwnd);
    if (!w || !prclDest) return FALSE;
    *prclDest = RECTL{0, 0, w->Cx, w->Cy};
    return TRUE;
}

// A zero handle stands for the desktop. Points shift by the difference of the two origins: from
// (110,70) to (100,50), the point (5,5) becomes (15,25).
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
    Window* from = Win(hwndFrom ? hwndFrom : HWND_DESKTOP);
    Window* to = Win(hwndTo ? hwndTo : HWND_DESKTOP);
    if (!from || !to || !prgptl || cwpt < 0) return FALSE;
    LONG fx, fy, tx, ty;
    WindowOrigin(from, fx, fy);
    WindowOrigin(to, tx, ty);
    for (LONG i = 0; i < cwpt; ++i) {
        prgptl[i].x += fx - tx;
        prgptl[i].y += fy - ty;
    }
    return TRUE;
}
