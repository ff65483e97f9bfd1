// Input from the host: pointer and keys become mouse messages or WM_CHAR (the
// accelerator tables may turn keys into commands); capture and pointer shapes.
#include "platform/pm/System.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace pm {

// Turns what the host reports into window messages in two stages. The Host calls only append a
// RawInput to a queue; later the pump takes one event with NextInput, which also advances the
// known pointer position and modifiers, and gives it to TranslateInput, which picks a target and
// fills a QMSG or drops the event. Position and key state therefore match the event being handled,
// not the newest one queued. The queue, the capture, the last press and the pointer shape share
// one InputState without a lock, so all of this belongs on the window thread.
constexpr HPOINTER SysPointerBase = 0x1000;

namespace {

InputState& In() {
    return State().Input;
}

} // namespace

void HostMouse(MouseAction action, int button, int32_t x, int32_t y, bool fresh) {
    RawInput in;
    in.What = RawInput::Mouse;
    in.Action = action;
    // A button number outside 1 to 3 takes the nearest one: 0 becomes 1 and 5 becomes 3.
    in.Button = std::clamp(button, 1, 3);
    in.X = x;
    in.Y = y;
    in.Fresh = fresh;
    In().Queue.push_back(in);
}

void HostKey(USHORT vkey, USHORT ch, USHORT modifiers, bool up) {
    RawInput in;
    in.What = RawInput::Key;
    in.VKey = vkey;
    in.Char = ch;
    in.Mods = modifiers & (KC_SHIFT | KC_CTRL | KC_ALT);
    in.Up = up;
    In().Queue.push_back(in);
}

void HostWheel(int32_t x, int32_t y, int up, int right, USHORT modifiers) {
    RawInput in;
    in.What = RawInput::Wheel;
    in.Mods = modifiers & (KC_SHIFT | KC_CTRL | KC_ALT);
    in.X = x;
    in.Y = y;
    in.StepsUp = up;
    in.StepsRight = right;
    In().Queue.push_back(in);
}

bool NextInput(RawInput& in) {
    InputState& s = In();
    if (s.Queue.empty()) return false;
    in = s.Queue.front();
    s.Queue.pop_front();
    // Each kind updates only what it carries: a key has no position, so the pointer stays put, and
    // a mouse event has no modifiers, so those of the last key or wheel event stand.
    if (in.What != RawInput::Key) s.PointerPos = POINTL{in.X, in.Y};
    if (in.What != RawInput::Mouse) s.Mods = in.Mods;
    return true;
}

static HWND WindowAt(LONG x, LONG y) {
    if (!Win(HWND_DESKTOP)) return 0;
    POINTL pt{x, y};
    return WinWindowFromPoint(HWND_DESKTOP, &pt, TRUE);
}

// The window pointer input goes to: the capture, else the window under the
// pointer unless it or an ancestor is disabled.
static HWND PointerTarget(const RawInput& in) {
    InputState& s = In();
    HWND target = s.Capture && Win(s.Capture) ? s.Capture : WindowAt(in.X, in.Y);
    if (!target || target == HWND_DESKTOP) return 0;
    // A capturing window gets the event without this test. Otherwise the walk climbs to the
    // desktop, because an enabled control inside a disabled dialog must be refused too.
    if (!s.Capture)
        for (Window* a = Win(target); a && a->Handle != HWND_DESKTOP; a = Win(a->Parent))
            if (a->Style & WS_DISABLED) {
                // A disabled window takes no mouse input; its pointer is the arrow.
                WinSetPointer(HWND_DESKTOP, SysPointerBase + SPTR_ARROW);
                return 0;
            }
    return target;
}

static void PointerMessage(HWND target, ULONG msg, const RawInput& in, MPARAM mp2, QMSG& q) {
    POINTL pt{in.X, in.Y};
    WinMapWindowPoints(HWND_DESKTOP, target, &pt, 1);
    q = QMSG{};
    q.hwnd = target;
    q.msg = msg;
    // The window position travels as two 16-bit halves whose sign survives the casts: with a
    // capture, a pointer 5 pixels left of the window gives x = -5, sent as 0xFFFB. The desktop
    // position goes uncut in ptl.
    q.mp1 = MPFROM2SHORT(USHORT(SHORT(pt.x)), USHORT(SHORT(pt.y)));
    q.mp2 = mp2;
    q.time = ULONG(Now());
    q.ptl = POINTL{in.X, in.Y};
}

static bool WheelMessage(const RawInput& in, QMSG& q) {
    HWND target = PointerTarget(in);
    if (!target || (!in.StepsUp && !in.StepsRight)) return false;
    PointerMessage(target, WM_WHEEL, in,
                   MPFROM2SHORT(USHORT(SHORT(in.StepsUp)), USHORT(SHORT(in.StepsRight))), q);
    return true;
}

static bool MouseMessage(const RawInput& in, QMSG& q) {
    InputState& s = In();
    HWND target = PointerTarget(in);
    if (!target) return false;
    Window* w = Win(target);
    ULONG msg = WM_MOUSEMOVE;
    if (in.Action == MouseAction::Press) {
        // Activation comes before the button message, so the window is already active and raised
        // when it handles the press. During a capture the active window is left alone.
        if (!s.Capture)
            if (Window* top = Top(w);
                top && WinQueryActiveWindow(HWND_DESKTOP) != top->Handle && TakesActivation(top))
                WinSetWindowPos(top->Handle, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
        // Activating may have run window procedures that destroyed the target, so the handle is
        // looked up again.
        if (!Win(target)) return false;
        uint64_t now = Now();
        LONG tol = WinQuerySysValue(HWND_DESKTOP, SV_CXDBLCLK);
        // A double click needs the same window and button, within the time and distance limits.
        // LastWasDouble stops a third quick press from pairing with the second: four quick presses
        // give down, double, down, double. A fresh press is still recorded, so the next one may
        // pair with it.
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
        // Button 3 sends no message, but only returns here, after its press has activated the
        // window and replaced the remembered one: presses of 1, 3, 1 make no double click.
        if (in.Button == 3) return false;
    } else if (in.Action == MouseAction::Release) {
        if (in.Button == 3) return false;
        msg = in.Button == 1 ? WM_BUTTON1UP : WM_BUTTON2UP;
    }
    PointerMessage(target, msg, in, MPFROM2SHORT(0, 0), q);
    return true;
}

static bool KeyMessage(const RawInput& in, QMSG& q) {
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    HWND target = focus && Win(focus) ? focus : WinQueryActiveWindow(HWND_DESKTOP);
    USHORT fs = in.Mods;
    if (in.Char) fs |= KC_CHAR;
    if (in.VKey) fs |= KC_VIRTUALKEY;
    if (in.Up) fs |= KC_KEYUP;
    q = QMSG{};
    q.hwnd = target;
    q.msg = WM_CHAR;
    // WM_CHAR keeps its flags in the low 16 bits and the repeat count, here 1, in the byte above
    // them.
    q.mp1 = MPFROMLONG(ULONG(fs) | 1u << 16);
    q.mp2 = MPFROM2SHORT(in.Char, in.VKey);
    q.time = ULONG(Now());
    q.ptl = In().PointerPos;
    // Only presses are tried as accelerators; the release of such a key still goes out as a
    // WM_CHAR with KC_KEYUP.
    if (!in.Up) {
        // The nearest table from the focus up through parents, and from a top
        // level to its owner: a floating toolbar's keys reach its main frame.
        HWND h = target;
        // The step limit ends the walk even if owners form a ring. A table without a match does
        // not stop it; the next window up is tried.
        for (int steps = 0; h && steps < 64; ++steps) {
            Window* w = Win(h);
            // A disabled window, such as a modal dialog's owner, takes no commands from keys.
            if (!w || h == HWND_DESKTOP || h == HWND_OBJECT || (w->Style & WS_DISABLED)) break;
            if (w->Accel)
                if (WinTranslateAccel(0, h, w->Accel, &q)) return true;
            h = w->Parent == HWND_DESKTOP ? w->Owner : w->Parent;
        }
    }
    // With neither a focus nor an active window the key is dropped.
    return target != 0;
}

// False means that the event gave no message, and the pump goes on to the next one.
bool TranslateInput(const RawInput& in, QMSG& q) {
    switch (in.What) {
    case RawInput::Mouse:
        return MouseMessage(in, q);
    case RawInput::Wheel:
        return WheelMessage(in, q);
    default:
        return KeyMessage(in, q);
    }
}

bool InputPending() {
    return !In().Queue.empty();
}

void ReleaseCapture(HWND h) {
    // Only the holder's own handle clears the capture, so hiding some other window does not break
    // off a drag.
    if (In().Capture == h) In().Capture = 0;
}

void ForgetInput(HWND h) {
    ReleaseCapture(h);
    // Otherwise a new window given the same handle could take its first press for a double click.
    if (In().LastDownWindow == h) In().LastDownWindow = 0;
}

} // namespace pm

using namespace pm;

BOOL WinSetCapture(HWND, HWND hwnd) {
    InputState& s = In();
    if (!hwnd) {
        s.Capture = 0;
        return TRUE;
    }
    Window* w = Win(hwnd);
    // A refused request leaves the earlier capture in place.
    if (!w || !IsShowing(w)) return FALSE;
    s.Capture = hwnd;
    return TRUE;
}

HWND WinQueryCapture(HWND) {
    return In().Capture;
}

HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL) {
    if (iptr < SPTR_ARROW || iptr > SPTR_HAND) return 0;
    return SysPointerBase + HPOINTER(iptr);
}

BOOL WinSetPointer(HWND, HPOINTER hptrNew) {
    InputState& s = In();
    // Undoes the base plus shape sum of WinQuerySysPointer; a handle outside that range, 0
    // included, selects the arrow.
    LONG shape = hptrNew > SysPointerBase && hptrNew <= SysPointerBase + SPTR_HAND
                     ? LONG(hptrNew - SysPointerBase)
                     : SPTR_ARROW;
    // The host hears only of real changes, so setting the same shape on every mouse move costs it
    // nothing.
    if (shape != s.PointerShape) {
        s.PointerShape = shape;
        NotifyPointer(shape);
    }
    return TRUE;
}

// Knows only Shift, Ctrl and Alt, as of the last key or wheel event taken from the queue; other
// keys read as up.
LONG WinGetKeyState(HWND, LONG vkey) {
    const USHORT bit = vkey == VK_SHIFT  ? KC_SHIFT
                       : vkey == VK_CTRL ? KC_CTRL
                       : vkey == VK_ALT  ? KC_ALT
                                         : 0;
    return (In().Mods & bit) ? 0x8000 : 0;
}

HPOINTER WinQueryPointer(HWND) {
    return SysPointerBase + HPOINTER(In().PointerShape);
}

BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
    if (!pptl) return FALSE;
    *pptl = In().PointerPos;
    return TRUE;
}
