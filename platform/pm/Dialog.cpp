// Dialogs from templates: a frame whose procedure is the dialog procedure, its
// controls in template order, the modal loop, and the dialog manager's keys
// (Tab, arrows within a group, Enter, Escape, mnemonics).
#include "platform/pm/CtlInternal.h"
#include "platform/pm/System.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace pm {

namespace {

// Runs dialogs as frame windows whose messages go first to the dialog's own procedure and from
// there, by default, to the frame procedure. Loading builds the frame, puts a thunk in front of
// it, creates the controls and sends WM_INITDLG; the modal loop then dispatches messages until the
// dialog is dismissed or gone. A shared map holds an entry for each dialog with its procedures,
// result, dismissed flag and last focused control, from loading until WM_DESTROY. Message handling
// can remove that entry, so it is looked up afresh after messages have run.
std::map<HWND, DialogState>& Dialogs() {
    return State().Dialogs;
}

DialogState* State(HWND dlg) {
    auto it = Dialogs().find(dlg);
    return it == Dialogs().end() ? nullptr : &it->second;
}

MRESULT DialogThunk(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    DialogState* s = State(hwnd);
    // Only the procedure pointer is used across the call, as proc may destroy the dialog and its
    // entry with it.
    PFNWP proc = s ? s->Proc : nullptr;
    MRESULT r = proc ? proc(hwnd, msg, mp1, mp2) : WinDefDlgProc(hwnd, msg, mp1, mp2);
    // Erased after the procedure has run, so WM_DESTROY itself is still handled with the entry in
    // place.
    if (msg == WM_DESTROY) Dialogs().erase(hwnd);
    return r;
}

bool Usable(HWND h) {
    return WinIsWindowVisible(h) && WinIsWindowEnabled(h);
}

bool IsTabItem(HWND h) {
    return (WinQueryWindowULong(h, QWL_STYLE) & WS_TABSTOP) && Usable(h);
}

ULONG DlgCode(HWND h) {
    return LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, nullptr, nullptr));
}

// Focus on a radio group lands on its checked member.
void FocusItem(HWND item) {
    if (!item) return;
    // When no usable member of the group is checked, the item passed in gets the focus.
    if (DlgCode(item) & DLGC_RADIOBUTTON)
        for (HWND s : GroupOf(item))
            if ((DlgCode(s) & DLGC_RADIOBUTTON) && Usable(s) &&
                SHORT1FROMMR(WinSendMsg(s, BM_QUERYCHECK, nullptr, nullptr))) {
                item = s;
                break;
            }
    WinSetFocus(HWND_DESKTOP, item);
}

// Only direct children of dlg count; a focus anywhere else reads as 0.
HWND FocusedChild(HWND dlg) {
    HWND f = WinQueryFocus(HWND_DESKTOP);
    return f && WinQueryWindow(f, QW_PARENT) == dlg ? f : 0;
}

// Enter: the focused push button, else the default one.
bool PressDefault(HWND dlg) {
    HWND focus = FocusedChild(dlg);
    if (focus && (DlgCode(focus) & DLGC_PUSHBUTTON)) {
        WinSendMsg(focus, BM_CLICK, nullptr, nullptr);
        return true;
    }
    for (HWND c : DialogOrder(dlg))
        if ((DlgCode(c) & DLGC_DEFAULT) && Usable(c)) {
            WinSendMsg(c, BM_CLICK, nullptr, nullptr);
            return true;
        }
    return false;
}

// The first usable match in dialog order wins, and its kind decides what happens. A false result
// lets the key go on to the frame procedure.
bool Mnemonic(HWND dlg, USHORT ch) {
    for (HWND c : DialogOrder(dlg)) {
        if (!Usable(c) || !LONGFROMMR(WinSendMsg(c, WM_MATCHMNEMONIC, MPFROMSHORT(ch), nullptr)))
            continue;
        ULONG code = DlgCode(c);
        if (code & DLGC_STATIC) // a label hands the focus to what follows it
            FocusItem(WinEnumDlgItem(dlg, c, EDI_NEXTTABITEM));
        else if (code & DLGC_RADIOBUTTON) {
            // A radio button takes the focus as well as the click; for other buttons this code
            // leaves the focus where it is.
            WinSetFocus(HWND_DESKTOP, c);
            WinSendMsg(c, BM_CLICK, nullptr, nullptr);
        } else if (code & DLGC_BUTTON)
            WinSendMsg(c, BM_CLICK, nullptr, nullptr);
        else
            WinSetFocus(HWND_DESKTOP, c);
        return true;
    }
    return false;
}

bool DialogKey(HWND dlg, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1), ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    // Releases are passed over, so one keystroke acts once.
    if (fs & KC_KEYUP) return false;
    HWND focus = FocusedChild(dlg);
    // Ctrl and Alt combinations skip the navigation keys, but Alt with a character can still reach
    // the mnemonics below.
    if ((fs & KC_VIRTUALKEY) && !(fs & (KC_CTRL | KC_ALT))) {
        switch (vk) {
        case VK_TAB:
        case VK_BACKTAB: {
            bool back = vk == VK_BACKTAB || (fs & KC_SHIFT);
            FocusItem(WinEnumDlgItem(dlg, focus, back ? EDI_PREVTABITEM : EDI_NEXTTABITEM));
            return true;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (!focus) return false;
            bool back = vk == VK_LEFT || vk == VK_UP;
            HWND next = WinEnumDlgItem(dlg, focus, back ? EDI_PREVGROUPITEM : EDI_NEXTGROUPITEM);
            // With nowhere to go the key still counts as used, so it does not travel on to the
            // frame.
            if (!next || next == focus) return true;
            WinSetFocus(HWND_DESKTOP, next);
            // Clicking the radio button makes the selection follow the arrow keys.
            if (DlgCode(next) & DLGC_RADIOBUTTON) WinSendMsg(next, BM_CLICK, nullptr, nullptr);
            return true;
        }
        case VK_ENTER:
        case VK_NEWLINE:
            return PressDefault(dlg);
        case VK_ESC:
            // Sent as a command instead of dismissing directly, so the dialog procedure can act on
            // the cancel or turn it down.
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return true;
        default:
            break;
        }
    }
    if ((fs & KC_CHAR) && ch > ' ' && !(fs & KC_CTRL)) return Mnemonic(dlg, ch);
    return false;
}

// Control data starts with its own size, which must lie within the stored bytes.
const void* CheckedCtlData(const std::vector<BYTE>& data) {
    if (data.size() < sizeof(ULONG)) return nullptr;
    ULONG cb;
    // Copied out because a byte vector makes no promise about the alignment of a ULONG. Data of 12
    // bytes that claims 16 gives null, and the control is then created without data.
    std::memcpy(&cb, data.data(), sizeof cb);
    return cb <= data.size() ? data.data() : nullptr;
}

// -1 is passed on unchanged instead of being scaled.
LONG Units(SHORT v, LONG unit) {
    return v == -1 ? -1 : LONG(v) * unit;
}

} // namespace

// Does nothing when the control's parent is not a dialog. The value is read back when the dialog
// itself receives the focus.
void NoteDialogFocus(HWND control) {
    if (DialogState* s = State(WinQueryWindow(control, QW_PARENT))) s->LastFocus = control;
}

} // namespace pm

using namespace pm;

HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code) {
    std::vector<HWND> order = DialogOrder(hwndDlg);
    if (order.empty()) return 0;
    auto at = std::find(order.begin(), order.end(), hwnd);
    switch (code) {
    case EDI_FIRSTTABITEM:
    case EDI_LASTTABITEM: {
        // Turning the list round lets the same forward search find the last tab item.
        if (code == EDI_LASTTABITEM) std::reverse(order.begin(), order.end());
        auto it = std::find_if(order.begin(), order.end(), IsTabItem);
        return it == order.end() ? 0 : *it;
    }
    case EDI_NEXTTABITEM:
    case EDI_PREVTABITEM: {
        if (code == EDI_PREVTABITEM) {
            std::reverse(order.begin(), order.end());
            // Reversing moves other handles under the iterator, so hwnd has to be found again.
            at = std::find(order.begin(), order.end(), hwnd);
        }
        // Step round from hwnd; a radio group is one stop, so the rest of hwnd's is left out.
        std::vector<HWND> group;
        if (at != order.end() && (DlgCode(hwnd) & DLGC_RADIOBUTTON))
            for (HWND g : GroupOf(hwnd))
                if (DlgCode(g) & DLGC_RADIOBUTTON) group.push_back(g);
        // A handle that is not in the dialog, such as 0, starts from the last place, so the first
        // step wraps to the front: with 4 items, (3 + 1) % 4 = 0.
        size_t start = at == order.end() ? order.size() - 1 : size_t(at - order.begin());
        // Counting up to the full size tries hwnd itself last, so a lone tab item gets itself
        // back.
        for (size_t k = 1; k <= order.size(); ++k) {
            HWND c = order[(start + k) % order.size()];
            if (IsTabItem(c) &&
                (c == hwnd || std::find(group.begin(), group.end(), c) == group.end()))
                return c;
        }
        return 0;
    }
    case EDI_FIRSTGROUPITEM:
    case EDI_LASTGROUPITEM:
    case EDI_NEXTGROUPITEM:
    case EDI_PREVGROUPITEM: {
        if (at == order.end()) return 0;
        std::vector<HWND> group = GroupOf(hwnd);
        if (code == EDI_FIRSTGROUPITEM) return group.front();
        if (code == EDI_LASTGROUPITEM) return group.back();
        size_t self = size_t(std::find(group.begin(), group.end(), hwnd) - group.begin());
        size_t n = group.size();
        for (size_t k = 1; k < n; ++k) {
            // Adding n before subtracting keeps the unsigned index from wrapping below zero: one
            // step back from 0 in a group of 4 is (0 + 4 - 1) % 4 = 3.
            size_t i = code == EDI_NEXTGROUPITEM ? (self + k) % n : (self + n - k) % n;
            if (Usable(group[i])) return group[i];
        }
        return hwnd;
    }
    default:
        return 0;
    }
}

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
    std::vector<DialogItem> items;
    if (!LoadDialogTemplate(idDlg, items)) return 0;
    if (!hwndParent) hwndParent = HWND_DESKTOP;
    const DialogItem& f = items.front();
    ULONG fcf = f.CreateFlags;
    // Created hidden even when the template asks for a visible dialog, so it appears only after
    // its controls exist and WM_INITDLG has run.
    HWND dlg = WinCreateStdWindow(hwndParent, f.Style & ~WS_VISIBLE, &fcf, nullptr, f.Text.c_str(),
                                  0, hmod, f.Id, nullptr);
    if (!dlg) return 0;
    WinSetOwner(dlg, hwndOwner);
    POINTL border{0, 0};
    WinSendMsg(dlg, WM_QUERYBORDERSIZE, &border, nullptr);
    LONG title =
        WinWindowFromID(dlg, FID_TITLEBAR) ? WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) : 0;
    // The template's size covers the area inside the frame, so both borders and the title bar are
    // added.
    LONG cx = f.Cx * DLGUNIT_CX + 2 * border.x, cy = f.Cy * DLGUNIT_CY + 2 * border.y + title;
    // Placed from the owner's origin, kept on its parent.
    POINTL at{f.X * DLGUNIT_CX, f.Y * DLGUNIT_CY};
    if (hwndOwner && Win(hwndOwner) && !(f.Style & FS_SCREENALIGN)) {
        POINTL origin{0, 0};
        WinMapWindowPoints(hwndOwner, hwndParent, &origin, 1);
        at.x += origin.x;
        at.y += origin.y;
    }
    RECTL room;
    WinQueryWindowRect(hwndParent, &room);
    // In a parent 640 wide, a dialog 200 wide asked for at 500 moves to 440. One 700 wide would
    // get -60, and the outer max puts it at 0 instead.
    at.x = std::max<LONG>(0, std::min(at.x, room.xRight - cx));
    at.y = std::max<LONG>(0, std::min(at.y, room.yTop - cy));
    WinSetWindowPos(dlg, 0, at.x, at.y, cx, cy, SWP_MOVE | SWP_SIZE);
    DialogState& s = Dialogs()[dlg];
    // Set before the thunk goes in, because the thunk looks the procedure up for each message.
    // Messages from creating and sizing the frame came earlier and do not reach pfnDlgProc.
    s.Proc = pfnDlgProc;
    s.FrameProc = WinSubclassWindow(dlg, DialogThunk);
    // Item 0 is the frame itself. HWND_BOTTOM places each control beneath the ones before it,
    // which keeps the template's order.
    for (size_t i = 1; i < items.size(); ++i) {
        const DialogItem& c = items[i];
        HWND h = WinCreateWindow(dlg, c.Class(), c.Text.c_str(), c.Style,
                                 border.x + c.X * DLGUNIT_CX, border.y + c.Y * DLGUNIT_CY,
                                 Units(c.Cx, DLGUNIT_CX), Units(c.Cy, DLGUNIT_CY), dlg, HWND_BOTTOM,
                                 c.Id, const_cast<void*>(CheckedCtlData(c.CtlData)), nullptr);
        if (!h) { // a template naming a class nobody registered makes no dialog
            WinDestroyWindow(dlg);
            return 0;
        }
    }
    HWND first = WinEnumDlgItem(dlg, 0, EDI_FIRSTTABITEM);
    // A non-zero answer means that the procedure has set the focus itself, so it is left alone
    // below.
    bool focusSet = LONGFROMMR(WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(first), pCreateParams)) != 0;
    // The procedure may have destroyed the dialog during WM_INITDLG.
    if (!Win(dlg)) return 0;
    // A hidden dialog gets the focus when it is shown (WinProcessDlg, or its activation).
    if (f.Style & WS_VISIBLE) {
        WinSetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
        if (!focusSet) FocusItem(first);
    }
    return dlg;
}

ULONG WinProcessDlg(HWND hwndDlg) {
    if (!State(hwndDlg)) return DID_ERROR;
    HWND owner = WinQueryWindow(hwndDlg, QW_OWNER);
    Window* top = owner ? Top(Win(owner)) : nullptr;
    HWND ownerTop = top && top->Handle != hwndDlg ? top->Handle : 0;
    // Remembered so that an owner which was already disabled, for instance by an outer dialog, is
    // not enabled at the end.
    bool disabled = ownerTop && WinIsWindowEnabled(ownerTop);
    if (disabled) WinEnableWindow(ownerTop, FALSE);
    if (!WinIsWindowVisible(hwndDlg))
        WinSetWindowPos(hwndDlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    if (!FocusedChild(hwndDlg)) FocusItem(WinEnumDlgItem(hwndDlg, 0, EDI_FIRSTTABITEM));
    // Everything else keeps running: timers, posts (a loader thread's), paints.
    while (State(hwndDlg) && !State(hwndDlg)->Dismissed) {
        // The loop condition looks the entry up on each pass, since the message just dispatched
        // may have dismissed or destroyed the dialog.
        QMSG q;
        if (!FetchMessage(q, true, true)) continue;
        if (q.msg == WM_QUIT) { // leave; the outer loop sees the quit
            // Posted again because this loop has taken it off the queue; if its window is gone, it
            // goes to handle 0.
            WinPostMsg(WinIsWindow(0, q.hwnd) ? q.hwnd : 0, WM_QUIT, q.mp1, q.mp2);
            break;
        }
        WinDispatchMsg(0, &q);
    }
    DialogState* s = State(hwndDlg);
    // A quit without a dismissal, or a dialog destroyed from inside the loop, gives DID_ERROR.
    ULONG result = s && s->Dismissed ? s->Result : DID_ERROR;
    if (disabled && Win(ownerTop)) WinEnableWindow(ownerTop, TRUE);
    if (owner && Win(owner) && WinIsWindowVisible(owner)) WinSetFocus(HWND_DESKTOP, owner);
    return result;
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
    HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!dlg) return DID_ERROR;
    // The result is fetched before the window goes, as destroying the dialog erases the entry that
    // holds it.
    ULONG result = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    return result;
}

// Only records the result and hides the window, which ends the modal loop. The window lives on
// until it is destroyed, as WinDlgBox does for its own dialogs.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    DialogState* s = State(hwndDlg);
    if (!s) return FALSE;
    s->Result = usResult;
    s->Dismissed = true;
    WinShowWindow(hwndDlg, FALSE);
    return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    DialogState* s = State(hwndDlg);
    // Falls back to the plain frame procedure when there is no entry or the subclassing has not
    // yet stored the old one.
    PFNWP frame = s && s->FrameProc ? s->FrameProc : FrameProc;
    switch (msg) {
    case WM_INITDLG:
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        // A command the dialog procedure passes on closes the dialog with the command's id as
        // result. A procedure whose buttons should leave it open has to handle WM_COMMAND itself.
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CLOSE:
        // Closing takes the same route as Escape, so a procedure needs to handle cancelling in one
        // place only.
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return nullptr;
    case WM_CHAR:
        if (DialogKey(hwndDlg, mp1, mp2)) return MRFROMLONG(TRUE);
        break;
    case WM_SETFOCUS:
        // The dialog itself hands the focus on to its last (or first) control.
        if (LONGFROMMP(mp2) && s) {
            // The remembered control counts only while it still exists, is still a child of this
            // dialog, and is visible and enabled.
            HWND to = s->LastFocus && Win(s->LastFocus) &&
                              WinQueryWindow(s->LastFocus, QW_PARENT) == hwndDlg &&
                              Usable(s->LastFocus)
                          ? s->LastFocus
                          : WinEnumDlgItem(hwndDlg, 0, EDI_FIRSTTABITEM);
            if (to) FocusItem(to);
            return nullptr;
        }
        break;
    case WM_CONTROL:
        return nullptr;
    default:
        break;
    }
    return frame(hwndDlg, msg, mp1, mp2);
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND item = WinWindowFromID(hwndDlg, idItem);
    // A missing item gives null, which a caller cannot tell from a control that answers 0.
    return item ? WinSendMsg(item, msg, mp1, mp2) : nullptr;
}
