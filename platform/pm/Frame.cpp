// Frame windows: WinCreateStdWindow, the frame-control protocol, borders,
// title bar, system menu, min/max buttons, moving and sizing.
#include "platform/pm/Font.h"
#include "platform/pm/Look.h"
#include "platform/pm/System.h"

#include <algorithm>

namespace pm {

namespace {

// State kept for one frame, made at WM_CREATE and found again through Data(). CreateFlags still
// decides, long after creation, which min/max buttons exist. Restore means something only while
// HasRestore is set.
struct FrameData : ControlData {
    ULONG CreateFlags = 0;
    // Where the frame stood in its parent before it was maximised or minimised. MinMaxFrame writes
    // it from the normal state alone, so maximising and then minimising still leads back to the
    // first place.
    RECTL Restore{};
    bool HasRestore = false;
    // Written when the frame is deactivated with the focus inside it. The window may be gone by
    // the next activation, so ActivateFrame checks that it is still a child before using it.
    HWND SavedFocus = 0;
    // Minimised through the host's window manager: an icon there, its place kept.
    bool Iconic = false;
    bool ByHost = false; // the manager made the change being carried out
};

// Shared by the three kinds of WC_MENU window here: the system menu button, the min/max pair and
// the popup. The pair uses Pressed and Inside; the popup uses Frame and Hot.
struct ButtonData : ControlData {
    int Pressed = -1; // index of the button held down, or -1
    // Whether the pointer is still over the pressed button. It is drawn down only while this
    // holds, and a release elsewhere sends no command.
    bool Inside = false;
    // Popup menu state (a top-level "#4" window).
    HWND Frame = 0;
    // Index into PopupItems of the row under the pointer, or -1 for none.
    int Hot = -1;
    bool SeenRelease = false;
};

FrameData* Data(HWND frame) {
    return ControlDataOf<FrameData>(frame);
}

LONG TitleHeight() {
    return WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
}

// CountControls counts these ids and FormatFrame sizes its array from that count. A control newly
// placed by FormatControls must be listed here too, or it eats into the spare entries.
const USHORT ControlIds[] = {FID_SYSMENU,    FID_TITLEBAR,   FID_MINMAX, FID_MENU,
                             FID_VERTSCROLL, FID_HORZSCROLL, FID_CLIENT};

// Asks the window manager, where one runs, to iconify or restore the frame.
bool HostIconifies(HWND frame, bool iconic) {
    const HostOps* host = TheHost();
    // False means no host, no Iconify entry or a refusal. MinMaxFrame then shrinks the frame
    // itself through PlaceMinMax.
    return host && host->Iconify && host->Iconify(frame, iconic);
}

} // namespace

// Answers a query for one 16-bit word of the restore place. Words lie two bytes apart, so an odd
// index or one outside the range is refused and word is left alone.
bool FrameRestoreWord(Window* w, LONG index, USHORT& word) {
    if (!IsFrame(w) || index < QWS_XRESTORE || index > QWS_CYRESTORE || index % 2) return false;
    const FrameData* d = Data(w->Handle);
    RECTL r{w->X, w->Y, w->X + w->Cx, w->Y + w->Cy};
    // A frame in its normal state reports where it stands now, since the saved place may be from
    // an earlier maximise. The current place also serves when nothing was saved.
    if ((w->Style & (WS_MAXIMIZED | WS_MINIMIZED)) && d && d->HasRestore) r = d->Restore;
    const LONG words[] = {r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom};
    // An index of QWS_XRESTORE + 4 picks words[2], the width. A negative position keeps its low 16
    // bits, so -4 is returned as 65532.
    word = USHORT(words[(index - QWS_XRESTORE) / 2]);
    return true;
}

// Carries a change made in the host's window manager over to the frame. A report of the state
// already held is dropped, so it causes no second change.
void HostIconified(HWND top, bool iconic) {
    FrameData* d = IsFrame(Win(top)) ? Data(top) : nullptr;
    if (!d || d->Iconic == iconic) return;
    // While this is set, MinMaxFrame takes the host's change as done and does not ask the host for
    // it again.
    d->ByHost = true;
    WinSetWindowPos(top, 0, 0, 0, 0, 0, iconic ? SWP_MINIMIZE : SWP_RESTORE);
    // The data is looked up afresh because the frame can be destroyed while its position changes.
    // The single = is meant: it assigns and then tests.
    if ((d = Data(top))) d->ByHost = false;
}

// The first desktop frame created with FCF_TASKLIST, or 0 when there is none. HostDisplayProfile
// posts its colour change to it.
HWND MainFrame() {
    return State().MainFrame;
}

// Any other handle leaves the main frame as it is. Once cleared, the place goes to the next
// task-list frame that WinCreateStdWindow makes on the desktop.
void ForgetMainFrame(HWND h) {
    if (State().MainFrame == h) State().MainFrame = 0;
}

// Recognises a frame by its registered class name, \"#1\" being the text form of WC_FRAME. A null
// window or class is simply not a frame.
bool IsFrame(const Window* w) {
    return w && w->Class && w->Class->Name == "#1";
}

// Gives the border thickness, zero when no border style is set. If several styles are set, sizing
// wins over dialog and dialog over plain. Layout, painting, hit tests and maximising all rely on
// this one answer.
void FrameBorder(const Window* frame, LONG& cx, LONG& cy) {
    cx = cy = 0;
    if (frame->Style & FS_SIZEBORDER)
        cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER),
        cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
    else if (frame->Style & FS_DLGBORDER)
        cx = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME),
        cy = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    else if (frame->Style & FS_BORDER)
        cx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER),
        cy = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
}

// Lays the frame out by sending it messages instead of calling CountControls and FormatControls
// directly, so a subclass can add controls of its own. The order is fixed: count, fill the array,
// then move all the windows together.
void FormatFrame(HWND frame) {
    ULONG n = LONGFROMMR(WinSendMsg(frame, WM_QUERYFRAMECTLCOUNT, nullptr, nullptr));
    // The count comes from a message answer, which a subclass may have changed. An answer of -1
    // would read as 4294967295 and ask for a huge array.
    n = std::min<ULONG>(n, 1024);
    // Room beyond the count guards against a subclass that adds more than it counted.
    std::vector<SWP> swp(n + 8);
    // Looked up after the first message, since handling it may have destroyed the frame.
    Window* w = Win(frame);
    if (!w) return;
    RECTL client{0, 0, w->Cx, w->Cy};
    ULONG got = LONGFROMMR(WinSendMsg(frame, WM_FORMATFRAME, swp.data(), &client));
    // Keeps WinSetMultWindowPos inside the array. With 5 controls counted there are 13 entries, so
    // an answer of 20 is cut to 13.
    got = std::min<ULONG>(got, ULONG(swp.size()));
    WinSetMultWindowPos(0, swp.data(), got);
    WinInvalidateRect(frame, nullptr, FALSE);
}

static ULONG CountControls(HWND frame) {
    ULONG n = 0;
    for (USHORT id : ControlIds)
        if (WinWindowFromID(frame, id)) ++n;
    return n;
}

// Cuts strips off the inner rectangle: title row, menu, scroll bars, and the client gets the rest.
// For a 400 by 300 frame with a 4 pixel border and a title height of 20, the row starts at y 276,
// the system menu covers x 4 to 24, two buttons cover 356 to 396 and the title gets the 332 pixels
// between.
static ULONG FormatControls(HWND frame, SWP* swp, RECTL* clientOut) {
    Window* w = Win(frame);
    if (!w || !swp) return 0;
    LONG bx, by;
    FrameBorder(w, bx, by);
    RECTL in{bx, by, w->Cx - bx, w->Cy - by};
    HWND sys = WinWindowFromID(frame, FID_SYSMENU), title = WinWindowFromID(frame, FID_TITLEBAR),
         minmax = WinWindowFromID(frame, FID_MINMAX), menu = WinWindowFromID(frame, FID_MENU),
         vs = WinWindowFromID(frame, FID_VERTSCROLL), hs = WinWindowFromID(frame, FID_HORZSCROLL),
         client = WinWindowFromID(frame, FID_CLIENT);
    ULONG n = 0;
    // Appends one entry without checking for room, so the caller must provide space for each
    // control present. Sizes below zero, which a very small frame produces, become zero.
    auto put = [&](HWND h, LONG x, LONG y, LONG cx, LONG cy) {
        SWP& s = swp[n++];
        s = SWP{};
        s.fl = SWP_SIZE | SWP_MOVE;
        s.x = x;
        s.y = y;
        s.cx = std::max<LONG>(cx, 0);
        s.cy = std::max<LONG>(cy, 0);
        s.hwnd = h;
        // Has no effect on the stacking order, because fl does not include SWP_ZORDER.
        s.hwndInsertBehind = HWND_TOP;
    };
    LONG th = TitleHeight();
    if (sys || title || minmax) {
        LONG y = in.yTop - th;
        LONG left = in.xLeft, right = in.xRight;
        if (sys) {
            put(sys, left, y, th, th);
            left += th;
        }
        if (minmax) {
            FrameData* d = Data(frame);
            ULONG fcf = d ? d->CreateFlags : FCF_MINMAX;
            LONG buttons = ((fcf & FCF_MINBUTTON) ? 1 : 0) + ((fcf & FCF_MAXBUTTON) ? 1 : 0);
            // Buttons are square, one title height each. At least one is allowed for, matching
            // MinMaxCommands, which falls back to a single button when neither flag is set.
            LONG mw = std::max<LONG>(buttons, 1) * th;
            right -= mw;
            put(minmax, right, y, mw, th);
        }
        if (title) put(title, left, y, right - left, th);
        // The whole row is given up even if just one of the three controls exists; whatever
        // follows starts below it.
        in.yTop = y;
    }
    if (menu) {
        LONG mh = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
        put(menu, in.xLeft, in.yTop - mh, in.xRight - in.xLeft, mh);
        in.yTop -= mh;
    }
    // A missing scroll bar counts as zero wide, so the sums below need no special cases. With both
    // present, each stops short of the other and the corner between them stays frame background.
    LONG sv = vs ? WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL) : 0;
    LONG sh = hs ? WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL) : 0;
    if (vs) put(vs, in.xRight - sv, in.yBottom + sh, sv, in.yTop - in.yBottom - sh);
    if (hs) put(hs, in.xLeft, in.yBottom, in.xRight - in.xLeft - sv, sh);
    in.xRight -= sv;
    in.yBottom += sh;
    // On a tiny frame the strips can overlap and turn the rectangle inside out. A right edge of -2
    // against a left edge of 4 becomes 4, an empty client instead of a negative one.
    if (in.xRight < in.xLeft) in.xRight = in.xLeft;
    if (in.yTop < in.yBottom) in.yTop = in.yBottom;
    if (client) put(client, in.xLeft, in.yBottom, in.xRight - in.xLeft, in.yTop - in.yBottom);
    // The caller receives the remaining area even when there is no client window to fill it.
    if (clientOut) *clientOut = in;
    return n;
}

// Paints the frame's background and border, then has the client's background erased as well. Title
// bar, buttons and scroll bars are windows and paint themselves.
static void PaintFrame(HWND frame) {
    Window* w = Win(frame);
    RECTL upd;
    HPS hps = WinBeginPaint(frame, 0, &upd);
    RECTL all{0, 0, w->Cx, w->Cy};
    WinFillRect(hps, &all, SYSCLR_DIALOGBACKGROUND);
    LONG bx, by;
    FrameBorder(w, bx, by);
    if (w->Style & (FS_SIZEBORDER | FS_DLGBORDER))
        DrawBevel(hps, all, true);
    else if (w->Style & FS_BORDER)
        WinDrawBorder(hps, &all, 1, 1, SYSCLR_WINDOWFRAME, CLR_DEFAULT, 0);
    if (w->Style & FS_SIZEBORDER) {
        // A thin sunken line separates the sizing border from the inside.
        RECTL in{bx - 1, by - 1, w->Cx - bx + 1, w->Cy - by + 1};
        // Skipped when no more than two pixels remain either way: a frame 8 wide with a 4 pixel
        // border gives an inner rectangle from 3 to 5.
        if (in.xRight - in.xLeft > 2 && in.yTop - in.yBottom > 2) DrawEdge(hps, in, false);
    }
    WinEndPaint(hps);
    if (HWND client = WinWindowFromID(frame, FID_CLIENT); client && WinIsWindowVisible(client)) {
        Window* c = Win(client);
        RECTL cr{0, 0, c->Cx, c->Cy};
        HPS cps = NewSpace(client, true, nullptr);
        // Only the part being painted now.
        PresSpace* ps = Space(cps);
        RECTL upTop = upd;
        LONG fx, fy, tx = 0, ty = 0;
        WindowOrigin(w, fx, fy);
        if (Window* top = Top(w)) WindowOrigin(top, tx, ty);
        // The update rectangle is in frame coordinates while the clip counts from the top-level
        // window, so it is shifted by the distance between the two origins. Origins of (130, 90)
        // and (100, 50) give a shift of (30, 40); for a top-level frame it is zero.
        WinOffsetRect(0, &upTop, fx - tx, fy - ty);
        WinIntersectRect(0, &ps->Clip, &ps->Clip, &upTop);
        // A client that answers zero has dealt with its own background. Any other answer gets the
        // plain window colour.
        if (WinSendMsg(client, WM_ERASEBACKGROUND, MPFROMLONG(cps), &cr))
            WinFillRect(cps, &cr, SYSCLR_WINDOW);
        WinReleasePS(cps);
    }
}

static HWND FrameOf(HWND control) {
    return WinQueryWindow(control, QW_PARENT);
}

// Lets the user drag an outline with TrackRect and applies the result. edges is either TF_MOVE or
// the mix of sides to size. A maximised or minimised frame stays put, as its place is not the
// user's own.
static void MoveOrSize(HWND frame, ULONG edges) {
    Window* w = Win(frame);
    if (!w || (w->Style & (WS_MAXIMIZED | WS_MINIMIZED))) return;
    HWND parent = w->Parent;
    TRACKINFO ti;
    ti.cxBorder = ti.cyBorder = 2;
    ti.cxGrid = ti.cyGrid = 1;
    ti.cxKeyboard = ti.cyKeyboard = 8;
    ti.rclTrack = RECTL{w->X, w->Y, w->X + w->Cx, w->Y + w->Cy};
    Window* p = Win(parent);
    ti.rclBoundary = RECTL{-30000, -30000, 30000, 30000};
    LONG bx, by;
    FrameBorder(w, bx, by);
    LONG th = TitleHeight();
    // Equal smallest and largest sizes keep the outline's size fixed during a move.
    if (edges == TF_MOVE) {
        ti.ptlMinTrackSize = POINTL{w->Cx, w->Cy};
        ti.ptlMaxTrackSize = POINTL{w->Cx, w->Cy};
    } else {
        // Leaves room for the title row: with a 4 pixel border and a title height of 20, at least
        // 88 by 36.
        ti.ptlMinTrackSize = POINTL{2 * bx + 4 * th, 2 * by + th + 8};
        // Twice the larger of parent and frame, so a frame already bigger than its parent is not
        // forced to shrink. A parent 1024 wide and a frame 1200 wide allow 2400.
        ti.ptlMaxTrackSize =
            POINTL{p ? std::max(p->Cx, w->Cx) * 2 : 30000, p ? std::max(p->Cy, w->Cy) * 2 : 30000};
    }
    ti.fs = edges;
    // A false result leaves the frame where it was.
    if (!TrackRect(parent, &ti, parent == HWND_DESKTOP ? frame : 0)) return;
    const RECTL& r = ti.rclTrack;
    if (edges == TF_MOVE)
        WinSetWindowPos(frame, 0, r.xLeft, r.yBottom, 0, 0, SWP_MOVE);
    else
        WinSetWindowPos(frame, 0, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                        SWP_MOVE | SWP_SIZE);
}

// Turns a point in frame coordinates into the sides a press there would size, or 0 away from the
// border. In a frame 200 by 100 with a 4 pixel border and a title height of 20, the point (10, 98)
// is on the top edge and within 20 of the left, so it gives TF_LEFT with TF_TOP.
static ULONG BorderEdges(const Window* w, LONG x, LONG y) {
    if (!(w->Style & FS_SIZEBORDER) || (w->Style & (WS_MAXIMIZED | WS_MINIMIZED))) return 0;
    LONG bx, by;
    FrameBorder(w, bx, by);
    // Corners reach one title height along each side, well past the thin border, which makes
    // sizing two sides at once easy to hit.
    LONG corner = TitleHeight();
    ULONG e = 0;
    bool nearLeft = x < bx, nearRight = x >= w->Cx - bx, nearBottom = y < by,
         nearTop = y >= w->Cy - by;
    if (nearLeft || nearRight || nearBottom || nearTop) {
        if (nearLeft || ((nearBottom || nearTop) && x < corner)) e |= TF_LEFT;
        if (nearRight || ((nearBottom || nearTop) && x >= w->Cx - corner)) e |= TF_RIGHT;
        if (nearBottom || ((nearLeft || nearRight) && y < corner)) e |= TF_BOTTOM;
        if (nearTop || ((nearLeft || nearRight) && y >= w->Cy - corner)) e |= TF_TOP;
    }
    return e;
}

// Expects at least one side: BorderMouse calls it for a nonzero value, and 0 would come out as the
// vertical arrow. Opposite corners share a diagonal.
static LONG EdgePointer(ULONG e) {
    bool h = e & (TF_LEFT | TF_RIGHT), v = e & (TF_TOP | TF_BOTTOM);
    if (h && v)
        return ((e & TF_LEFT) && (e & TF_TOP)) || ((e & TF_RIGHT) && (e & TF_BOTTOM))
                   ? SPTR_SIZENWSE
                   : SPTR_SIZENESW;
    return h ? SPTR_SIZEWE : SPTR_SIZENS;
}

// ---- the frame's procedure: one handler per group of messages ----

// The frame-control protocol: the controls counted, placed and formatted again.
static MRESULT FrameControlMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    switch (msg) {
    case WM_CREATE:
        // The data is made whether or not flags were passed. The flags are copied by value,
        // because the pointer from WinCreateStdWindow is to a local variable that ends with that
        // call.
        if (FrameData& d = MakeControlData<FrameData>(w); mp1)
            d.CreateFlags = *static_cast<const ULONG*>(mp1);
        return nullptr;
    case WM_QUERYFRAMECTLCOUNT:
        return MRFROMLONG(CountControls(hwnd));
    case WM_FORMATFRAME:
        return MRFROMLONG(FormatControls(hwnd, static_cast<SWP*>(mp1), static_cast<RECTL*>(mp2)));
    case WM_UPDATEFRAME:
        FormatFrame(hwnd);
        // FormatFrame has already invalidated the frame alone; this adds its children, whose look
        // may depend on what was changed.
        WinInvalidateRect(hwnd, nullptr, TRUE);
        return MRFROMLONG(TRUE);
    case WM_SIZE:
        FormatFrame(hwnd);
        return nullptr;
    default: // WM_QUERYBORDERSIZE
        if (auto* p = static_cast<POINTL*>(mp1)) {
            FrameBorder(w, p->x, p->y);
            return MRFROMLONG(TRUE);
        }
        return MRFROMLONG(FALSE);
    }
}

// A frame is never smaller than its two borders.
static void AdjustFramePos(const Window* w, SWP* swp) {
    // Changes the requested size in place. A width of 5 with a 4 pixel border becomes 8. A
    // minimised frame is exempt, since PlaceMinMax chose its size.
    if (swp && (swp->fl & SWP_SIZE) && !(w->Style & WS_MINIMIZED)) {
        LONG bx, by;
        FrameBorder(w, bx, by);
        swp->cx = std::max<LONG>(swp->cx, 2 * bx);
        swp->cy = std::max<LONG>(swp->cy, 2 * by);
    }
}

// The place a maximise, a minimise (without a window manager's icon) or a
// restore puts the frame, and the style that goes with it.
static void PlaceMinMax(Window* w, const FrameData& d, SWP& swp) {
    LONG bx, by;
    FrameBorder(w, bx, by);
    // Tested in this order, so maximise wins if several flags are set. The borders are pushed
    // outside the parent: an 800 by 600 parent and a 4 pixel border give x -4 and width 808, which
    // leaves exactly 800 inside.
    if (swp.fl & SWP_MAXIMIZE) {
        Window* p = Win(w->Parent);
        swp.x = -bx;
        swp.y = -by;
        swp.cx = (p ? p->Cx : w->Cx) + 2 * bx;
        swp.cy = (p ? p->Cy : w->Cy) + 2 * by;
        // The request arrives with a min/max flag and zeros, as FrameSysCommand sends it. Without
        // these two flags the new numbers would be ignored.
        swp.fl |= SWP_SIZE | SWP_MOVE;
        w->Style = (w->Style | WS_MAXIMIZED) & ~WS_MINIMIZED;
    } else if (swp.fl & SWP_MINIMIZE) {
        swp.x = 0;
        swp.y = 0;
        // Room for a short title: a title height of 20 and a 4 pixel border give 160 by 28.
        swp.cx = 8 * TitleHeight();
        swp.cy = TitleHeight() + 2 * by;
        swp.fl |= SWP_SIZE | SWP_MOVE;
        w->Style = (w->Style | WS_MINIMIZED) & ~WS_MAXIMIZED;
    } else if (swp.fl & SWP_RESTORE) {
        // With no saved place the frame stays where it is and just loses its maximised or
        // minimised style.
        if (d.HasRestore) {
            swp.x = d.Restore.xLeft;
            swp.y = d.Restore.yBottom;
            swp.cx = d.Restore.xRight - d.Restore.xLeft;
            swp.cy = d.Restore.yTop - d.Restore.yBottom;
            swp.fl |= SWP_SIZE | SWP_MOVE;
        }
        w->Style &= ~(WS_MAXIMIZED | WS_MINIMIZED);
    }
}

// Handles WM_MINMAXFRAME by editing swp for the caller to carry out, and by switching the styles.
// The steps depend on their order: save the normal place, leave the host's icon if there is one,
// then iconify or place the frame.
static void MinMaxFrame(HWND hwnd, SWP* swp) {
    Window* w = Win(hwnd);
    FrameData* d = Data(hwnd);
    if (!swp || !d) return;
    if (!(w->Style & (WS_MAXIMIZED | WS_MINIMIZED))) {
        d->Restore = RECTL{w->X, w->Y, w->X + w->Cx, w->Y + w->Cy};
        d->HasRestore = true;
    }
    if (d->Iconic && !(swp->fl & SWP_MINIMIZE)) {
        // Back from the window manager's icon: where it was, as it was.
        d->Iconic = false;
        // Skipped when the host itself brought the frame back, as it needs no telling.
        if (!d->ByHost) HostIconifies(hwnd, false);
        w->Style &= ~WS_MINIMIZED;
        WinInvalidateRect(hwnd, nullptr, TRUE);
        // Ends here with WS_MAXIMIZED untouched, so a frame maximised before it became an icon
        // comes back maximised. PlaceMinMax would have put it at its normal place. A maximise from
        // the icon carries on below.
        if (swp->fl & SWP_RESTORE) return;
    }
    // The host is asked last, and not at all if the frame is already an icon or the host began the
    // change. If it refuses, PlaceMinMax makes the small window instead.
    if ((swp->fl & SWP_MINIMIZE) && (d->Iconic || d->ByHost || HostIconifies(hwnd, true))) {
        // The manager shows an icon (in a task bar); the frame keeps its place.
        d->Iconic = true;
        w->Style |= WS_MINIMIZED;
    } else
        PlaceMinMax(w, *d, *swp);
    // The glyphs follow the style just changed, for MinMaxCommands swaps in a restore button.
    if (HWND mm = WinWindowFromID(hwnd, FID_MINMAX)) WinInvalidateRect(mm, nullptr, FALSE);
}

// Activation: the title bar shows it; the focus goes back where it was.
static void ActivateFrame(HWND hwnd, bool active) {
    FrameData* d = Data(hwnd);
    if (HWND tb = WinWindowFromID(hwnd, FID_TITLEBAR)) WinInvalidateRect(tb, nullptr, FALSE);
    if (active) {
        // The choices in turn are the saved window if it is still inside the frame, then the
        // client, then the frame itself.
        HWND f = d && d->SavedFocus && WinIsChild(d->SavedFocus, hwnd) ? d->SavedFocus : 0;
        if (!f) f = WinWindowFromID(hwnd, FID_CLIENT);
        // Focus already inside the frame is left alone, so activation does not undo a choice just
        // made.
        if (!WinIsChild(WinQueryFocus(HWND_DESKTOP), hwnd)) WinSetFocus(HWND_DESKTOP, f ? f : hwnd);
    } else if (d && WinIsChild(WinQueryFocus(HWND_DESKTOP), hwnd))
        d->SavedFocus = WinQueryFocus(HWND_DESKTOP);
}

static void FrameSysCommand(HWND hwnd, USHORT cmd) {
    switch (cmd) {
    case SC_CLOSE:
        // Posted, not sent, so the current handler has returned before the client, which gets
        // WM_CLOSE through PassToClient, can destroy the frame.
        WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
        break;
    case SC_MINIMIZE:
        // The zeros are not a position: neither SWP_MOVE nor SWP_SIZE is set, and MinMaxFrame
        // fills in real numbers where they are needed.
        WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
        break;
    case SC_RESTORE:
        WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
        break;
    case SC_MOVE:
        MoveOrSize(hwnd, TF_MOVE);
        break;
    default:
        break;
    }
}

// The pointer over the sizing border shows which edges a press would size.
static MRESULT BorderMouse(HWND hwnd, ULONG msg, MPARAM mp1) {
    // The casts to SHORT bring back the sign: a coordinate packed as 65535 is -1, left of or below
    // the window.
    ULONG e = BorderEdges(Win(hwnd), SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
    if (msg == WM_MOUSEMOVE)
        WinSetPointer(HWND_DESKTOP,
                      WinQuerySysPointer(HWND_DESKTOP, e ? EdgePointer(e) : SPTR_ARROW, FALSE));
    else if (e)
        MoveOrSize(hwnd, e);
    return MRFROMLONG(TRUE);
}

// What the frame passes on to its client.
static MRESULT PassToClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Without a client, WM_CLOSE still gets its default handling and the rest is answered with
    // zero.
    if (HWND client = WinWindowFromID(hwnd, FID_CLIENT)) return WinSendMsg(client, msg, mp1, mp2);
    if (msg == WM_CLOSE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    return nullptr;
}

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE:
    case WM_QUERYFRAMECTLCOUNT:
    case WM_FORMATFRAME:
    case WM_UPDATEFRAME:
    case WM_SIZE:
    case WM_QUERYBORDERSIZE:
        return FrameControlMsg(hwnd, msg, mp1, mp2);
    case WM_ADJUSTWINDOWPOS:
        AdjustFramePos(Win(hwnd), static_cast<SWP*>(mp1));
        return nullptr;
    case WM_MINMAXFRAME:
        MinMaxFrame(hwnd, static_cast<SWP*>(mp1));
        return nullptr;
    case WM_PAINT:
        PaintFrame(hwnd);
        return nullptr;
    case WM_ACTIVATE:
        ActivateFrame(hwnd, LONGFROMMP(mp1) != 0);
        return nullptr;
    case WM_SETFOCUS:
        // A nonzero mp2 means the frame is gaining the focus, which it hands straight to its
        // client so that keys arrive there.
        if (LONGFROMMP(mp2))
            if (HWND client = WinWindowFromID(hwnd, FID_CLIENT)) WinSetFocus(HWND_DESKTOP, client);
        return nullptr;
    case WM_SYSCOMMAND:
        FrameSysCommand(hwnd, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_MOUSEMOVE:
    case WM_BUTTON1DOWN:
        return BorderMouse(hwnd, msg, mp1);
    case WM_COMMAND:
    case WM_CONTROL:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CLOSE:
    case WM_CHAR:
    // HostDisplayProfile posts this to the main frame, and it is here that it reaches the client.
    case WM_SYSCOLORCHANGE:
        return PassToClient(hwnd, msg, mp1, mp2);
    default:
        // Numbers from WM_USER up belong to the application, so they go to the client. Lower ones
        // not listed above get the default handling.
        if (msg < WM_USER) return WinDefWindowProc(hwnd, msg, mp1, mp2);
        return PassToClient(hwnd, msg, mp1, mp2);
    }
}

// ---- title bar ----

MRESULT TitleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    HWND frame = FrameOf(hwnd);
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL r{0, 0, w->Cx, w->Cy};
        Window* top = Top(w);
        // Compares the top-level window, not the frame, so the title bar of a frame nested inside
        // the active window is drawn active too.
        bool active = top && WinQueryActiveWindow(HWND_DESKTOP) == top->Handle;
        // A soft vertical shade makes the active bar read as one raised strip.
        uint32_t base =
            active ? IndexColour(SYSCLR_ACTIVETITLE) : IndexColour(SYSCLR_INACTIVETITLE);
        // WinFillRect must take the row colours below as RGB values. The default table is put back
        // before the text, whose colours are system colour indexes.
        GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
        for (LONG y = 0; y < w->Cy; ++y) {
            // y grows upwards, so the bar is lightest at the top: in a bar 20 high the lift runs
            // from 0 to 34. Channels stop at 255 so that none spills into its neighbour.
            int lift = int(y * 36 / std::max<LONG>(w->Cy, 1));
            auto ch = [&](int shift) { return std::min(255, int(base >> shift & 0xFF) + lift); };
            LONG c = LONG(ch(16) << 16 | ch(8) << 8 | ch(0));
            RECTL row{1, y, w->Cx - 1, y + 1};
            WinFillRect(hps, &row, c);
        }
        DrawEdge(hps, r, true);
        GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
        Window* fw = Win(frame);
        // Reading the frame's text at paint time makes a later title change show up without
        // copying it here. The bar's own text serves only when it has no frame.
        std::string text = fw ? fw->Text : w->Text;
        RECTL tr{6, 0, w->Cx - 6, w->Cy};
        PresSpace* ps = Space(hps);
        if (ps) ps->FontName = TitleFont;
        // Centred while it fits; a longer title shows its beginning.
        POINTL box[TXTBOX_COUNT];
        GpiQueryTextBox(hps, LONG(text.size()), text.c_str(), TXTBOX_COUNT, box);
        // A bar 200 wide leaves 188 for the text; 188 is still centred, 189 starts at the left.
        ULONG align = box[TXTBOX_TOPRIGHT].x > tr.xRight - tr.xLeft ? DT_LEFT : DT_CENTER;
        WinDrawText(hps, -1, text.c_str(), &tr,
                    active ? SYSCLR_ACTIVETITLETEXT : SYSCLR_INACTIVETITLETEXT, 0,
                    align | DT_VCENTER);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_BUTTON1DOWN:
        if (Window* fw = Win(frame); fw && !(fw->Style & WS_MAXIMIZED)) MoveOrSize(frame, TF_MOVE);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DBLCLK:
        if (Window* fw = Win(frame)) {
            FrameData* d = Data(frame);
            bool canMax = d && (d->CreateFlags & FCF_MAXBUTTON);
            // A double click undoes either special state, even without a maximise button;
            // maximising requires that button.
            if (fw->Style & (WS_MAXIMIZED | WS_MINIMIZED))
                WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), nullptr);
            else if (canMax)
                WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), nullptr);
        }
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// ---- system menu, min/max buttons and the system menu's popup ----

namespace {

struct MenuItem {
    const char* Text;
    USHORT Command;
};
// The row order from top to bottom. Popup height, painting and hit test all work from this table,
// so its size may change but the indexes must keep matching the rows.
const MenuItem PopupItems[] = {{"Restore", SC_RESTORE},
                               {"Minimize", SC_MINIMIZE},
                               {"Maximize", SC_MAXIMIZE},
                               {"Close", SC_CLOSE}};
constexpr LONG ItemHeight = 20;
constexpr LONG PopupWidth = 140;

ButtonData* Buttons(HWND h) {
    return ControlDataOf<ButtonData>(h);
}

// The commands of the min/max window's buttons, left to right.
std::vector<USHORT> MinMaxCommands(HWND minmax) {
    HWND frame = WinQueryWindow(minmax, QW_PARENT);
    FrameData* d = Data(frame);
    Window* fw = Win(frame);
    std::vector<USHORT> v;
    ULONG fcf = d ? d->CreateFlags : FCF_MINMAX;
    bool minimized = fw && (fw->Style & WS_MINIMIZED), maximized = fw && (fw->Style & WS_MAXIMIZED);
    // The position in this list is the button's index for painting and for presses alike. The
    // number of entries must agree with the width FormatControls gives the window.
    if (fcf & FCF_MINBUTTON) v.push_back(minimized ? SC_RESTORE : SC_MINIMIZE);
    if (fcf & FCF_MAXBUTTON) v.push_back(maximized ? SC_RESTORE : SC_MAXIMIZE);
    if (v.empty()) v.push_back(SC_MINIMIZE);
    return v;
}

} // namespace

static void Outline(HPS hps, LONG l, LONG b, LONG r, LONG t, LONG thickTop) {
    RECTL rc{l, b, r, t};
    WinDrawBorder(hps, &rc, 1, 1, CLR_BLACK, CLR_DEFAULT, 0);
    RECTL bar{l, t - thickTop, r, t};
    WinFillRect(hps, &bar, CLR_BLACK);
}

static void PaintButtonGlyph(HPS hps, const RECTL& b, USHORT cmd) {
    LONG w = b.xRight - b.xLeft, h = b.yTop - b.yBottom;
    LONG l = b.xLeft + w / 4, r = b.xRight - w / 4, bot = b.yBottom + h / 4, top = b.yTop - h / 4;
    switch (cmd) {
    case SC_MINIMIZE: {
        RECTL bar{l + 1, bot, r - 1, bot + 3};
        WinFillRect(hps, &bar, CLR_BLACK);
        break;
    }
    case SC_MAXIMIZE:
        Outline(hps, l, bot, r, top, 2);
        break;
    case SC_RESTORE: {
        // Two overlapping windows, each two thirds of the glyph: 10 pixels across give squares of
        // 6.
        LONG s = (r - l) * 2 / 3;
        Outline(hps, r - s, top - s, r, top, 2);
        // Clears the lower left square first, so the lines of the upper right window do not show
        // through the one in front.
        RECTL back{l, bot, l + s, bot + s};
        WinFillRect(hps, &back, SYSCLR_BUTTONMIDDLE);
        Outline(hps, l, bot, l + s, bot + s, 2);
        break;
    }
    default:
        break;
    }
}

static void OpenSystemPopup(HWND sysmenu) {
    HWND frame = FrameOf(sysmenu);
    POINTL at{0, 0};
    // Maps the button's lower left corner to the desktop. Taking the popup's height off y then
    // hangs it directly below the button.
    WinMapWindowPoints(sysmenu, HWND_DESKTOP, &at, 1);
    LONG cy = LONG(std::size(PopupItems)) * ItemHeight + 4;
    // Being a child of the desktop is what makes FrameButtonProc treat this window as the popup.
    HWND pop = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", 0, at.x, at.y - cy, PopupWidth, cy, frame,
                               HWND_TOP, 0x7FFF, nullptr, nullptr);
    if (!pop) return;
    // The popup's parent is the desktop, so FrameOf could not find the frame to command; it is
    // noted here instead.
    if (ButtonData* d = Buttons(pop)) d->Frame = frame;
    WinSetWindowPos(pop, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER);
    // With the capture, presses outside the popup reach it too and can close it. Each path that
    // destroys the popup gives the capture up first.
    WinSetCapture(HWND_DESKTOP, pop);
}

static MRESULT PopupProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    ButtonData* d = Buttons(hwnd);
    LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
    auto itemAt = [&](LONG px, LONG py) -> int {
        if (px < 0 || px >= w->Cx || py < 2 || py >= w->Cy - 2) return -1;
        // Rows count down from the top while y counts up. With four rows the popup is 84 high, so
        // y 81 gives row 0 and y 2 gives 79 / 20, row 3.
        return int((w->Cy - 2 - 1 - py) / ItemHeight);
    };
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL r{0, 0, w->Cx, w->Cy};
        WinFillRect(hps, &r, SYSCLR_BUTTONMIDDLE);
        DrawBevel(hps, r, true);
        for (int i = 0; i < int(std::size(PopupItems)); ++i) {
            // Must match itemAt: in a popup 84 high, row 0 covers y 62 up to 82.
            RECTL ir{2, w->Cy - 2 - (i + 1) * ItemHeight, w->Cx - 2, w->Cy - 2 - i * ItemHeight};
            bool hot = d && d->Hot == i;
            if (hot) WinFillRect(hps, &ir, SYSCLR_HILITEBACKGROUND);
            RECTL tr = ir;
            tr.xLeft += 12;
            WinDrawText(hps, -1, PopupItems[i].Text, &tr,
                        hot ? SYSCLR_HILITEFOREGROUND : SYSCLR_MENUTEXT, 0, DT_LEFT | DT_VCENTER);
        }
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_MOUSEMOVE: {
        int hot = itemAt(x, y);
        if (d && hot != d->Hot) {
            d->Hot = hot;
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1UP: {
        int item = itemAt(x, y);
        // A release off the rows leaves the popup open, so a click on the button opens it and a
        // second click picks a command.
        if (item < 0) {
            if (d) d->SeenRelease = true; // the release of the opening press
            return nullptr;
        }
        // Copied before the window is destroyed, because d belongs to the popup. The command is
        // posted last, when popup and capture are gone.
        HWND frame = d ? d->Frame : 0;
        WinSetCapture(HWND_DESKTOP, 0);
        WinDestroyWindow(hwnd);
        WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(PopupItems[item].Command),
                   MPFROM2SHORT(CMDSRC_MENU, TRUE));
        return nullptr;
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
        // A press outside the rows closes the popup with no command. A press on a row waits for
        // its release.
        if (itemAt(x, y) < 0) {
            WinSetCapture(HWND_DESKTOP, 0);
            WinDestroyWindow(hwnd);
        }
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT FrameButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    // Must come before the routing below, so that popup and buttons alike have their ButtonData.
    if (msg == WM_CREATE) {
        MakeControlData<ButtonData>(w);
        return nullptr;
    }
    if (w->Parent == HWND_DESKTOP) return PopupProc(hwnd, msg, mp1, mp2);
    ButtonData* d = Buttons(hwnd);
    bool isSys = w->Id == FID_SYSMENU;
    LONG th = w->Cy;
    LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
    auto buttonAt = [&](LONG px, LONG py) -> int {
        if (px < 0 || py < 0 || px >= w->Cx || py >= w->Cy || th <= 0) return -1;
        // Buttons are as wide as they are high: with a height of 20, x 25 is button 1.
        return isSys ? 0 : int(px / th);
    };
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL all{0, 0, w->Cx, w->Cy};
        WinFillRect(hps, &all, SYSCLR_DIALOGBACKGROUND);
        if (isSys) {
            RECTL b{1, 1, w->Cx - 1, w->Cy - 1};
            DrawButtonFace(hps, b, d && d->Pressed == 0 && d->Inside);
            LONG bw = b.xRight - b.xLeft;
            RECTL bar{b.xLeft + bw / 4, b.yBottom + (b.yTop - b.yBottom) / 2 - 1, b.xRight - bw / 4,
                      b.yBottom + (b.yTop - b.yBottom) / 2 + 2};
            WinFillRect(hps, &bar, CLR_WHITE);
            WinDrawBorder(hps, &bar, 1, 1, CLR_BLACK, CLR_DEFAULT, 0);
        } else {
            auto cmds = MinMaxCommands(hwnd);
            for (size_t i = 0; i < cmds.size(); ++i) {
                RECTL b{LONG(i) * th + 1, 1, LONG(i + 1) * th - 1, w->Cy - 1};
                DrawButtonFace(hps, b, d && d->Pressed == int(i) && d->Inside);
                PaintButtonGlyph(hps, b, cmds[i]);
            }
        }
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_BUTTON1DOWN:
        if (isSys) {
            OpenSystemPopup(hwnd);
            return MRFROMLONG(TRUE);
        }
        if (d) {
            d->Pressed = buttonAt(x, y);
            d->Inside = d->Pressed >= 0;
            WinSetCapture(HWND_DESKTOP, hwnd);
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        if (d && d->Pressed >= 0) {
            // Sliding off the button and back redraws it up and down without ending the press.
            bool inside = buttonAt(x, y) == d->Pressed;
            if (inside != d->Inside) {
                d->Inside = inside;
                WinInvalidateRect(hwnd, nullptr, FALSE);
            }
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
        if (d && d->Pressed >= 0) {
            int pressed = d->Pressed;
            bool inside = buttonAt(x, y) == pressed;
            d->Pressed = -1;
            d->Inside = false;
            WinSetCapture(HWND_DESKTOP, 0);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            // Fetched at the release, so the command fits the frame's state now. The index is
            // checked against the list before use.
            auto cmds = MinMaxCommands(hwnd);
            if (inside && size_t(pressed) < cmds.size())
                WinPostMsg(FrameOf(hwnd), WM_SYSCOMMAND, MPFROMSHORT(cmds[size_t(pressed)]),
                           MPFROM2SHORT(CMDSRC_MENU, TRUE));
        }
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Must run before WinCreateStdWindow, which creates windows of these classes. WC_MENU leads to
// FrameButtonProc, which sorts out the button windows and the popup.
void RegisterSystemClasses() {
    WinRegisterClass(1, WC_FRAME, FrameProc, 0, 8);
    WinRegisterClass(1, WC_TITLEBAR, TitleBarProc, 0, 0);
    WinRegisterClass(1, WC_MENU, FrameButtonProc, 0, 0);
    WinRegisterClass(1, WC_SCROLLBAR, ScrollBarProc, 0, 0);
}

} // namespace pm

using namespace pm;

// Builds a hidden frame of no size, adds the controls asked for, then places and shows it. Returns
// the frame, or 0 if the frame or its client cannot be made.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flStyleClient, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient) {
    // Cleared first, so the caller sees 0 on failure or when no client is wanted.
    if (phwndClient) *phwndClient = 0;
    ULONG fcf = pflCreateFlags ? *pflCreateFlags : 0;
    // Showing waits until the end, so the frame never appears before its controls are laid out.
    ULONG style = flStyle & ~WS_VISIBLE;
    if (fcf & FCF_SIZEBORDER)
        style |= FS_SIZEBORDER;
    else if (fcf & FCF_DLGBORDER)
        style |= FS_DLGBORDER;
    else if (fcf & FCF_BORDER)
        style |= FS_BORDER;
    if (fcf & FCF_TASKLIST) style |= FS_TASKLIST;
    HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, style, 0, 0, 0, 0, 0, HWND_TOP,
                                 idResources, &fcf, nullptr);
    if (!frame) return 0;
    auto control = [&](ULONG flag, PCSZ cls, ULONG cstyle, USHORT id, PCSZ text) {
        // One shared bit is enough, so the min/max window is made when either of its two buttons
        // is wanted.
        if (fcf & flag)
            WinCreateWindow(frame, cls, text, cstyle | WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, id,
                            nullptr, nullptr);
    };
    control(FCF_SYSMENU, WC_MENU, 0, FID_SYSMENU, "");
    control(FCF_TITLEBAR, WC_TITLEBAR, 0, FID_TITLEBAR, pszTitle);
    control(FCF_MINMAX, WC_MENU, 0, FID_MINMAX, "");
    control(FCF_VERTSCROLL, WC_SCROLLBAR, SBS_VERT, FID_VERTSCROLL, "");
    control(FCF_HORZSCROLL, WC_SCROLLBAR, SBS_HORZ, FID_HORZSCROLL, "");
    if (pszClientClass &&
        (reinterpret_cast<uintptr_t>(pszClientClass) > 0xFFFF || *pszClientClass)) {
        HWND client = WinCreateWindow(frame, pszClientClass, nullptr, flStyleClient | WS_VISIBLE, 0,
                                      0, 0, 0, frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
        if (!client) {
            // A frame without the client asked for is no use to the caller, so it is taken down
            // again.
            WinDestroyWindow(frame);
            return 0;
        }
        if (phwndClient) *phwndClient = client;
    }
    if (fcf & FCF_ACCELTABLE)
        if (HACCEL a = WinLoadAccelTable(1, hmod, idResources)) WinSetAccelTable(1, a, frame);
    if ((fcf & FCF_TASKLIST) && hwndParent == HWND_DESKTOP && !State().MainFrame)
        State().MainFrame = frame;
    // Centres the frame at three quarters of its parent: a 1024 by 768 parent gives 768 by 576 at
    // (128, 96). Without a parent window, 640 by 480 is assumed.
    if (fcf & FCF_SHELLPOSITION) {
        Window* d = Win(hwndParent);
        LONG cx = d ? d->Cx : 640, cy = d ? d->Cy : 480;
        WinSetWindowPos(frame, 0, cx / 8, cy / 8, cx / 4 * 3, cy / 4 * 3, SWP_SIZE | SWP_MOVE);
    }
    FormatFrame(frame);
    if (flStyle & WS_VISIBLE) WinShowWindow(frame, TRUE);
    return frame;
}
