// Invalid areas of the top levels and the back-to-front batch of paints that
// makes them valid again.
#include "platform/pm/System.h"

#include <algorithm>
#include <deque>

namespace pm {

namespace {

// Windows due for WM_PAINT, each with its update rectangle (top-level coordinates).
std::deque<std::pair<HWND, RECTL>>& Batch() {
    return State().PaintBatch;
}

} // namespace

void ResizeSurface(Window* top) {
    // The backing store of an absurdly large window is cut (its drawing clips
    // there) rather than exhausting memory.
    LONG capW = std::max<LONG>(8192, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    LONG capH = std::max<LONG>(8192, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    top->SurfaceW = std::min(top->Cx, capW);
    top->SurfaceH = std::min(top->Cy, capH);
    // Room for the screen from the start: a window resized within it keeps its
    // block and the pages already filled (the main window is placed twice as
    // it opens); pages beyond what is filled are never touched.
    const size_t pixels = size_t(top->SurfaceW) * size_t(top->SurfaceH);
    const size_t screen = size_t(std::max<LONG>(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 0)) *
                          size_t(std::max<LONG>(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 0));
    if (pixels <= screen && top->Surface.capacity() < screen) {
        top->Surface.clear();
        top->Surface.reserve(screen);
    }
    top->Surface.assign(pixels, 0xC0C0C0);
    top->Invalid.assign(1, RECTL{0, 0, top->Cx, top->Cy});
}

void InvalidateTopRect(Window* top, const RECTL& r) {
    RECTL c = Intersect(r, RECTL{0, 0, top->Cx, top->Cy});
    if (WinIsRectEmpty(0, &c)) return;
    // Separate areas stay separate, so a title bar and a scroll bar changing
    // together do not repaint the client between them; past a few, the two
    // rectangles whose union grows least are merged.
    auto& v = top->Invalid;
    for (RECTL& r0 : v) {
        RECTL u;
        WinUnionRect(0, &u, &r0, &c);
        if (WinEqualRect(0, &u, &r0)) return;
    }
    v.push_back(c);
    constexpr size_t MaxRects = 8;
    while (v.size() > MaxRects) {
        auto area = [](const RECTL& a) {
            return int64_t(a.xRight - a.xLeft) * (a.yTop - a.yBottom);
        };
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t j = i + 1; j < v.size(); ++j) {
                RECTL u;
                WinUnionRect(0, &u, &v[i], &v[j]);
                int64_t grow = area(u) - area(v[i]) - area(v[j]);
                if (grow < best) best = grow, bi = i, bj = j;
            }
        WinUnionRect(0, &v[bi], &v[bi], &v[bj]);
        v.erase(v.begin() + long(bj));
    }
    WakeHost();
}

// The windows meeting one invalid rectangle, back to front, each clipped to it.
// Each rectangle of a top level is painted on its own, so a window never paints
// outside what is invalid and nothing above it is left overwritten.
static void Collect(Window* w, const RECTL& inv, std::deque<std::pair<HWND, RECTL>>& out) {
    if (!w || !(w->Style & WS_VISIBLE) || w->Destroying) return;
    RECTL vis = Intersect(VisibleInTop(w), inv);
    if (WinIsRectEmpty(0, &vis)) return;
    out.push_back({w->Handle, vis});
    for (HWND c : w->Children)
        Collect(Win(c), inv, out);
}

static void CollectAll(Window* top, const std::vector<RECTL>& inv,
                       std::deque<std::pair<HWND, RECTL>>& out) {
    for (const RECTL& r : inv)
        Collect(top, r, out);
}

static bool BuildPaintBatch() {
    Window* desktop = Win(HWND_DESKTOP);
    if (!desktop) return false;
    for (HWND h : desktop->Children) {
        Window* t = Win(h);
        if (!t || !IsShowing(t) || t->Invalid.empty()) continue;
        std::vector<RECTL> inv;
        inv.swap(t->Invalid);
        CollectAll(t, inv, Batch());
        if (!Batch().empty()) return true;
    }
    return false;
}

bool NextPaint(HWND& hwnd) {
    while (!Batch().empty() || BuildPaintBatch()) {
        auto [h, r] = Batch().front();
        Batch().pop_front();
        if (Window* w = Win(h)) {
            w->PaintUpdate = r;
            hwnd = h;
            return true;
        }
    }
    return false;
}

bool PaintPending() {
    if (!Batch().empty()) return true;
    Window* desktop = Win(HWND_DESKTOP);
    for (HWND h : desktop ? desktop->Children : std::vector<HWND>{})
        if (Window* t = Win(h); t && IsShowing(t) && !t->Invalid.empty()) return true;
    return false;
}

void InvalidateArea(Window* w) {
    if (!IsShowing(w)) return;
    Window* top = Top(w);
    if (!top || top == w) return; // a top level's own area is the host's to uncover
    InvalidateTopRect(top, VisibleInTop(w));
}

void ForgetPaint(HWND h) {
    auto& b = Batch();
    b.erase(std::remove_if(b.begin(), b.end(), [h](auto& e) { return e.first == h; }), b.end());
}

} // namespace pm

using namespace pm;

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL) {
    if (hwnd == HWND_DESKTOP || hwnd == 0) {
        if (Window* desktop = Win(HWND_DESKTOP))
            for (HWND h : desktop->Children)
                if (Window* t = Win(h)) InvalidateTopRect(t, RECTL{0, 0, t->Cx, t->Cy});
        return TRUE;
    }
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    Window* top = Top(w);
    if (!top || !IsShowing(w)) return TRUE;
    RECTL r = prcl ? *prcl : RECTL{0, 0, w->Cx, w->Cy};
    LONG ox, oy, tx, ty;
    WindowOrigin(w, ox, oy);
    WindowOrigin(top, tx, ty);
    WinOffsetRect(0, &r, ox - tx, oy - ty);
    InvalidateTopRect(top, Intersect(r, VisibleInTop(w)));
    return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    // Paint what is due for the window's top level now, back to front.
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    Window* top = Top(w);
    if (!top || top->Invalid.empty()) return TRUE;
    std::deque<std::pair<HWND, RECTL>> batch;
    std::vector<RECTL> inv;
    inv.swap(top->Invalid);
    CollectAll(top, inv, batch);
    for (auto& [h, r] : batch)
        if (Window* c = Win(h)) {
            c->PaintUpdate = r;
            WinSendMsg(h, WM_PAINT, nullptr, nullptr);
        }
    return TRUE;
}
