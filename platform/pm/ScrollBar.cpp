// The scroll bar control: range, position and thumb size set by its owner;
// mouse input reported to the owner as WM_VSCROLL/WM_HSCROLL with SB_ codes.
#include "platform/pm/Look.h"
#include "platform/pm/PmInternal.h"

#include <algorithm>
#include <cstdlib>

namespace pm {

namespace {

// Draws a scroll bar and turns mouse, wheel and repeat timer input into codes sent to the owner.
// The input does not change Pos: a line or page code carries the current position, and only the
// SBM_ messages set a new one. A press chooses the held part, and drawing, pointer moves, the
// timer and the release work from it until the hold ends. Drawing and hit testing share the
// geometry from Measure. The owner may destroy the bar while it is notified, so the control data
// is looked up again before any use after that.
enum class Part { None, LineBack, LineForward, PageBack, PageForward, Thumb };

struct ScrollData : ControlData {
    LONG Pos = 0, First = 0, Last = 0;
    LONG Visible = 0, Total = 0;
    // The part being pressed, or None. A button press sets it; the release clears it, and so does
    // the timer when the capture is lost.
    Part Held = Part::None;
    // Whether the pointer is still over the held part. It decides the pressed look and the repeat;
    // a thumb drag goes on without regard to it.
    bool Inside = false;
    LONG GrabOffset = 0; // pointer offset inside the thumb while dragging
    // The position a drag has reached, kept apart from Pos because the owner need not follow
    // during the drag.
    LONG TrackPos = 0;
};

constexpr ULONG RepeatTimer = 1;

ScrollData* Data(HWND h) {
    return ControlDataOf<ScrollData>(h);
}

struct Geometry {
    bool Vert;
    LONG Len, Arrow, TrackStart, TrackLen, Thumb, ThumbStart; // along the bar, from its start
};

// Along-the-bar coordinate: from the top for a vertical bar, from the left otherwise.
Geometry Measure(const Window* w, const ScrollData& d, LONG pos) {
    Geometry g;
    g.Vert = w->Style & SBS_VERT;
    g.Len = g.Vert ? w->Cy : w->Cx;
    LONG across = g.Vert ? w->Cx : w->Cy;
    // The arrows are square where they fit and otherwise share the bar between them. A bar 100
    // long and 16 wide has arrows of 16 and a track of 68; one 20 long has arrows of 10 and no
    // track.
    g.Arrow = std::min(across, g.Len / 2);
    g.TrackStart = g.Arrow;
    g.TrackLen = std::max<LONG>(g.Len - 2 * g.Arrow, 0);
    LONG range = d.Last - d.First;
    // The thumb takes the visible share of the track: 10 of 40 on a track of 68 gives 17. Unless
    // both figures are set, it is as long as the bar is wide.
    if (d.Total > 0 && d.Visible > 0)
        g.Thumb = LONG(int64_t(g.TrackLen) * std::min(d.Visible, d.Total) / d.Total);
    else
        g.Thumb = across;
    // The lower limit of 8 shrinks with a shorter track, so clamp gets its limits in order and the
    // thumb does not outgrow the track.
    g.Thumb = std::clamp<LONG>(g.Thumb, std::min<LONG>(8, g.TrackLen), g.TrackLen);
    LONG room = g.TrackLen - g.Thumb;
    // The range is spread over the room the thumb leaves, so at Last the thumb ends where the
    // track ends. With a room of 51 and a range of 0 to 30, position 10 lies 17 past the track's
    // start. The 64-bit product keeps a long track with a wide range from overflowing.
    g.ThumbStart = g.TrackStart + (range > 0 ? LONG(int64_t(room) * (pos - d.First) / range) : 0);
    return g;
}

// A range without extent disables the bar just as the window style does, so a new bar, with First
// and Last both 0, is disabled until it gets a range.
bool Disabled(const Window* w, const ScrollData& d) {
    return (w->Style & WS_DISABLED) || d.Last <= d.First;
}

// An along-the-bar span as a window rectangle.
RECTL Span(const Window* w, bool vert, LONG from, LONG to) {
    // Window coordinates grow upward and the along-the-bar ones downward, so the span is turned
    // over: 0 to 16 on a bar 100 high becomes y 84 to 100.
    if (vert) return RECTL{0, w->Cy - to, w->Cx, w->Cy - from};
    return RECTL{from, 0, to, w->Cy};
}

void Notify(HWND hwnd, USHORT code, LONG pos) {
    Window* w = Win(hwnd);
    if (!w) return; // the owner destroyed the bar while it was notified
    HWND owner = w->Owner ? w->Owner : w->Parent;
    ULONG msg = (w->Style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // The position travels as 16 bits in the low half of the parameter, with the code in the high
    // half.
    WinSendMsg(owner, msg, MPFROMSHORT(w->Id), MPFROM2SHORT(USHORT(pos), code));
}

USHORT CodeOf(Part p) {
    switch (p) {
    case Part::LineBack:
        return SB_LINEUP;
    case Part::LineForward:
        return SB_LINEDOWN;
    case Part::PageBack:
        return SB_PAGEUP;
    case Part::PageForward:
        return SB_PAGEDOWN;
    default:
        return SB_ENDSCROLL;
    }
}

Part HitTest(const Window* w, const ScrollData& d, LONG x, LONG y) {
    Geometry g = Measure(w, d, d.Pos);
    // The topmost pixel row, y = Cy - 1, becomes 0.
    LONG along = g.Vert ? w->Cy - 1 - y : x;
    if (along < 0 || along >= g.Len) return Part::None;
    if (along < g.Arrow) return Part::LineBack;
    if (along >= g.Len - g.Arrow) return Part::LineForward;
    // Tested after the arrows, so a disabled bar still reports a hit on an arrow, though not on
    // its track. The button handler therefore makes its own test before it holds a part.
    if (Disabled(w, d)) return Part::None;
    if (along < g.ThumbStart) return Part::PageBack;
    if (along >= g.ThumbStart + g.Thumb) return Part::PageForward;
    return Part::Thumb;
}

void Paint(HWND hwnd) {
    Window* w = Win(hwnd);
    ScrollData& d = *Data(hwnd);
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    bool off = Disabled(w, d);
    // A dragged thumb is drawn where the pointer has taken it, even if the owner has not set Pos
    // to match.
    LONG pos = d.Held == Part::Thumb ? d.TrackPos : d.Pos;
    Geometry g = Measure(w, d, pos);
    RECTL all{0, 0, w->Cx, w->Cy};
    WinFillRect(hps, &all, off ? SYSCLR_BUTTONMIDDLE : SYSCLR_SCROLLBAR);
    if (!off) {
        if ((d.Held == Part::PageBack || d.Held == Part::PageForward) && d.Inside) {
            RECTL held = d.Held == Part::PageBack
                             ? Span(w, g.Vert, g.TrackStart, g.ThumbStart)
                             : Span(w, g.Vert, g.ThumbStart + g.Thumb, g.TrackStart + g.TrackLen);
            WinFillRect(hps, &held, SYSCLR_BUTTONDARK);
        }
        RECTL thumb = Span(w, g.Vert, g.ThumbStart, g.ThumbStart + g.Thumb);
        DrawButtonFace(hps, thumb, false);
    }
    RECTL a1 = Span(w, g.Vert, 0, g.Arrow), a2 = Span(w, g.Vert, g.Len - g.Arrow, g.Len);
    DrawButtonFace(hps, a1, d.Held == Part::LineBack && d.Inside);
    DrawButtonFace(hps, a2, d.Held == Part::LineForward && d.Inside);
    LONG arrow = off ? SYSCLR_BUTTONDARK : CLR_BLACK;
    DrawArrow(hps, a1, g.Vert ? ArrowDir::Up : ArrowDir::Left, arrow);
    DrawArrow(hps, a2, g.Vert ? ArrowDir::Down : ArrowDir::Right, arrow);
    if (off) {
        // Etched arrows read as unavailable.
        RECTL s1 = a1, s2 = a2;
        WinOffsetRect(0, &s1, 1, -1);
        WinOffsetRect(0, &s2, 1, -1);
        DrawArrow(hps, s1, g.Vert ? ArrowDir::Up : ArrowDir::Left, CLR_WHITE);
        DrawArrow(hps, s2, g.Vert ? ArrowDir::Down : ArrowDir::Right, CLR_WHITE);
        // Drawn a second time because the white copies, shifted one pixel right and down, can
        // cover parts of the first ones.
        DrawArrow(hps, a1, g.Vert ? ArrowDir::Up : ArrowDir::Left, arrow);
        DrawArrow(hps, a2, g.Vert ? ArrowDir::Down : ArrowDir::Right, arrow);
    }
    WinEndPaint(hps);
}

LONG PosFromThumb(const Window* w, const ScrollData& d, LONG thumbStart) {
    Geometry g = Measure(w, d, d.Pos);
    LONG room = g.TrackLen - g.Thumb;
    // A thumb that fills the track cannot be moved, and the division below needs a room above
    // zero.
    if (room <= 0) return d.First;
    LONG off = std::clamp<LONG>(thumbStart - g.TrackStart, 0, room);
    // Reverses the mapping in Measure, adding half the room to round to the nearest position. With
    // a room of 51 and a range of 0 to 30, an offset of 17 gives (510 + 25) / 51 = 10.
    return d.First + LONG((int64_t(off) * (d.Last - d.First) + room / 2) / room);
}

// Steps of a visible, enabled bar: forward for a positive count.
void LineSteps(HWND bar, int steps) {
    const ScrollData* d = Data(bar);
    if (!d || !steps || !WinIsWindowVisible(bar) || Disabled(Win(bar), *d)) return;
    USHORT code = steps > 0 ? SB_LINEDOWN : SB_LINEUP;
    // The bar is looked up before each step, since the owner may destroy it, and each step sends
    // the position the one before left behind. However large the count, at most 64 steps are sent.
    for (int i = 0; i < std::min(std::abs(steps), 64); ++i)
        if (const ScrollData* now = Data(bar)) Notify(bar, code, now->Pos);
    if (const ScrollData* now = Data(bar)) Notify(bar, SB_ENDSCROLL, now->Pos);
}

} // namespace

bool WheelScroll(HWND hwnd, int up, int right) {
    // Climbs from the given window to the nearest one with a scroll bar child. That one ends the
    // search even if its bars are hidden or disabled and take no steps, so windows further up do
    // not scroll in its place.
    for (HWND h = hwnd; h && h != HWND_DESKTOP && h != HWND_OBJECT;
         h = WinQueryWindow(h, QW_PARENT)) {
        HWND vert = WinWindowFromID(h, FID_VERTSCROLL), horz = WinWindowFromID(h, FID_HORZSCROLL);
        if (!vert && !horz) continue;
        LineSteps(vert, -up); // up the picture: back along the bar
        LineSteps(horz, right);
        return true;
    }
    return false;
}

std::string ScrollBarFigures(HWND hwnd) {
    const ScrollData* d = Data(hwnd);
    if (!d) return {};
    return std::string(Disabled(Win(hwnd), *d) ? " disabled" : " enabled") + " range " +
           std::to_string(d->First) + ".." + std::to_string(d->Last) + " position " +
           std::to_string(d->Pos) + " thumb " + std::to_string(d->Visible) + "/" +
           std::to_string(d->Total);
}

MRESULT ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    if (msg == WM_CREATE) {
        MakeControlData<ScrollData>(w);
        return nullptr;
    }
    ScrollData* d = Data(hwnd);
    // Without control data there is no state to work on, so the message goes to the default
    // procedure.
    if (!d) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // The casts keep the sign: while the bar has the capture, the pointer can be left of it or
    // below it.
    LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
    // The owner sets these on every paint; only a change repaints the bar.
    auto change = [&](LONG& field, LONG value) {
        if (field != value) {
            field = value;
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
    };
    switch (msg) {
    case SBM_SETSCROLLBAR:
        // The order matters, because each value is limited by those set before it: a range of 5 to
        // 3 becomes 5 to 5, and Pos is then held at 5.
        change(d->First, SHORT1FROMMP(mp2));
        change(d->Last, std::max<LONG>(SHORT2FROMMP(mp2), d->First));
        change(d->Pos, std::clamp<LONG>(LONG(LONGFROMMP(mp1)), d->First, d->Last));
        return MRFROMLONG(TRUE);
    case SBM_SETPOS:
        // A signed position: one before the range stops at its start, not at its end.
        change(d->Pos, std::clamp<LONG>(LONG(LONGFROMMP(mp1)), d->First, d->Last));
        return MRFROMLONG(TRUE);
    case SBM_QUERYPOS:
        return MRFROMSHORT(USHORT(d->Pos));
    case SBM_QUERYRANGE:
        return MRFROM2SHORT(USHORT(d->First), USHORT(d->Last));
    case SBM_SETTHUMBSIZE:
        change(d->Visible, SHORT1FROMMP(mp1));
        change(d->Total, SHORT2FROMMP(mp1));
        return MRFROMLONG(TRUE);
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_WHEEL: {
        // On a bar the wheel moves that bar: up is back along it, right forward.
        const int up = SHORT(SHORT1FROMMP(mp2)), right = SHORT(SHORT2FROMMP(mp2));
        // A horizontal bar takes both directions, with up counted as back: up 1 and right 3 make
        // two steps forward.
        LineSteps(hwnd, (w->Style & SBS_VERT) ? -up : right - up);
        return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
        Part p = HitTest(w, *d, x, y);
        if (p == Part::None || (Disabled(w, *d) && p != Part::None)) return MRFROMLONG(TRUE);
        d->Held = p;
        d->Inside = true;
        WinSetCapture(HWND_DESKTOP, hwnd);
        if (p == Part::Thumb) {
            Geometry g = Measure(w, *d, d->Pos);
            LONG along = g.Vert ? w->Cy - 1 - y : x;
            // Keeps the grabbed point of the thumb under the pointer. A thumb starting at 33 and
            // grabbed at 40 has an offset of 7, so a pointer at 50 puts its start at 43.
            d->GrabOffset = along - g.ThumbStart;
            d->TrackPos = d->Pos;
        } else {
            // The first step is sent at once. The repeat begins after a longer wait of 400 and
            // then goes on at 60.
            Notify(hwnd, CodeOf(p), d->Pos);
            WinStartTimer(1, hwnd, RepeatTimer, 400);
        }
        WinInvalidateRect(hwnd, nullptr, FALSE); // a no-op when the owner destroyed the bar
        return MRFROMLONG(TRUE);
    }
    case WM_MOUSEMOVE:
        if (d->Held == Part::Thumb) {
            Geometry g = Measure(w, *d, d->Pos);
            LONG along = g.Vert ? w->Cy - 1 - y : x;
            LONG pos = PosFromThumb(w, *d, along - d->GrabOffset);
            // Pointer moves that round to the same position neither repaint the bar nor reach the
            // owner.
            if (pos != d->TrackPos) {
                d->TrackPos = pos;
                WinInvalidateRect(hwnd, nullptr, FALSE);
                Notify(hwnd, SB_SLIDERTRACK, pos);
            }
        } else if (d->Held != Part::None) {
            bool inside = HitTest(w, *d, x, y) == d->Held;
            if (inside != d->Inside) {
                d->Inside = inside;
                // The repeat runs only while the held part is under the pointer.
                if (inside)
                    WinStartTimer(1, hwnd, RepeatTimer, 60);
                else
                    WinStopTimer(1, hwnd, RepeatTimer);
                WinInvalidateRect(hwnd, nullptr, FALSE);
            }
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == RepeatTimer) {
            if (WinQueryCapture(HWND_DESKTOP) != hwnd && d->Held != Part::None) {
                // The capture went elsewhere (the bar was hidden, another window
                // took it): no release will come, the hold ends here.
                d->Held = Part::None;
                d->Inside = false;
                WinStopTimer(1, hwnd, RepeatTimer);
                WinInvalidateRect(hwnd, nullptr, FALSE);
                Notify(hwnd, SB_ENDSCROLL, d->Pos);
                return nullptr;
            }
            if (d->Held == Part::None || d->Held == Part::Thumb || !d->Inside) {
                WinStopTimer(1, hwnd, RepeatTimer);
                return nullptr;
            }
            // Restarting the timer changes the first wait of 400 to the repeat's 60. It is done
            // before the owner is notified, while the bar is known to exist.
            WinStartTimer(1, hwnd, RepeatTimer, 60);
            Notify(hwnd, CodeOf(d->Held), d->Pos);
            return nullptr;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
        if (d->Held != Part::None) {
            Part held = d->Held;
            // The hold ends before the capture is given up and the owner is told, so a message
            // those calls bring back to the bar finds no held part.
            d->Held = Part::None;
            d->Inside = false;
            WinStopTimer(1, hwnd, RepeatTimer);
            WinSetCapture(HWND_DESKTOP, 0);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            // The final position goes out before SB_ENDSCROLL, so the owner has it when the scroll
            // ends.
            if (held == Part::Thumb) Notify(hwnd, SB_SLIDERPOSITION, d->TrackPos);
            // The owner may have destroyed the bar meanwhile.
            if (ScrollData* still = Data(hwnd)) Notify(hwnd, SB_ENDSCROLL, still->Pos);
        }
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace pm
