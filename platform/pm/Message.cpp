// Messages: send, post (any thread), the pump with its priorities (posted
// messages, input, timers, paints), timers and the default window procedure.
#include "platform/pm/PmInternal.h"

#include <algorithm>

namespace pm {

uint64_t NextTimerDue() {
    uint64_t due = UINT64_MAX;
    for (auto& t : Sys().Timers)
        due = std::min(due, t.Due);
    return due;
}

void KillTimers(HWND hwnd) {
    auto& v = Sys().Timers;
    v.erase(std::remove_if(v.begin(), v.end(), [hwnd](const Timer& t) { return t.Window == hwnd; }),
            v.end());
}

static bool TakePosted(QMSG& q) {
    System& s = Sys();
    std::lock_guard<std::mutex> lock(s.QueueLock);
    while (!s.Posted.empty()) {
        q = s.Posted.front();
        s.Posted.pop_front();
        // A message for a window destroyed since it was posted is dropped.
        if (q.hwnd == 0 || q.msg == WM_QUIT || s.Live.count(q.hwnd)) return true;
    }
    return false;
}

static bool DueTimer(QMSG& q) {
    System& s = Sys();
    uint64_t now = Now();
    Timer* best = nullptr;
    for (auto& t : s.Timers)
        if (t.Due <= now && (!best || t.Due < best->Due)) best = &t;
    if (!best) return false;
    q = QMSG{};
    q.hwnd = best->Window;
    q.msg = WM_TIMER;
    q.mp1 = MPFROMSHORT(USHORT(best->Id));
    q.time = ULONG(now);
    // The next tick is a period later; a late tick does not pile up.
    best->Due += best->Period;
    if (best->Due <= now) best->Due = now + best->Period;
    return true;
}

bool FetchMessage(QMSG& q, bool waitHost, bool takeInput) {
    System& s = Sys();
    if (TakePosted(q)) return true;
    RawInput in;
    while (takeInput && NextInput(in))
        if (TranslateInput(in, q)) return true;
    if (DueTimer(q)) return true;
    while (!s.PaintBatch.empty() || BuildPaintBatch()) {
        auto [h, r] = s.PaintBatch.front();
        s.PaintBatch.pop_front();
        if (!Win(h)) continue;
        Win(h)->PaintUpdate = r;
        q = QMSG{};
        q.hwnd = h;
        q.msg = WM_PAINT;
        q.time = ULONG(Now());
        return true;
    }
    if (waitHost && s.Host) s.Host->Wait(NextTimerDue());
    return false;
}

bool WorkPending() {
    System& s = Sys();
    {
        std::lock_guard<std::mutex> lock(s.QueueLock);
        if (!s.Posted.empty()) return true;
    }
    if (!s.Input.empty() || !s.PaintBatch.empty() || NextTimerDue() <= Now()) return true;
    for (auto& w : s.Desktop ? s.Desktop->Children : std::vector<HWND>{}) {
        Window* t = Win(w);
        if (t && IsShowing(t) && !t->Invalid.empty()) return true;
    }
    return false;
}

int BackgroundWork() {
    std::lock_guard<std::mutex> lock(Sys().BackgroundLock);
    return Sys().Background;
}

void HostQuit() {
    WinPostMsg(0, WM_QUIT, nullptr, nullptr);
}
void HostInterrupt() {
    WinPostMsg(0, WM_NULL, nullptr, nullptr);
}

} // namespace pm

using namespace pm;

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    if (!w || !w->Proc) return nullptr;
    return w->Proc(hwnd, msg, mp1, mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    System& s = Sys();
    {
        std::lock_guard<std::mutex> lock(s.QueueLock);
        if (hwnd != 0 && !s.Live.count(hwnd)) return FALSE;
        QMSG q;
        q.hwnd = hwnd;
        q.msg = msg;
        q.mp1 = mp1;
        q.mp2 = mp2;
        s.Posted.push_back(q);
    }
    if (s.Host && s.Host->Wake) s.Host->Wake();
    return TRUE;
}

static bool Matches(const QMSG& q, HWND filter, ULONG first, ULONG last) {
    if (filter && q.hwnd != filter) return false;
    if (first == 0 && last == 0) return true;
    return q.msg >= first && q.msg <= last;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
    System& s = Sys();
    if (!pqmsg || !s.Initialized) return FALSE;
    while (true) {
        QMSG q;
        if (!FetchMessage(q, true, true)) continue;
        if (!Matches(q, hwndFilter, first, last) && q.msg != WM_QUIT) {
            // Filtered-out messages are handled as they come; the viewer never filters.
            WinDispatchMsg(0, &q);
            continue;
        }
        q.ptl = s.PointerPos;
        *pqmsg = q;
        return q.msg == WM_QUIT ? FALSE : TRUE;
    }
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl) {
    System& s = Sys();
    if (!pqmsg || !s.Initialized) return FALSE;
    if (fl == PM_NOREMOVE) {
        std::lock_guard<std::mutex> lock(s.QueueLock);
        for (auto& q : s.Posted)
            if (Matches(q, hwndFilter, first, last)) {
                *pqmsg = q;
                return TRUE;
            }
        return FALSE;
    }
    QMSG q;
    if (!FetchMessage(q, false, true)) return FALSE;
    if (!Matches(q, hwndFilter, first, last)) {
        WinDispatchMsg(0, &q);
        return FALSE;
    }
    q.ptl = s.PointerPos;
    *pqmsg = q;
    return TRUE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* pqmsg) {
    if (!pqmsg || !pqmsg->hwnd) return nullptr;
    return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    System& s = Sys();
    if (hwnd && !Win(hwnd)) return 0;
    if (!hwnd && idTimer == 0) idTimer = 0x7F00;
    ULONG period = std::max<ULONG>(dtTimeout, 1);
    uint64_t due = Now() + period;
    for (auto& t : s.Timers)
        if (t.Window == hwnd && t.Id == idTimer) {
            t.Period = period; // a running id starts over
            t.Due = due;
            return idTimer ? idTimer : 1;
        }
    s.Timers.push_back(Timer{hwnd, idTimer, period, due});
    return idTimer ? idTimer : 1;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
    auto& v = Sys().Timers;
    auto it = std::find_if(v.begin(), v.end(),
                           [&](const Timer& t) { return t.Window == hwnd && t.Id == idTimer; });
    if (it == v.end()) return FALSE;
    v.erase(it);
    return TRUE;
}

ULONG WinGetCurrentTime(HAB) {
    return ULONG(Now());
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
    case WM_VSCROLL: {
        // Notifications from a control that nobody handled go up to its owner.
        (void)mp2;
        return nullptr;
    }
    case WM_MOUSEMOVE:
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN: {
        // A click on a window that takes no focus of its own activates its frame.
        return MRFROMLONG(FALSE);
    }
    default:
        return nullptr;
    }
}
