// Push buttons (WM_COMMAND to the owner, default emphasis, "~" mnemonics) and
// radio buttons (auto radio buttons check one member of their WS_GROUP group).
#include "platform/pm/CtlInternal.h"
#include "platform/pm/Look.h"

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

struct ButtonState : ControlData {
    bool Checked = false;
    bool Tracking = false; // button 1 went down on it
    bool Inside = false;   // ... and the pointer is over it
};

ButtonState* Data(HWND h) {
    return ControlDataOf<ButtonState>(h);
}

ULONG Kind(const Window* w) {
    return w->Style & BS_PRIMARYSTYLES;
}
bool IsRadio(const Window* w) {
    return Kind(w) == BS_RADIOBUTTON || Kind(w) == BS_AUTORADIOBUTTON;
}
// The class is compared before the kind, because the same style bits mean something else in a
// window of another class.
bool IsPush(HWND h) {
    Window* w = Win(h);
    return w && w->Class == FindClass(WC_BUTTON) && Kind(w) == BS_PUSHBUTTON;
}

// The push button that shows default emphasis: the focused one when the focus
// is on a push button of the same dialog, otherwise the BS_DEFAULT one.
bool ShowsDefault(HWND hwnd, const Window* w) {
    // With BS_DEFAULT on one button and the focus on another push button beside it, only the
    // focused one shows the emphasis; it returns to the first when the focus moves to, say, a
    // radio button.
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (IsPush(focus) && Win(focus)->Parent == w->Parent) return focus == hwnd;
    return w->Style & BS_DEFAULT;
}

// A focus or default change can alter the emphasis of two buttons at once, so all push buttons
// under the parent are repainted.
void InvalidatePushSiblings(const Window* w) {
    for (HWND s : DialogOrder(w->Parent))
        if (IsPush(s)) WinInvalidateRect(s, nullptr, FALSE);
}

// Shared end of a mouse click, the space bar and BM_CLICK; a disabled button ignores all three. A
// push button posts its command, so the owner acts on it only after this call has returned. Radio
// buttons send WM_CONTROL at once.
void Click(HWND hwnd) {
    Window* w = Win(hwnd);
    ButtonState* d = Data(hwnd);
    if (!w || !d || !WinIsWindowEnabled(hwnd)) return;
    HWND target = NotifyTarget(hwnd);
    if (Kind(w) == BS_PUSHBUTTON) {
        WinPostMsg(target, WM_COMMAND, MPFROMSHORT(w->Id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        return;
    }
    // The group is updated before the owner is told, so a BM_QUERYCHECKINDEX from its WM_CONTROL
    // handler already finds the new choice. A plain BS_RADIOBUTTON only notifies and leaves its
    // mark to the owner.
    if (Kind(w) == BS_AUTORADIOBUTTON) {
        for (HWND s : GroupOf(hwnd))
            if (s != hwnd && Win(s)->Class == w->Class && Kind(Win(s)) == BS_AUTORADIOBUTTON)
                WinSendMsg(s, BM_SETCHECK, MPFROMSHORT(0), nullptr);
        WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    }
    WinSendMsg(target, WM_CONTROL, MPFROM2SHORT(w->Id, BN_CLICKED), MPFROMHWND(hwnd));
}

void PaintPush(HWND hwnd, HPS hps, const Window* w, const ButtonState& d) {
    RECTL all{0, 0, w->Cx, w->Cy};
    FillBackground(hps, hwnd, all);
    RECTL face = all;
    if (ShowsDefault(hwnd, w)) {
        WinDrawBorder(hps, &all, 1, 1, CLR_BLACK, CLR_DEFAULT, 0);
        // The face gives up one pixel on each side to the black border; otherwise it would be
        // painted over it.
        WinInflateRect(0, &face, -1, -1);
    }
    bool down = d.Tracking && d.Inside;
    DrawButtonFace(hps, face, down);
    RECTL text = face;
    // One pixel right and one down, as y grows upwards.
    if (down) WinOffsetRect(0, &text, 1, -1);
    WinDrawText(hps, -1, w->Text.c_str(), &text, SYSCLR_WINDOWTEXT, 0,
                DT_CENTER | DT_VCENTER | DT_MNEMONIC | TextFlags(hwnd));
    if (HasFocus(hwnd)) {
        RECTL f = face;
        WinInflateRect(0, &f, -4, -4);
        DrawFocusRect(hps, f);
    }
}

// A sunken round well, white inside, with a dot when checked.
void PaintRadioMark(HPS hps, LONG left, LONG bottom, LONG size, bool checked, bool enabled,
                    bool down) {
    // The centre lies on the pixel grid: size 13 gives r = 6.5 and c = 6, so pixels 0 to 12 are
    // symmetric about pixel 6. The outer ring then starts at distance 5.3, the inner one at 4.3,
    // and the dot covers distances below 2.5.
    double r = size / 2.0, c = r - 0.5;
    for (LONG y = 0; y < size; ++y)
        for (LONG x = 0; x < size; ++x) {
            double dx = x - c, dy = y - c, dist = std::sqrt(dx * dx + dy * dy);
            if (dist >= r) continue;
            LONG colour;
            // With y growing upwards, dx - dy is negative towards the upper left, which is the
            // shaded side of a sunken well.
            if (dist >= r - 1.2)
                colour = dx + (-dy) < 0 ? SYSCLR_BUTTONDARK : CLR_WHITE; // upper left dark
            else if (dist >= r - 2.2)
                colour = dx + (-dy) < 0 ? CLR_BLACK : SYSCLR_BUTTONMIDDLE;
            else
                colour = enabled && !down ? CLR_WHITE : SYSCLR_BUTTONMIDDLE;
            if (checked && dist < r / 2.6) colour = enabled ? CLR_BLACK : SYSCLR_BUTTONDARK;
            DrawPixel(hps, left + x, bottom + y, colour);
        }
}

// Only the mark, the text and its focus frame are painted: what lies under the
// rest of the window (a group box's frame, say) stays in sight.
void PaintRadio(HWND hwnd, HPS hps, const Window* w, const ButtonState& d) {
    const LONG mark = 13, markBottom = (w->Cy - mark) / 2;
    RECTL text{mark + 6, 0, w->Cx, w->Cy};
    RECTL ext = text;
    // DT_QUERYEXTENT draws nothing; it shrinks ext to the bounds of the text, from which the focus
    // frame and the cleared area follow.
    WinDrawText(hps, -1, w->Text.c_str(), &ext, 0, 0,
                DT_LEFT | DT_VCENTER | DT_MNEMONIC | DT_QUERYEXTENT);
    RECTL focus{ext.xLeft - 2, std::max<LONG>(ext.yBottom - 1, 0), std::min(ext.xRight + 2, w->Cx),
                std::min(ext.yTop + 1, w->Cy)};
    // Spans the taller of mark and focus frame, so that a repaint clears the old state of both.
    RECTL used{0, std::min(markBottom, focus.yBottom), focus.xRight,
               std::max(markBottom + mark, focus.yTop)};
    FillBackground(hps, hwnd, used);
    PaintRadioMark(hps, 1, markBottom, mark, d.Checked, WinIsWindowEnabled(hwnd),
                   d.Tracking && d.Inside);
    WinDrawText(hps, -1, w->Text.c_str(), &text, SYSCLR_WINDOWTEXT, 0,
                DT_LEFT | DT_VCENTER | DT_MNEMONIC | TextFlags(hwnd));
    if (HasFocus(hwnd)) DrawFocusRect(hps, focus);
}

// Under capture the pointer may be left of or below the window, and its position is then negative.
// The SHORT cast restores the sign: 0xFFFF is -1, not 65535.
bool Inside(const Window* w, MPARAM mp1) {
    LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
    return x >= 0 && y >= 0 && x < w->Cx && y < w->Cy;
}

} // namespace

// A mouse click runs through three messages: the press starts Tracking, moves keep Inside up to
// date, and the release clicks if it falls on the button. Until WM_CREATE has made the
// ButtonState, other messages get the default treatment.
MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    if (!w) return nullptr;
    if (msg == WM_CREATE) {
        MakeControlData<ButtonState>(w);
        return nullptr;
    }
    ButtonState* d = Data(hwnd);
    if (!d) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        if (IsRadio(w))
            PaintRadio(hwnd, hps, w, *d);
        else
            PaintPush(hwnd, hps, w, *d);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        if (!(w->Style & BS_NOPOINTERFOCUS)) WinSetFocus(HWND_DESKTOP, hwnd);
        d->Tracking = d->Inside = true;
        // With the capture the release arrives here even when the pointer has left the window;
        // without it Tracking could stay set.
        WinSetCapture(HWND_DESKTOP, hwnd);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        // Repaints only when the pointer crosses the edge, not on every move.
        if (d->Tracking && Inside(w, mp1) != d->Inside) {
            d->Inside = !d->Inside;
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
        if (d->Tracking) {
            bool click = Inside(w, mp1);
            // Tracking and capture end before Click, because a radio button's Click runs the
            // owner's code, which should find the mouse free.
            d->Tracking = d->Inside = false;
            WinSetCapture(HWND_DESKTOP, 0);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            if (click) Click(hwnd);
        }
        return MRFROMLONG(TRUE);
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1);
        // The space bar may come as a virtual key or as a plain character. Its release is consumed
        // as well, but only the press clicks.
        bool space = ((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE) ||
                     (!(fs & KC_VIRTUALKEY) && (fs & KC_CHAR) && SHORT1FROMMP(mp2) == ' ');
        if (space && !(fs & (KC_CTRL | KC_ALT))) {
            if (!(fs & KC_KEYUP)) Click(hwnd);
            return MRFROMLONG(TRUE);
        }
        return PassCharToOwner(hwnd, mp1, mp2);
    }
    case WM_SETFOCUS:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        // This message comes for both gaining and losing the focus, and either can move the
        // default emphasis to another button.
        if (Kind(w) == BS_PUSHBUTTON) InvalidatePushSiblings(w);
        // A nonzero mp2 means the focus was gained; a loss must not be noted as the dialog's
        // focus.
        if (LONGFROMMP(mp2)) NoteDialogFocus(hwnd);
        return nullptr;
    case BM_CLICK:
        Click(hwnd);
        return nullptr;
    case BM_SETCHECK: {
        bool old = d->Checked;
        // Changes this button alone; clearing the rest of the group is left to Click. The reply is
        // the previous state.
        d->Checked = SHORT1FROMMP(mp1) != 0;
        if (old != d->Checked) WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMSHORT(old);
    }
    case BM_QUERYCHECK:
        return MRFROMSHORT(d->Checked);
    // The index counts only the radio buttons of the group, from 0: for a static text and three
    // radio buttons with the second one checked it is 1. With none checked the reply is -1 as 16
    // bits, 0xFFFF.
    case BM_QUERYCHECKINDEX: {
        SHORT index = 0;
        for (HWND s : GroupOf(hwnd))
            if (Window* sw = Win(s); sw->Class == w->Class && IsRadio(sw)) {
                if (Data(s)->Checked) return MRFROMSHORT(USHORT(index));
                ++index;
            }
        return MRFROMSHORT(USHORT(-1));
    }
    case BM_SETDEFAULT:
        // The last argument is the mask, so the other style bits stay as they are.
        WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? BS_DEFAULT : 0, BS_DEFAULT);
        InvalidatePushSiblings(w);
        return MRFROMLONG(TRUE);
    case WM_QUERYDLGCODE:
        if (IsRadio(w)) return MRFROMLONG(DLGC_BUTTON | DLGC_RADIOBUTTON);
        return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON |
                          ((w->Style & BS_DEFAULT) ? DLGC_DEFAULT : 0));
    case WM_MATCHMNEMONIC:
        return MRFROMLONG(MatchesMnemonic(w->Text, SHORT1FROMMP(mp1)));
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace pm
