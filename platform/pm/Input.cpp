// Input from the host: pointer and keys become mouse messages, WM_CHAR or,
// through the active frame's accelerator table, WM_COMMAND. Capture, pointer
// shapes and the modal WinTrackRect loop live here too.
#include "platform/pm/PmInternal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace pm {

constexpr HPOINTER SysPointerBase = 0x1000;

void HostMouse(MouseAction action, int button, int32_t x, int32_t y, bool fresh) {
    RawInput in;
    in.What = RawInput::Mouse;
    in.Action = action;
    in.Button = std::clamp(button, 1, 3);
    in.X = x;
    in.Y = y;
    in.Fresh = fresh;
    Sys().Input.push_back(in);
}

void HostKey(USHORT vkey, USHORT ch, USHORT modifiers, bool up) {
    RawInput in;
    in.What = RawInput::Key;
    in.VKey = vkey;
    in.Char = ch;
    in.Mods = modifiers & (KC_SHIFT | KC_CTRL | KC_ALT);
    in.Up = up;
    Sys().Input.push_back(in);
}

bool NextInput(RawInput& in) {
    System& s = Sys();
    if (s.Input.empty()) return false;
    in = s.Input.front();
    s.Input.pop_front();
    if (in.What == RawInput::Mouse) {
        s.PointerPos = POINTL{in.X, in.Y};
        if (in.Action != MouseAction::Move)
            s.Buttons[in.Button - 1] = in.Action == MouseAction::Press;
    }
    return true;
}

static HWND WindowAt(LONG x, LONG y) {
    System& s = Sys();
    if (!s.Desktop) return 0;
    POINTL pt{x, y};
    return WinWindowFromPoint(HWND_DESKTOP, &pt, TRUE);
}

static bool MouseMessage(const RawInput& in, QMSG& q) {
    System& s = Sys();
    HWND target = s.Capture && Win(s.Capture) ? s.Capture : WindowAt(in.X, in.Y);
    if (!target || target == HWND_DESKTOP) return false;
    Window* w = Win(target);
    if (!s.Capture) {
        // A disabled window takes no mouse input; its pointer is the arrow.
        for (Window* a = w; a && a->Handle != HWND_DESKTOP; a = Win(a->Parent))
            if (a->Style & WS_DISABLED) {
                WinSetPointer(HWND_DESKTOP, SysPointerBase + SPTR_ARROW);
                return false;
            }
    }
    ULONG msg = WM_MOUSEMOVE;
    if (in.Action == MouseAction::Press) {
        if (!s.Capture)
            if (Window* top = Top(w); top && s.Active != top->Handle && TakesActivation(top))
                WinSetWindowPos(top->Handle, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
        if (!Win(target)) return false;
        uint64_t now = Now();
        LONG tol = WinQuerySysValue(HWND_DESKTOP, SV_CXDBLCLK);
        bool dbl =
            !in.Fresh && !s.LastWasDouble && s.LastDownWindow == target &&
            s.LastDownButton == in.Button &&
            now - s.LastDownTime <= uint64_t(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME)) &&
            std::abs(in.X - s.LastDownPos.x) <= tol && std::abs(in.Y - s.LastDownPos.y) <= tol;
        s.LastDownTime = now;
        s.LastDownPos = POINTL{in.X, in.Y};
        s.LastDownWindow = target;
        s.LastDownButton = in.Button;
        s.LastWasDouble = dbl;
        msg = in.Button == 1 ? (dbl ? WM_BUTTON1DBLCLK : WM_BUTTON1DOWN)
                             : (dbl ? WM_BUTTON2DBLCLK : WM_BUTTON2DOWN);
        if (in.Button == 3) return false;
    } else if (in.Action == MouseAction::Release) {
        if (in.Button == 3) return false;
        msg = in.Button == 1 ? WM_BUTTON1UP : WM_BUTTON2UP;
    }
    POINTL pt{in.X, in.Y};
    WinMapWindowPoints(HWND_DESKTOP, target, &pt, 1);
    USHORT kc = 0;
    q = QMSG{};
    q.hwnd = target;
    q.msg = msg;
    q.mp1 = MPFROM2SHORT(USHORT(SHORT(pt.x)), USHORT(SHORT(pt.y)));
    q.mp2 = MPFROM2SHORT(0, kc);
    q.time = ULONG(Now());
    q.ptl = POINTL{in.X, in.Y};
    return true;
}

static bool KeyMessage(const RawInput& in, QMSG& q) {
    System& s = Sys();
    HWND target = s.Focus && Win(s.Focus) ? s.Focus : s.Active;
    USHORT fs = in.Mods;
    if (in.Char) fs |= KC_CHAR;
    if (in.VKey) fs |= KC_VIRTUALKEY;
    if (in.Up) fs |= KC_KEYUP;
    q = QMSG{};
    q.hwnd = target;
    q.msg = WM_CHAR;
    q.mp1 = MPFROMLONG(ULONG(fs) | 1u << 16);
    q.mp2 = MPFROM2SHORT(in.Char, in.VKey);
    q.time = ULONG(Now());
    q.ptl = s.PointerPos;
    if (!in.Up) {
        // The nearest table from the focus up through parents, and from a top
        // level to its owner: a floating toolbar's keys reach its main frame.
        HWND h = target;
        for (int steps = 0; h && steps < 64; ++steps) {
            Window* w = Win(h);
            // A disabled window, such as a modal dialog's owner, takes no commands from keys.
            if (!w || h == HWND_DESKTOP || h == HWND_OBJECT || (w->Style & WS_DISABLED)) break;
            if (w->Accel)
                if (WinTranslateAccel(0, h, w->Accel, &q)) return true;
            h = w->Parent == HWND_DESKTOP ? w->Owner : w->Parent;
        }
    }
    return target != 0;
}

bool TranslateInput(const RawInput& in, QMSG& q) {
    return in.What == RawInput::Mouse ? MouseMessage(in, q) : KeyMessage(in, q);
}

bool TrackingLayer(LayerView& view) {
    System& s = Sys();
    if (!s.Tracking || s.TrackPixels.empty()) return false;
    const RECTL& r = s.TrackLayerRect;
    view = LayerView{
        r.xLeft,           r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom, s.TrackPixels.data(),
        r.xRight - r.xLeft};
    return true;
}

// The outline of rect, a two-pixel inverting frame, kept as the pixels of the
// desktop part it covers; the host is told which area changed.
static void DrawTrackingLayer(bool active, const RECTL& rect) {
    System& s = Sys();
    RECTL old = s.TrackLayerRect;
    RECTL desk{0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
               WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
    RECTL area{};
    if (active) WinIntersectRect(0, &area, &rect, &desk);
    s.TrackLayerRect = area;
    LONG w = area.xRight - area.xLeft, h = area.yTop - area.yBottom;
    s.TrackPixels.assign(size_t(std::max<LONG>(w, 0)) * size_t(std::max<LONG>(h, 0)), 0);
    auto invert = [&](LONG x, LONG y) {
        if (x >= area.xLeft && x < area.xRight && y >= area.yBottom && y < area.yTop)
            s.TrackPixels[size_t(area.yTop - 1 - y) * size_t(w) + size_t(x - area.xLeft)] ^=
                0xFFFFFF;
    };
    if (w > 0 && h > 0) {
        for (LONG x = std::max(rect.xLeft, area.xLeft); x < std::min(rect.xRight, area.xRight); ++x)
            for (int k = 0; k < 2; ++k) {
                invert(x, rect.yBottom + k);
                invert(x, rect.yTop - 1 - k);
            }
        for (LONG y = std::max(rect.yBottom + 2, area.yBottom);
             y < std::min(rect.yTop - 2, area.yTop); ++y)
            for (int k = 0; k < 2; ++k) {
                invert(rect.xLeft + k, y);
                invert(rect.xRight - 1 - k, y);
            }
    }
    if (s.Host && s.Host->TrackingChanged) {
        TrackingChange c{active, s.TrackWindow, rect, {}};
        WinUnionRect(0, &c.Damage, &old, &area);
        s.Host->TrackingChanged(c);
    }
}

} // namespace pm

using namespace pm;

BOOL WinSetCapture(HWND, HWND hwnd) {
    System& s = Sys();
    if (!hwnd) {
        s.Capture = 0;
        return TRUE;
    }
    Window* w = Win(hwnd);
    if (!w || !IsShowing(w)) return FALSE;
    s.Capture = hwnd;
    return TRUE;
}

HWND WinQueryCapture(HWND) {
    return Sys().Capture;
}

HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL) {
    if (iptr < SPTR_ARROW || iptr > SPTR_ILLEGAL) return 0;
    return SysPointerBase + HPOINTER(iptr);
}

BOOL WinSetPointer(HWND, HPOINTER hptrNew) {
    System& s = Sys();
    LONG shape = hptrNew > SysPointerBase && hptrNew <= SysPointerBase + SPTR_ILLEGAL
                     ? LONG(hptrNew - SysPointerBase)
                     : SPTR_ARROW;
    if (shape != s.PointerShape) {
        s.PointerShape = shape;
        if (s.Host && s.Host->PointerChanged) s.Host->PointerChanged(shape);
    }
    return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
    return SysPointerBase + HPOINTER(Sys().PointerShape);
}

BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
    if (!pptl) return FALSE;
    *pptl = Sys().PointerPos;
    return TRUE;
}

// ---- accelerators ----

HACCEL WinCreateAccelTable(HAB, const ACCELTABLE* t) {
    if (!t || t->cAccel == 0) return 0;
    System& s = Sys();
    HACCEL h = s.NextAccel++;
    s.Accels[h] = std::vector<ACCEL>(t->aaccel, t->aaccel + t->cAccel);
    return h;
}

HACCEL WinLoadAccelTable(HAB, HMODULE, ULONG idAccelTable) {
    size_t bytes = 0;
    const BYTE* p = PmFindResource(RT_ACCELTABLE, idAccelTable, &bytes);
    if (!p || bytes < 4) return 0;
    USHORT count;
    std::memcpy(&count, p, 2);
    if (count == 0 || bytes < 4 + size_t(count) * sizeof(ACCEL)) return 0;
    std::vector<ACCEL> v(count);
    std::memcpy(v.data(), p + 4, size_t(count) * sizeof(ACCEL));
    System& s = Sys();
    HACCEL h = s.NextAccel++;
    s.Accels[h] = std::move(v);
    return h;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
    Window* w = Win(hwndFrame);
    if (!w || (haccel && !Sys().Accels.count(haccel))) return FALSE;
    w->Accel = haccel;
    return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND hwndFrame) {
    Window* w = Win(hwndFrame);
    return w ? w->Accel : 0;
}

BOOL WinDestroyAccelTable(HACCEL haccel) {
    if (!Sys().Accels.erase(haccel)) return FALSE;
    for (auto& w : Sys().Windows)
        if (w && w->Accel == haccel) w->Accel = 0;
    return TRUE;
}

BOOL WinTranslateAccel(HAB, HWND hwnd, HACCEL haccel, PQMSG q) {
    auto it = Sys().Accels.find(haccel);
    if (!q || q->msg != WM_CHAR || it == Sys().Accels.end()) return FALSE;
    USHORT fs = SHORT1FROMMP(q->mp1);
    if (fs & KC_KEYUP) return FALSE;
    USHORT ch = SHORT1FROMMP(q->mp2), vk = SHORT2FROMMP(q->mp2);
    bool ctrl = fs & KC_CTRL, alt = fs & KC_ALT, shift = fs & KC_SHIFT;
    for (const ACCEL& a : it->second) {
        if (bool(a.fs & AF_CONTROL) != ctrl || bool(a.fs & AF_ALT) != alt) continue;
        bool hit = false;
        if (a.fs & AF_VIRTUALKEY)
            hit = (fs & KC_VIRTUALKEY) && vk == a.key && bool(a.fs & AF_SHIFT) == shift;
        else if (a.fs & AF_CHAR)
            hit = (fs & KC_CHAR) && ch < 256 && a.key < 256 &&
                  std::tolower(ch) == std::tolower(a.key) && (!(a.fs & AF_SHIFT) || shift);
        if (!hit) continue;
        q->hwnd = hwnd;
        q->msg = (a.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
        q->mp1 = MPFROMSHORT(a.cmd);
        q->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
        return TRUE;
    }
    return FALSE;
}

// ---- tracking ----

static void Constrain(RECTL& r, const TRACKINFO& ti, ULONG edges) {
    LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
    LONG minW = std::max<LONG>(ti.ptlMinTrackSize.x, 0),
         minH = std::max<LONG>(ti.ptlMinTrackSize.y, 0);
    LONG maxW = ti.ptlMaxTrackSize.x > 0 ? ti.ptlMaxTrackSize.x : INT32_MAX / 4;
    LONG maxH = ti.ptlMaxTrackSize.y > 0 ? ti.ptlMaxTrackSize.y : INT32_MAX / 4;
    LONG nw = std::clamp(w, minW, std::max(minW, maxW)),
         nh = std::clamp(h, minH, std::max(minH, maxH));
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
    return grid > 1 ? delta / grid * grid : delta;
}

BOOL WinTrackRect(HWND hwnd, HPS, PTRACKINFO pti) {
    System& s = Sys();
    if (!pti || s.Tracking || !s.Initialized) return FALSE;
    HWND space = hwnd ? hwnd : HWND_DESKTOP;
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
    if (!edges) edges = TF_MOVE;
    POINTL origin = s.PointerPos;
    LONG dx = 0, dy = 0, kx = 0, ky = 0;
    RECTL cur = start;
    auto update = [&] {
        LONG mx = Snap(dx + kx, (ti.fs & TF_GRID) ? ti.cxGrid : 1);
        LONG my = Snap(dy + ky, (ti.fs & TF_GRID) ? ti.cyGrid : 1);
        cur = start;
        if (edges & TF_LEFT) cur.xLeft += mx;
        if (edges & TF_RIGHT) cur.xRight += mx;
        if (edges & TF_BOTTOM) cur.yBottom += my;
        if (edges & TF_TOP) cur.yTop += my;
        Constrain(cur, ti, edges);
        s.TrackRect = cur;
        DrawTrackingLayer(true, cur);
    };
    s.Tracking = true;
    update();
    bool accepted = false, done = false;
    while (!done) {
        RawInput in;
        if (NextInput(in)) {
            if (in.What == RawInput::Mouse) {
                dx = in.X - origin.x;
                dy = in.Y - origin.y;
                update();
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
        QMSG q;
        if (!FetchMessage(q, true, false)) continue;
        if (q.msg == WM_QUIT) { // leave the loop; the outer loop sees the quit
            WinPostMsg(q.hwnd, WM_QUIT, q.mp1, q.mp2);
            break;
        }
        WinDispatchMsg(0, &q);
    }
    DrawTrackingLayer(false, cur);
    s.Tracking = false;
    if (!accepted) return FALSE;
    POINTL back[2] = {{cur.xLeft, cur.yBottom}, {cur.xRight, cur.yTop}};
    WinMapWindowPoints(HWND_DESKTOP, space, back, 2);
    pti->rclTrack = RECTL{back[0].x, back[0].y, back[1].x, back[1].y};
    return TRUE;
}
