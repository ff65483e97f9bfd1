// The default window procedure.
#include "platform/pm/PmInternal.h"

// A notification nobody handled goes up to the owner. A frame hands its own to
// its client, so there the way up ends; a loop of owners ends too.
static MRESULT PassToOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    static int depth = 0;
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (!owner || depth >= 32) return nullptr;
    if (msg != WM_SYSCOMMAND && pm::IsFrame(pm::Win(owner)) &&
        WinWindowFromID(owner, FID_CLIENT) == hwnd)
        return nullptr;
    ++depth;
    MRESULT r = WinSendMsg(owner, msg, mp1, mp2);
    --depth;
    return r;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(FALSE);
    case WM_QUERYBORDERSIZE:
        if (auto* p = static_cast<POINTL*>(mp1)) *p = POINTL{0, 0};
        return MRFROMLONG(TRUE);
    case WM_SYSCOMMAND:
    case WM_COMMAND:
    case WM_CONTROL:
    case WM_HSCROLL:
    case WM_VSCROLL:
        return PassToOwner(hwnd, msg, mp1, mp2);
    case WM_WHEEL:
        return MRFROMLONG(
            pm::WheelScroll(hwnd, SHORT(SHORT1FROMMP(mp2)), SHORT(SHORT2FROMMP(mp2))));
    case WM_MOUSEMOVE:
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
        // The press has already activated the window's top level (as every press
        // does, see Input.cpp); FALSE: the window did nothing with it.
        return MRFROMLONG(FALSE);
    default:
        return nullptr;
    }
}
