// WinTrackRect: the modal loop that moves or sizes a rectangle with the pointer
// or the keys, and the tracking layer that shows its outline.
#include "platform/pm/System.h"

#include <algorithm>

namespace pm {

namespace {

// Runs a modal loop in which the pointer or the keys move or size a rectangle, and keeps its
// outline as pixels for display. TrackRect gathers input into offsets from the start; after a
// change its update step snaps them, builds the rectangle, constrains it and has DrawTrackingLayer
// redraw the outline, which TrackingLayer then exposes. They share the session's one Tracking,
// whose Active flag turns away a second loop. The caller's rectangle is written only when the
// tracking is accepted.
Tracking& Tr() {
    return State().Track;
}

} // namespace

bool TrackingLayer(LayerView& view) {
    Tracking& s = Tr();
    if (!s.Active || s.Pixels.empty()) return false;
    const RECTL& r = s.LayerRect;
    // The view points into s.Pixels, so it is good only until DrawTrackingLayer fills them anew.
    view = LayerView{r.xLeft,         r.yBottom,         r.xRight - r.xLeft, r.yTop - r.yBottom,
                     s.Pixels.data(), r.xRight - r.xLeft};
    return true;
}
// The outline of rect, a two-pixel inverting frame, kept as the pixels of the
// desktop part it covers; the host is told which area changed.
static void DrawTrackingLayer(bool active, const RECTL& rect) {
    Tracking& s = Tr();
    // Kept for the damage, which must cover where the outline was as well as where it is now. On
    // the closing call the new area is empty and the old one alone is reported.
    RECTL old = s.LayerRect;
    RECTL desk{0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
               WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
    RECTL area{};
    if (active) WinIntersectRect(0, &area, &rect, &desk);
    s.LayerRect = area;
    LONG w = area.xRight - area.xLeft, h = area.yTop - area.yBottom;
    s.Pixels.assign(size_t(std::max<LONG>(w, 0)) * size_t(std::max<LONG>(h, 0)), 0);
    auto invert = [&](LONG x, LONG y) {
        // Points outside the visible area are dropped, which clips the frame at the desktop's
        // edge. The pixels start with the top row, so y = yTop - 1 goes to row 0.
        if (x >= area.xLeft && x < area.xRight && y >= area.yBottom && y < area.yTop)
            s.Pixels[size_t(area.yTop - 1 - y) * size_t(w) + size_t(x - area.xLeft)] ^= 0xFFFFFF;
    };
    if (w > 0 && h > 0) {
        for (LONG x = std::max(rect.xLeft, area.xLeft); x < std::min(rect.xRight, area.xRight); ++x)
            for (int k = 0; k < 2; ++k) {
                invert(x, rect.yBottom + k);
                invert(x, rect.yTop - 1 - k);
            }
        // The sides leave out the two rows at each end that the loop above has drawn, because
        // inverting the corners twice would clear them again.
        for (LONG y = std::max(rect.yBottom + 2, area.yBottom);
             y < std::min(rect.yTop - 2, area.yTop); ++y)
            for (int k = 0; k < 2; ++k) {
                invert(rect.xLeft + k, y);
                invert(rect.xRight - 1 - k, y);
            }
    }
    TrackingChange c{active, s.Window, rect, {}};
    WinUnionRect(0, &c.Damage, &old, &area);
    NotifyTracking(c);
}

static void Constrain(RECTL& r, const TRACKINFO& ti, ULONG edges) {
    LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
    LONG minW = std::max<LONG>(ti.ptlMinTrackSize.x, 0),
         minH = std::max<LONG>(ti.ptlMinTrackSize.y, 0);
    LONG maxW = ti.ptlMaxTrackSize.x > 0 ? ti.ptlMaxTrackSize.x : INT32_MAX / 4;
    LONG maxH = ti.ptlMaxTrackSize.y > 0 ? ti.ptlMaxTrackSize.y : INT32_MAX / 4;
    // When the limits conflict the minimum wins, and clamp gets them in order: a minimum of 200
    // with a maximum of 150 gives 200.
    LONG nw = std::clamp(w, minW, std::max(minW, maxW)),
         nh = std::clamp(h, minH, std::max(minH, maxH));
    // The dragged edge gives way and the opposite one stays. With the right edge at 200 and a
    // minimum width of 50, a left edge pulled to 180 goes back to 150.
    if (nw != w) {
        if (edges & TF_LEFT && !(edges & TF_RIGHT))
            r.xLeft = r.xRight - nw;
        else
            r.xRight = r.xLeft + nw;
    }
    if (nh != h) {
        if (edges & TF_BOTTOM && !(edges & TF_TOP))
            r.yBottom = r.yTop - nh;
        else
            r.yTop = r.yBottom + nh;
    }
    if (ti.fs & TF_ALLINBOUNDARY) {
        const RECTL& b = ti.rclBoundary;
        if ((edges & TF_MOVE) == TF_MOVE) {
            // Moving: shift back inside, keeping the size.
            LONG dx = 0, dy = 0;
            if (r.xRight > b.xRight) dx = b.xRight - r.xRight;
            // Checked after the right edge, so a rectangle too wide for the boundary lines up on
            // the left: 30 to 150 within 0 to 100 is moved by -30, not by -50.
            if (r.xLeft + dx < b.xLeft) dx = b.xLeft - r.xLeft;
            if (r.yTop > b.yTop) dy = b.yTop - r.yTop;
            if (r.yBottom + dy < b.yBottom) dy = b.yBottom - r.yBottom;
            WinOffsetRect(0, &r, dx, dy);
        } else {
            r.xLeft = std::max(r.xLeft, b.xLeft);
            r.yBottom = std::max(r.yBottom, b.yBottom);
            r.xRight = std::min(r.xRight, b.xRight);
            r.yTop = std::min(r.yTop, b.yTop);
        }
    }
}

static LONG Snap(LONG delta, LONG grid) {
    // The division cuts toward zero, so snapping is the same on both sides of the start: with a
    // grid of 8, 15 becomes 8 and -15 becomes -8.
    return grid > 1 ? delta / grid * grid : delta;
}

BOOL TrackRect(HWND hwnd, PTRACKINFO pti, HWND window) {
    Tracking& s = Tr();
    if (!pti || s.Active || !Initialized()) return FALSE;
    HWND space = hwnd ? hwnd : HWND_DESKTOP;
    // A copy, because the boundary is turned into desktop coordinates below and the caller's must
    // stay as it is.
    TRACKINFO ti = *pti;
    // Track in desktop coordinates.
    POINTL corners[4] = {{ti.rclTrack.xLeft, ti.rclTrack.yBottom},
                         {ti.rclTrack.xRight, ti.rclTrack.yTop},
                         {ti.rclBoundary.xLeft, ti.rclBoundary.yBottom},
                         {ti.rclBoundary.xRight, ti.rclBoundary.yTop}};
    if (!WinMapWindowPoints(space, HWND_DESKTOP, corners, 4)) return FALSE;
    RECTL start{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    ti.rclBoundary = RECTL{corners[2].x, corners[2].y, corners[3].x, corners[3].y};
    ULONG edges = ti.fs & TF_MOVE;
    // TF_MOVE holds all four edges, so a caller that names none moves the whole rectangle.
    if (!edges) edges = TF_MOVE;
    POINTL origin;
    WinQueryPointerPos(HWND_DESKTOP, &origin);
    // The pointer's distance from origin and the sum of the key steps are kept apart, so a mouse
    // move, which sets dx and dy afresh, does not lose the steps.
    LONG dx = 0, dy = 0, kx = 0, ky = 0;
    RECTL cur = start;
    auto update = [&] {
        LONG mx = Snap(dx + kx, (ti.fs & TF_GRID) ? ti.cxGrid : 1);
        LONG my = Snap(dy + ky, (ti.fs & TF_GRID) ? ti.cyGrid : 1);
        // Built from start each time, so rounding and limits do not add up over many moves. A
        // pointer that has run past a limit must come back to it before the edge moves again.
        cur = start;
        if (edges & TF_LEFT) cur.xLeft += mx;
        if (edges & TF_RIGHT) cur.xRight += mx;
        if (edges & TF_BOTTOM) cur.yBottom += my;
        if (edges & TF_TOP) cur.yTop += my;
        Constrain(cur, ti, edges);
        DrawTrackingLayer(true, cur);
    };
    s.Active = true;
    s.Window = window;
    update();
    bool accepted = false, done = false;
    while (!done) {
        RawInput in;
        if (NextInput(in)) {
            if (in.What == RawInput::Mouse) {
                dx = in.X - origin.x;
                dy = in.Y - origin.y;
                update();
                // Letting go of button 1 accepts the rectangle, as Enter does. Esc and a quit
                // leave accepted false.
                if (in.Button == 1 && in.Action == MouseAction::Release) accepted = done = true;
            } else if (!in.Up) {
                LONG stepX = std::max<LONG>(ti.cxKeyboard, 1),
                     stepY = std::max<LONG>(ti.cyKeyboard, 1);
                switch (in.VKey) {
                case VK_ESC:
                    done = true;
                    break;
                case VK_ENTER:
                case VK_NEWLINE:
                    accepted = done = true;
                    break;
                case VK_LEFT:
                    kx -= stepX;
                    update();
                    break;
                case VK_RIGHT:
                    kx += stepX;
                    update();
                    break;
                case VK_UP:
                    // Desktop y grows upward, so the Up key adds and Down subtracts.
                    ky += stepY;
                    update();
                    break;
                case VK_DOWN:
                    ky -= stepY;
                    update();
                    break;
                default:
                    break;
                }
            }
            continue;
        }
        // With no raw input waiting, messages are fetched and dispatched here, so windows still
        // get theirs while the loop holds the thread.
        QMSG q;
        if (!FetchMessage(q, true, false)) continue;
        if (q.msg == WM_QUIT) { // leave the loop; the outer loop sees the quit
            WinPostMsg(q.hwnd, WM_QUIT, q.mp1, q.mp2);
            break;
        }
        WinDispatchMsg(0, &q);
    }
    // The outline is removed while s.Window is still set, because the notice to the host names
    // that window.
    DrawTrackingLayer(false, cur);
    s.Active = false;
    s.Window = 0;
    if (!accepted) return FALSE;
    // The result goes back into the coordinates the caller gave its rectangle in.
    POINTL back[2] = {{cur.xLeft, cur.yBottom}, {cur.xRight, cur.yTop}};
    WinMapWindowPoints(HWND_DESKTOP, space, back, 2);
    pti->rclTrack = RECTL{back[0].x, back[0].y, back[1].x, back[1].y};
    return TRUE;
}

} // namespace pm

BOOL WinTrackRect(HWND hwnd, HPS, PTRACKINFO pti) {
    return pm::TrackRect(hwnd, pti, 0);
}

namespace pm {} // namespace pm
