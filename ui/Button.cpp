// Toolbar buttons: static bitmap controls with a hover edge, a pressed edge,
// a command on release and the bubble help shown after the pointer rests.
#include "ui/Layout.h"
#include "ui/Toolbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qel::ui {

namespace {

// Gives a static bitmap control toolbar button behaviour by routing its messages through a
// per-window object. CreateButton fills the object and subclasses the control; the toolbar then
// stores the object in window word 0, and only from then on do messages reach ButtonProc. Pointer
// moves drive the hover edge, the mouse capture and the bubble timer, whose expiry shows a bubble
// recorded in the toolbar's record and so shared by its buttons. The pressed state belongs to a
// command, not a window: the registry remembers it and repaints the registered buttons that carry
// it.
constexpr char BubbleFont[] = "9.WarpSans";

// Every button window runs this; the object hangs off window word 0 and goes
// with the window.
MRESULT ButtonSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Null between the subclassing in CreateButton and the moment the toolbar stores the object,
    // and again after WM_DESTROY; both spans get default processing.
    auto* button = static_cast<NuTBClass*>(WinQueryWindowPtr(hwnd, 0));
    if (!button) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    MRESULT r = button->ButtonProc(hwnd, msg, mp1, mp2);
    if (msg == WM_DESTROY) {
        WinSetWindowPtr(hwnd, 0, nullptr);
        // ButtonProc has already passed the message on, since it needs PreviousProc from the
        // object. The registry entry must go before the delete, or the next SetPressed would walk
        // over a dangling pointer.
        ButtonRegistry().Remove(button);
        delete button;
    }
    return r;
}

} // namespace

// Built on the first call and shared by the toolbars of the process. It holds plain pointers; the
// button windows own the objects.
NuTBListClass& ButtonRegistry() {
    static NuTBListClass registry;
    return registry;
}

void NuTBListClass::Add(NuTBClass* button) {
    if (button && !Contains(button)) Buttons.push_back(button);
}

void NuTBListClass::Remove(NuTBClass* button) {
    Buttons.erase(std::remove(Buttons.begin(), Buttons.end(), button), Buttons.end());
}

bool NuTBListClass::Contains(const NuTBClass* button) const {
    return std::find(Buttons.begin(), Buttons.end(), button) != Buttons.end();
}

// Works by command, so the same command on two toolbars changes on both. The early return also
// keeps PressedCommands free of duplicates. A command without a button yet is still remembered,
// and CreateButton picks the state up later.
void NuTBListClass::SetPressed(ULONG commandId, bool pressed) {
    if (IsPressed(commandId) == pressed) return; // nothing to repaint
    if (pressed)
        PressedCommands.push_back(commandId);
    else
        std::erase(PressedCommands, commandId);
    for (NuTBClass* button : Buttons)
        if (button->CommandId == commandId) {
            button->Pressed = pressed;
            // Only marks the window for repainting; the look comes from the WM_PAINT case, which
            // tests the Pressed flag set just before.
            WinInvalidateRect(button->ButtonWindow, nullptr, FALSE);
        }
}

bool NuTBListClass::IsPressed(ULONG commandId) const {
    return std::find(PressedCommands.begin(), PressedCommands.end(), commandId) !=
           PressedCommands.end();
}

HWND NuTBClass::CreateButton(HWND owner, HWND parent, const ToolbarItem& item) {
    char name[16];
    // A static bitmap control takes "#" and a number as a resource id, so command 12001 loads
    // bitmap 12001. The longest 32-bit id needs 12 bytes with its sign and terminator, which fits.
    std::snprintf(name, sizeof name, "#%u", unsigned(item.CommandId));
    HWND hwnd = WinCreateWindow(parent, WC_STATIC, name, SS_BITMAP, -1, -1, -1, -1, owner, HWND_TOP,
                                item.CommandId, nullptr, nullptr);
    if (!hwnd) return 0;
    CommandId = item.CommandId;
    ButtonWindow = hwnd;
    std::memcpy(Text, item.Text, sizeof Text);
    // Terminates the copy even when the table text fills the whole buffer.
    Text[ToolbarTextMax] = 0;
    if (!Text[0]) // a table entry may leave its text to the string resources
        WinLoadString(QueryAnchorBlock(), 0, CommandId, ToolbarTextMax, Text);
    Hover = Captured = TimerRunning = FALSE;
    // A button rebuilt with its toolbar, for example after RestoreToolbarPlace, comes back pressed
    // if its command still is.
    Pressed = ButtonRegistry().IsPressed(CommandId);
    PreviousProc = WinSubclassWindow(hwnd, ButtonSubclassProc);
    return hwnd;
}

// Raised puts white at the left and top and dark gray at the right and bottom; sunken swaps them.
// The dark argument is drawn last, so it wins the two corners where the strips meet. Rectangles
// exclude their right and top limits: on a 24 pixel high button the top strip covers row 23 alone.
void NuTBClass::DrawButtonEdge(HPS hps, const RECTL& r, bool raised) {
    LONG light = raised ? CLR_WHITE : CLR_DARKGRAY;
    LONG dark = raised ? CLR_DARKGRAY : CLR_WHITE;
    const RECTL left{r.xLeft, r.yBottom, r.xLeft + 1, r.yTop};
    const RECTL top{r.xLeft, r.yTop - 1, r.xRight, r.yTop};
    const RECTL right{r.xRight - 1, r.yBottom, r.xRight, r.yTop};
    const RECTL bottom{r.xLeft, r.yBottom, r.xRight, r.yBottom + 1};
    WinFillRect(hps, &left, light);
    WinFillRect(hps, &top, light);
    WinFillRect(hps, &right, dark);
    WinFillRect(hps, &bottom, dark);
}

// Sunken and the picture one pixel down and right, like a button held down.
void NuTBClass::PaintPressed(HWND hwnd) {
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // The static control's own painting is bypassed while pressed, so the background must be
    // filled here, or the shifted bitmap would leave old pixels along the left and top.
    WinFillRect(hps, &r, CLR_PALEGRAY);
    if (HBITMAP hbm = QueryButtonBitmap(hwnd)) {
        POINTL at{1, -1};
        WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL);
    }
    // Drawn after the bitmap, which would otherwise cover part of the edge.
    DrawButtonEdge(hps, r, false);
    // A second, darker line at the top and left: held, not merely hovered.
    const RECTL left{r.xLeft + 1, r.yBottom + 1, r.xLeft + 2, r.yTop - 1};
    const RECTL top{r.xLeft + 1, r.yTop - 2, r.xRight - 1, r.yTop - 1};
    WinFillRect(hps, &left, CLR_BLACK);
    WinFillRect(hps, &top, CLR_BLACK);
    WinEndPaint(hps);
}

HBITMAP NuTBClass::QueryButtonBitmap(HWND button) {
    return HBITMAP(LONGFROMMR(WinSendMsg(button, SM_QUERYHANDLE, nullptr, nullptr)));
}

// Looked up through the parent on each call. The result is null when the parent is not a
// subclassed toolbar, so callers test it.
ToolbarRecord* NuTBClass::Toolbar() const {
    return QueryToolbarRecord(WinQueryWindow(ButtonWindow, QW_PARENT));
}

// Called on each move inside the button, but a running timer is not restarted: the delay counts
// from the first such move. An open bubble on the same toolbar also prevents a new timer.
void NuTBClass::StartBubbleTimer() {
    ToolbarRecord* rec = Toolbar();
    if (!rec || rec->Bubble || TimerRunning) return;
    WinStartTimer(QueryAnchorBlock(), ButtonWindow, CommandId + BubbleTimerOffset, BubbleDelay);
    TimerRunning = TRUE;
}

// Undoes either stage, the pending timer or the visible bubble, and does nothing when neither
// exists.
void NuTBClass::RemoveBubble() {
    if (TimerRunning) {
        WinStopTimer(QueryAnchorBlock(), ButtonWindow, CommandId + BubbleTimerOffset);
        TimerRunning = FALSE;
    }
    ToolbarRecord* rec = Toolbar();
    if (rec && rec->Bubble) {
        WinDestroyWindow(rec->Bubble);
        rec->Bubble = 0;
    }
}

void NuTBClass::ShowBubble() {
    if (TimerRunning) { // one shot
        WinStopTimer(QueryAnchorBlock(), ButtonWindow, CommandId + BubbleTimerOffset);
        TimerRunning = FALSE;
    }
    ToolbarRecord* rec = Toolbar();
    if (!rec) return;
    if (rec->Bubble) // at most one per toolbar
        WinDestroyWindow(rec->Bubble);
    rec->Bubble = 0;
    ULONG flags = FCF_BORDER | FCF_NOBYTEALIGN;
    HWND text = 0;
    // Created without a visible style and shown only by the final WinSetWindowPos, so it never
    // appears unsized. The handle goes into the toolbar record, where RemoveBubble and the
    // toolbar's destruction find it.
    HWND bubble = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_STATIC, "", SS_TEXT | DT_VCENTER,
                                     0, BubbleId, &text);
    if (!bubble) return;
    rec->Bubble = bubble;
    // The font has to be set before the text is measured below, or the box would be sized for the
    // default font. The size passed includes the terminator.
    WinSetPresParam(text, PP_FONTNAMESIZE, sizeof BubbleFont, const_cast<char*>(BubbleFont));
    LONG background = CLR_PALEGRAY;
    WinSetPresParam(text, PP_BACKGROUNDCOLORINDEX, sizeof background, &background);
    WinSetWindowText(text, Text);

    POINTL anchor{0, 0};
    // Maps the button's lower left corner to the desktop, where y grows upward.
    WinMapWindowPoints(ButtonWindow, HWND_DESKTOP, &anchor, 1);
    POINTL box[TXTBOX_COUNT] = {};
    HPS hps = WinGetPS(text);
    GpiQueryTextBox(hps, LONG(std::strlen(Text)), Text, TXTBOX_COUNT, box);
    WinReleasePS(hps);
    LONG cx = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x +
              2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    LONG cy = box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y +
              2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);

    // Below the button; a column's bubble starts at the button's right edge.
    LONG x = anchor.x;
    if (rec->Flags & TBF_VERTICAL) {
        SWP own;
        WinQueryWindowPos(ButtonWindow, &own);
        x += own.cx;
    }
    // The bubble's top touches the button's bottom: with the corner at (200, 300) and a height of
    // 20 it sits at y 280. On a column with 24 pixel wide buttons it starts at x 224 instead of
    // 200.
    WinSetWindowPos(bubble, HWND_TOP, x, anchor.y - cy, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW);
}

MRESULT NuTBClass::ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_MOUSEMOVE: {
        // Unsigned: a pointer left or below the captured button is far outside.
        LONG x = SHORT1FROMMP(mp1), y = SHORT2FROMMP(mp1);
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        bool inside = x > r.xLeft && x < r.xRight && y > r.yBottom && y < r.yTop;
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        if (inside) {
            // The capture lets the button see the pointer leave.
            if (WinQueryCapture(HWND_DESKTOP) != hwnd) {
                WinSetCapture(HWND_DESKTOP, hwnd);
                Captured = TRUE;
            }
            if (!Hover) {
                Hover = TRUE;
                if (!Pressed) { // a pressed one stays pressed under the pointer
                    HPS hps = WinGetPS(hwnd);
                    DrawButtonEdge(hps, r, true);
                    WinReleasePS(hps);
                }
            }
            StartBubbleTimer();
        } else {
            RemoveBubble();
            // Gives back only a capture this button took itself. Until that happens, neighbouring
            // buttons see no pointer moves.
            if (Captured) {
                WinSetCapture(HWND_DESKTOP, 0);
                Captured = FALSE;
            }
            if (Hover) {
                Hover = FALSE;
                if (!Pressed) // repainted without the hover edge
                    WinSendMsg(hwnd, SM_SETHANDLE, MPFROMLONG(QueryButtonBitmap(hwnd)), nullptr);
            }
        }
        return nullptr;
    }
    case WM_BUTTON1DOWN: {
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        HPS hps = WinGetPS(hwnd);
        DrawButtonEdge(hps, r, false);
        WinReleasePS(hps);
        return nullptr;
    }
    case WM_BUTTON1UP:
        // Setting the same bitmap again makes the control redraw itself, which wipes the sunken
        // edge drawn on button down.
        WinSendMsg(hwnd, SM_SETHANDLE, MPFROMLONG(QueryButtonBitmap(hwnd)), nullptr);
        // Goes to the owner, which CreateToolbarWindow sets to its owner argument, not to the
        // toolbar that is the parent. Being posted, it is handled only after this procedure has
        // returned.
        WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_COMMAND, MPFROMLONG(CommandId),
                   MPFROM2SHORT(USHORT(CommandId), 0));
        return nullptr;
    case WM_TIMER:
        ShowBubble();
        return nullptr;
    case WM_PAINT:
        // An unpressed button is painted by the static control through PreviousProc.
        if (!Pressed) break;
        PaintPressed(hwnd);
        return nullptr;
    default:
        break;
    }
    return PreviousProc ? PreviousProc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace qel::ui
