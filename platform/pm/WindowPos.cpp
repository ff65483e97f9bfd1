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

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT || w->Destroying) return FALSE;
    // The request travels as an SWP so that the window procedure can change it in the two messages
    // below before anything is stored.
    SWP swp;
    swp.fl = fl;
    swp.x = x;
    swp.y = y;
    swp.cx = cx;
    swp.cy = cy;
    swp.hwnd = hwnd;
    swp.hwndInsertBehind = hwndInsertBehind;
    if ((fl & SWP_ACTIVATE) && w->Parent == HWND_DESKTOP && !(fl & SWP_ZORDER)) {
        // Activation brings the window up; as a z-order change a frame can adjust it.
        swp.fl |= SWP_ZORDER;
        swp.hwndInsertBehind = HWND_TOP;
    }
    if (IsFrame(w) && (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)))
        WinSendMsg(hwnd, WM_MINMAXFRAME, &swp, nullptr); // the frame fills in the place
    if (!(swp.fl & SWP_NOADJUST) && (swp.fl & (SWP_SIZE | SWP_MOVE | SWP_ZORDER)))
        WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, &swp, nullptr);
    // The handlers may have destroyed the window, so the pointer is looked up again, and the flags
    // are reread because they may have changed too.
    w = Win(hwnd);
    if (!w) return FALSE;
    fl = swp.fl;
    LONG oldCx = w->Cx, oldCy = w->Cy;
    bool wasShowing = IsShowing(w);
    bool isTop = w->Parent == HWND_DESKTOP;
    bool moved = (fl & SWP_MOVE) && (swp.x != w->X || swp.y != w->Y);
    swp.cx = ClampSize(swp.cx);
    swp.cy = ClampSize(swp.cy);
    // Compared after clamping, so asking for 40000 when the width is already 32767 does not count
    // as a resize.
    bool sized = (fl & SWP_SIZE) && (swp.cx != w->Cx || swp.cy != w->Cy);
    bool zorder = (fl & SWP_ZORDER) != 0;
    bool show = (fl & SWP_SHOW) && !(w->Style & WS_VISIBLE);
    bool hide = (fl & SWP_HIDE) && (w->Style & WS_VISIBLE);
    // Must run before the new geometry and style are stored, while the window still describes the
    // area it leaves.
    if ((moved || sized || zorder || hide) && wasShowing && !isTop) InvalidateArea(w);
    if (moved) {
        w->X = swp.x;
        w->Y = swp.y;
    }
    if (sized) {
        w->Cx = swp.cx;
        w->Cy = swp.cy;
    }
    bool restacked = false;
    if (zorder)
        if (Window* p = Win(w->Parent)) {
            // The copy tells a real change of order from a request that leaves the siblings as
            // they were; only the former reports TopRestacked.
            auto before = p->Children;
            InsertChild(p, hwnd, swp.hwndInsertBehind);
            restacked = before != p->Children;
        }
    if (show) w->Style |= WS_VISIBLE;
    if (hide) {
        w->Style &= ~WS_VISIBLE;
        ReleaseCapture(hwnd);
    }
    if (isTop && sized) ResizeSurface(w);
    if (!(fl & SWP_NOREDRAW) && IsShowing(w)) {
        if (isTop) {
            if (sized || show) InvalidateTopRect(w, RECTL{0, 0, w->Cx, w->Cy});
        } else if (moved || sized || zorder || show)
            InvalidateArea(w);
    }
    if (isTop) {
        ULONG what = (moved ? TopMoved : 0) | (sized ? TopSized | TopDamaged : 0) |
                     (restacked ? TopRestacked : 0) | (show ? TopShown : 0) |
                     (hide ? TopHidden : 0);
        NotifyTop(hwnd, what, sized ? RECTL{0, 0, w->Cx, w->Cy} : RECTL{});
    }
    // Messages go out once all state is stored, so handlers query the new values. Any of them may
    // destroy the window, hence the lookup before each later step.
    if (sized)
        WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(USHORT(oldCx), USHORT(oldCy)),
                   MPFROM2SHORT(USHORT(swp.cx), USHORT(swp.cy)));
    if (moved && Win(hwnd)) WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
    if ((show || hide) && Win(hwnd)) WinSendMsg(hwnd, WM_SHOW, MPFROMLONG(show ? 1 : 0), nullptr);
    if ((fl & SWP_ACTIVATE) && Win(hwnd)) {
        // Activating a child raises and activates its top-level window instead. The nested call
        // receives a window that is its own top, so it ends in ActivateTop.
        Window* top = Top(Win(hwnd));
        if (top && top->Handle != hwnd)
            WinSetWindowPos(top->Handle, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
        else if (top)
            ActivateTop(top->Handle);
    }
    if (hide && isTop && WinQueryActiveWindow(HWND_DESKTOP) == hwnd) ActivateNext(hwnd);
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
