// The horizontal slider: a shaft with a primary scale whose increments and
// spacing come from the control data, so the arm's pixel offset from the home
// (left) end is exact; the arm stands on any pixel, moved by mouse or keys.
#include "platform/pm/CtlInternal.h"
#include "platform/pm/Look.h"

#include <algorithm>
#include <cstring>

namespace pm {

namespace {

// Keeps the arm as a pixel offset from the home end and works out everything else from it. Measure
// turns the window size, style and creation data into spacing, range and arm place, and painting,
// hit tests, keys and queries use the same figures. Moves by message, mouse or key go through
// MoveArm, which clamps, repaints and optionally notifies. A drag sends SLN_SLIDERTRACK as the arm
// moves and SLN_CHANGE on release if it ended elsewhere, shaft clicks and keys send SLN_CHANGE
// directly, and positions set by message send nothing.
constexpr LONG ArmWidth = 11;
constexpr LONG ArmHeight = 20;
constexpr LONG Pad = 2;          // between the arm at either end and the window edge
constexpr size_t MaxLabel = 255; // bytes of one scale text
constexpr USHORT MaxIncrements = 1000;

struct SliderData : ControlData {
    USHORT Increments = 0;
    // The spacing asked for at creation; 0 lets Measure spread the increments over the width.
    USHORT WantedSpacing = 0;
    LONG Pos = 0; // pixels from the home end
    // Ticks and Labels both get one entry per increment at creation and keep that size, so an
    // index valid for one is valid for the other. Paint relies on it.
    std::vector<USHORT> Ticks;
    std::vector<std::string> Labels;
    bool Dragging = false;
    // Grab is the pointer's distance from the arm's centre at the press; PosAtPress lets the
    // release tell a real change from a drag that came back.
    LONG Grab = 0, PosAtPress = 0;
};

SliderData* Data(HWND h) {
    return ControlDataOf<SliderData>(h);
}

struct Geometry {
    LONG Spacing, Range;
    LONG X0;        // window x of the arm's centre at position 0
    LONG ArmBottom; // window y of the arm's lower edge
    bool ScaleAbove;
};

Geometry Measure(const Window* w, const SliderData& d) {
    Geometry g{};
    // The centre's travel: the width less one arm and the padding at both ends. A window 215 wide
    // leaves 215 - 11 - 4 = 200.
    LONG usable = std::max<LONG>(w->Cx - ArmWidth - 2 * Pad, 0);
    if (d.Increments >= 2) {
        // N increments have N - 1 gaps. With 11 increments and 200 usable pixels, a wanted spacing
        // of 15 gives a range of 150; 25 would need 250, so it falls back to 200 / 10 = 20. In a
        // very narrow window the spacing can become 0.
        LONG steps = d.Increments - 1;
        g.Spacing = d.WantedSpacing;
        if (g.Spacing == 0 ||
            g.Spacing * steps > usable) // too narrow: the increments share what there is
            g.Spacing = usable / steps;
        g.Range = g.Spacing * steps;
    } else {
        // With no gap to measure, the arm still travels the full width and a single step goes to
        // one end.
        g.Range = usable;
        g.Spacing = std::max<LONG>(usable, 1);
    }
    // Centres the travel, so pixels left over by whole-number spacing are split between both
    // sides. At width 215 and range 200 it is 7, which puts the arm's left edge at 2, the padding.
    g.X0 = (w->Cx - g.Range) / 2;
    g.ScaleAbove = !(w->Style & SLS_TOP);
    if (w->Style & SLS_BOTTOM)
        g.ArmBottom = Pad;
    else if (w->Style & SLS_TOP)
        g.ArmBottom = w->Cy - Pad - ArmHeight;
    else
        g.ArmBottom = (w->Cy - ArmHeight) / 2;
    return g;
}

// The increment nearest to an arm position.
LONG Increment(const Geometry& g, LONG pos) {
    // Half a spacing is added to round: at spacing 20, position 29 is increment 1 and 30 is
    // increment 2. The max avoids dividing by a spacing of 0.
    return (pos + g.Spacing / 2) / std::max<LONG>(g.Spacing, 1);
}

RECTL ArmRect(const Geometry& g, LONG pos) {
    // The width is odd, so the arm has a true centre pixel: centre 7 covers x 2 to 12, with 13 as
    // the exclusive right edge.
    LONG left = g.X0 + pos - ArmWidth / 2;
    return RECTL{left, g.ArmBottom, left + ArmWidth, g.ArmBottom + ArmHeight};
}

void Notify(HWND hwnd, USHORT code, LONG pos) {
    // The owner gets the pixel offset, not the increment number.
    WinSendMsg(NotifyTarget(hwnd), WM_CONTROL, MPFROM2SHORT(Win(hwnd)->Id, code),
               MPFROMLONG(ULONG(pos)));
}

// A notify code of 0 moves silently. A move that clamps to the present position does nothing at
// all, so a key pressed at the end of the shaft isn't reported. The position is stored before the
// owner is told, so a query made from its handler sees the new one.
void MoveArm(HWND hwnd, SliderData& d, LONG pos, USHORT notify) {
    Geometry g = Measure(Win(hwnd), d);
    pos = std::clamp<LONG>(pos, 0, g.Range);
    if (pos == d.Pos) return;
    d.Pos = pos;
    WinInvalidateRect(hwnd, nullptr, FALSE);
    if (notify) Notify(hwnd, notify, pos);
}

void Paint(HWND hwnd, const Window* w, const SliderData& d) {
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    RECTL all{0, 0, w->Cx, w->Cy};
    FillBackground(hps, hwnd, all);
    Geometry g = Measure(w, d);
    bool enabled = WinIsWindowEnabled(hwnd);
    LONG mid = g.ArmBottom + ArmHeight / 2;
    // Reaches half an arm past both end positions, so the arm at either end lies flush with the
    // shaft.
    RECTL shaft{g.X0 - ArmWidth / 2, mid - 3, g.X0 + g.Range + ArmWidth / 2 + 1, mid + 3};
    WinFillRect(hps, &shaft, enabled ? SYSCLR_SCROLLBAR : SYSCLR_BUTTONMIDDLE);
    DrawBevel(hps, shaft, false);
    // The scale: ticks on the increments, and their texts beyond the ticks.
    for (size_t i = 0; i < d.Ticks.size(); ++i) {
        LONG x = g.X0 + LONG(i) * g.Spacing, len = d.Ticks[i];
        LONG from = g.ScaleAbove ? g.ArmBottom + ArmHeight + 4
                                 : g.ArmBottom - 4 - len; // clear of the focus frame
        // A length of 0 hides the tick but not its text.
        if (len > 0) {
            RECTL tick{x, from, x + 1, from + len};
            WinFillRect(hps, &tick, enabled ? CLR_BLACK : SYSCLR_BUTTONDARK);
        }
        if (d.Labels[i].empty()) continue;
        // A box 121 pixels wide centred on the tick; its vertical limits run from beyond the tick
        // to the window edge, and the alignment flags hold the text at the tick's side.
        RECTL box{x - 60, 0, x + 61, 0};
        if (g.ScaleAbove) {
            box.yBottom = from + len + 2;
            box.yTop = w->Cy;
        } else {
            box.yBottom = 0;
            box.yTop = from - 2;
        }
        WinDrawText(hps, -1, d.Labels[i].c_str(), &box, SYSCLR_WINDOWTEXT, 0,
                    DT_CENTER | (g.ScaleAbove ? DT_BOTTOM : DT_TOP) | TextFlags(hwnd));
    }
    RECTL arm = ArmRect(g, d.Pos);
    DrawButtonFace(hps, arm, false);
    LONG cx = arm.xLeft + ArmWidth / 2;
    RECTL groove{cx - 1, arm.yBottom + 4, cx, arm.yTop - 4},
        lit{cx, arm.yBottom + 4, cx + 1, arm.yTop - 4};
    WinFillRect(hps, &groove, SYSCLR_BUTTONDARK);
    WinFillRect(hps, &lit, CLR_WHITE);
    if (HasFocus(hwnd)) {
        // The frame joins the shaft's width with the arm's height; its bottom is held at 0 so that
        // it stays in the window.
        RECTL f{shaft.xLeft - 3, std::max<LONG>(arm.yBottom - 2, 0), shaft.xRight + 3,
                arm.yTop + 2};
        DrawFocusRect(hps, f);
    }
    WinEndPaint(hps);
}

// The next increment boundary in the direction of step (+1 or -1).
LONG StepPos(LONG pos, LONG spacing, int step) {
    // With spacing 20, position 33 steps to 40 or back to 20, while 40, already on a boundary,
    // steps to 60 or 20. Results past either end are left for MoveArm to clamp. Without a spacing
    // there are no boundaries to step to.
    if (spacing <= 0) return pos;
    if (step > 0) return (pos / spacing + 1) * spacing;
    return pos % spacing ? pos / spacing * spacing : pos - spacing;
}

} // namespace

std::string SliderFigures(HWND hwnd) {
    const SliderData* d = Data(hwnd);
    if (!d) return {};
    Geometry g = Measure(Win(hwnd), *d);
    return " arm " + std::to_string(d->Pos) + "/" + std::to_string(g.Range) + " increment " +
           std::to_string(Increment(g, d->Pos));
}

MRESULT SliderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    if (!w) return nullptr;
    if (msg == WM_CREATE) {
        SliderData& d = MakeControlData<SliderData>(w);
        if (auto* p = static_cast<const BYTE*>(mp1)) {
            SLDCDATA c{};
            // The size field is read first because it says how much the creator supplied. No more
            // than the structure is copied, and fields beyond a shorter block stay zero. Copying
            // bytes also avoids any need for the block to be aligned.
            std::memcpy(&c.cbSize, p, sizeof c.cbSize);
            std::memcpy(&c, p,
                        std::min<size_t>(std::max<ULONG>(c.cbSize, sizeof c.cbSize), sizeof c));
            d.Increments = std::min(c.usScale1Increments, MaxIncrements);
            d.WantedSpacing = c.usScale1Spacing;
        }
        d.Ticks.assign(d.Increments, 0);
        d.Labels.assign(d.Increments, std::string());
        return nullptr;
    }
    SliderData* d = Data(hwnd);
    if (!d) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    Geometry g = Measure(w, *d);
    switch (msg) {
    case WM_PAINT:
        Paint(hwnd, w, *d);
        return nullptr;
    case WM_SIZE:
        // A narrower window shortens the range, so an arm at 180 with a new range of 100 goes to
        // 100. The owner isn't notified.
        d->Pos = std::clamp<LONG>(d->Pos, 0, g.Range);
        return nullptr;
    case SLM_SETTICKSIZE: {
        USHORT which = SHORT1FROMMP(mp1), len = std::min<USHORT>(SHORT2FROMMP(mp1), 100);
        if (which == SMA_SETALLTICKS)
            std::fill(d->Ticks.begin(), d->Ticks.end(), len);
        else if (which < d->Ticks.size())
            d->Ticks[which] = len;
        else
            return MRFROMLONG(FALSE);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    }
    case SLM_QUERYTICKSIZE: {
        USHORT which = SHORT1FROMMP(mp1);
        return MRFROMSHORT(which < d->Ticks.size() ? d->Ticks[which] : 0);
    }
    case SLM_SETSCALETEXT: {
        USHORT which = SHORT1FROMMP(mp1);
        if (which >= d->Labels.size()) return MRFROMLONG(FALSE);
        auto* text = static_cast<const char*>(PVOIDFROMMP(mp2));
        // A null text clears the label; a longer one is cut at MaxLabel bytes.
        d->Labels[which] = text ? std::string(text, strnlen(text, MaxLabel)) : std::string();
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    }
    case SLM_QUERYSCALETEXT: {
        USHORT which = SHORT1FROMMP(mp1), size = SHORT2FROMMP(mp1);
        auto* buf = static_cast<char*>(PVOIDFROMMP(mp2));
        if (which >= d->Labels.size() || !buf || size == 0) return MRFROMSHORT(0);
        // One byte is kept for the terminator: "Volume" into a buffer of 5 stores "Volu" plus the
        // zero and returns 4.
        size_t n = std::min<size_t>(d->Labels[which].size(), size - 1u);
        std::memcpy(buf, d->Labels[which].data(), n);
        buf[n] = 0;
        return MRFROMSHORT(USHORT(n));
    }
    // The arm can be set as an increment, multiplied by the spacing, or as a pixel offset whose
    // top bit is masked off so it can't be negative. Values past the end stop at the range.
    case SLM_SETSLIDERINFO:
        if (SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION) return MRFROMLONG(FALSE);
        if (SHORT2FROMMP(mp1) == SMA_INCREMENTVALUE)
            MoveArm(hwnd, *d, LONG(SHORT1FROMMP(mp2)) * g.Spacing, 0);
        else if (SHORT2FROMMP(mp1) == SMA_RANGEVALUE)
            MoveArm(hwnd, *d, LONG(LONGFROMMP(mp2) & 0x7FFFFFFF), 0);
        else
            return MRFROMLONG(FALSE);
        return MRFROMLONG(TRUE);
    case SLM_QUERYSLIDERINFO:
        if (SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION) return MRFROMLONG(0);
        if (SHORT2FROMMP(mp1) == SMA_INCREMENTVALUE)
            return MRFROMSHORT(USHORT(Increment(g, d->Pos)));
        // Any form other than the increment is answered in pixels, with the range beside the
        // position.
        return MRFROM2SHORT(USHORT(d->Pos), USHORT(g.Range));
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
        // A read-only slider still takes the focus; it just ignores the press.
        WinSetFocus(HWND_DESKTOP, hwnd);
        if (w->Style & SLS_READONLY) return MRFROMLONG(TRUE);
        LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
        RECTL arm = ArmRect(g, d->Pos);
        if (x >= arm.xLeft && x < arm.xRight && y >= arm.yBottom && y < arm.yTop) {
            d->Dragging = true;
            // Keeps the gripped point under the pointer instead of centring the arm on it.
            d->Grab = x - (g.X0 + d->Pos);
            d->PosAtPress = d->Pos;
            WinSetCapture(HWND_DESKTOP, hwnd);
        } else if (y >= arm.yBottom && y < arm.yTop && x >= g.X0 - ArmWidth / 2 &&
                   x <= g.X0 + g.Range + ArmWidth / 2) {
            // A click on the shaft beside the arm moves it one increment towards the pointer, not
            // to it.
            MoveArm(hwnd, *d, StepPos(d->Pos, g.Spacing, x < arm.xLeft ? -1 : 1), SLN_CHANGE);
        }
        return MRFROMLONG(TRUE);
    }
    case WM_MOUSEMOVE:
        if (d->Dragging)
            MoveArm(hwnd, *d, SHORT(SHORT1FROMMP(mp1)) - g.X0 - d->Grab, SLN_SLIDERTRACK);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
        if (d->Dragging) {
            // The release point may differ from the last move, so it is applied before the final
            // position is compared.
            MoveArm(hwnd, *d, SHORT(SHORT1FROMMP(mp1)) - g.X0 - d->Grab, SLN_SLIDERTRACK);
            d->Dragging = false;
            WinSetCapture(HWND_DESKTOP, 0);
            if (d->Pos != d->PosAtPress) Notify(hwnd, SLN_CHANGE, d->Pos);
        }
        return MRFROMLONG(TRUE);
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
        // Modified keys, and all keys of a read-only slider, go on to the owner.
        if (!(fs & KC_VIRTUALKEY) || (fs & (KC_CTRL | KC_ALT | KC_SHIFT)) ||
            (w->Style & SLS_READONLY))
            return PassCharToOwner(hwnd, mp1, mp2);
        LONG to;
        switch (vk) {
        case VK_LEFT:
        case VK_DOWN:
            to = StepPos(d->Pos, g.Spacing, -1);
            break;
        case VK_RIGHT:
        case VK_UP:
            to = StepPos(d->Pos, g.Spacing, 1);
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = g.Range;
            break;
        default:
            return PassCharToOwner(hwnd, mp1, mp2);
        }
        // Key releases are consumed without moving, so one press and release isn't counted twice.
        if (!(fs & KC_KEYUP)) MoveArm(hwnd, *d, to, SLN_CHANGE);
        return MRFROMLONG(TRUE);
    }
    case WM_SETFOCUS:
        // Gaining and losing the focus both repaint, to draw or remove the frame.
        WinInvalidateRect(hwnd, nullptr, FALSE);
        if (LONGFROMMP(mp2)) NoteDialogFocus(hwnd);
        return nullptr;
    case WM_QUERYDLGCODE:
        return MRFROMLONG(DLGC_SLIDER);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace pm
