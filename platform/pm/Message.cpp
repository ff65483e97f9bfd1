// Messages: send, post (any thread), the pump with its priorities (posted
// messages, input, timers, paints) and the count of background work.
#include "platform/pm/System.h"

#include <algorithm>

namespace pm {

namespace {

// Runs the message pump. Each FetchMessage round yields at most one message, and WinGetMsg and
// WinPeekMsg wrap it for callers, who pass the result to WinDispatchMsg and so to the window's
// procedure. Posts may come from any thread, so the posted queue and the set of live windows share
// a lock, and a post wakes the host in case the pump is blocked. The background count has a lock
// of its own.
PostQueue& Q() {
    return Sys().Posts;
}

BackgroundCount& Background() {
    return Sys().Background;
}

} // namespace

static bool TakePosted(QMSG& q) {
    PostQueue& s = Q();
    std::lock_guard<std::mutex> lock(s.Lock);
    // Goes on past dropped messages, so false means that the queue is empty.
    while (!s.Posted.empty()) {
        q = s.Posted.front();
        s.Posted.pop_front();
        // A message for a window destroyed since it was posted is dropped.
        if (q.hwnd == 0 || q.msg == WM_QUIT || s.Live.count(q.hwnd)) return true;
    }
    return false;
}

bool FetchMessage(QMSG& q, bool waitHost, bool takeInput) {
    if (TakePosted(q)) return true;
    RawInput in;
    // Events are translated one at a time, so each sees the focus and capture that handling the
    // one before left behind. Those that give no message are skipped.
    while (takeInput && NextInput(in))
        if (TranslateInput(in, q)) return true;
    if (DueTimer(q)) return true;
    if (HWND h; NextPaint(h)) {
        q = QMSG{};
        q.hwnd = h;
        q.msg = WM_PAINT;
        q.time = ULONG(Now());
        return true;
    }
    // Reports false even if the wait brought something in; the caller's next round picks it up.
    if (waitHost) WaitHost(NextTimerDue());
    return false;
}

bool WorkPending() {
    {
        std::lock_guard<std::mutex> lock(Q().Lock);
        if (!Q().Posted.empty()) return true;
    }
    return InputPending() || PaintPending() || NextTimerDue() <= Now();
}

int BackgroundWork() {
    std::lock_guard<std::mutex> lock(Background().Lock);
    return Background().Count;
}

void HostQuit() {
    WinPostMsg(0, WM_QUIT, nullptr, nullptr);
}

void HostInterrupt() {
    WinPostMsg(0, WM_NULL, nullptr, nullptr);
}

void QueueAddWindow(HWND h) {
    std::lock_guard<std::mutex> lock(Q().Lock);
    // Live lets a posting thread check a handle under the queue's lock, without reading the window
    // tree.
    Q().Live.insert(h);
}

void QueueRemoveWindow(HWND h) {
    std::lock_guard<std::mutex> lock(Q().Lock);
    Q().Live.erase(h);
}

} // namespace pm

using namespace pm;

HMQ WinCreateMsgQueue(HAB hab, LONG) {
    if (hab == 0 || !Initialized()) return 0;
    State().QueueCreated = true;
    return 1;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    PostQueue& s = Q();
    if (hmq == 0 || !State().QueueCreated) return FALSE;
    State().QueueCreated = false;
    std::lock_guard<std::mutex> lock(s.Lock);
    s.Posted.clear();
    return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    // Calls the procedure directly, on the caller's thread and ahead of anything queued; a missing
    // window gives a null result.
    if (!w || !w->Proc) return nullptr;
    return w->Proc(hwnd, msg, mp1, mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PostQueue& s = Q();
    {
        std::lock_guard<std::mutex> lock(s.Lock);
        if (hwnd != 0 && !s.Live.count(hwnd)) return FALSE;
        QMSG q;
        q.hwnd = hwnd;
        q.msg = msg;
        q.mp1 = mp1;
        q.mp2 = mp2;
        s.Posted.push_back(q);
    }
    // Woken after the lock is released, so a host that looks for work at once does not block on
    // it.
    WakeHost();
    return TRUE;
}

static bool Matches(const QMSG& q, HWND filter, ULONG first, ULONG last) {
    if (filter && q.hwnd != filter) return false;
    // A range of 0 to 0 lets every message through, as a filter of 0 does every window.
    if (first == 0 && last == 0) return true;
    return q.msg >= first && q.msg <= last;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
    if (!pqmsg || !Initialized()) return FALSE;
    while (true) {
        QMSG q;
        if (!FetchMessage(q, true, true)) continue;
        // WM_QUIT passes whatever the filter: HostQuit posts it without a window, so dispatching
        // it would do nothing and the loop would never end.
        if (!Matches(q, hwndFilter, first, last) && q.msg != WM_QUIT) {
            // Filtered-out messages are handled as they come; the viewer never filters.
            WinDispatchMsg(0, &q);
            continue;
        }
        // Posted messages carry no position of their own, so the current pointer position is
        // filled in for all.
        WinQueryPointerPos(HWND_DESKTOP, &q.ptl);
        *pqmsg = q;
        return q.msg == WM_QUIT ? FALSE : TRUE;
    }
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl) {
    if (!pqmsg || !Initialized()) return FALSE;
    if (fl == PM_NOREMOVE) {
        std::lock_guard<std::mutex> lock(Q().Lock);
        for (auto& q : Q().Posted)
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
    WinQueryPointerPos(HWND_DESKTOP, &q.ptl);
    *pqmsg = q;
    return TRUE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* pqmsg) {
    if (!pqmsg || !pqmsg->hwnd) return nullptr;
    return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

void PmBackgroundBegin() {
    std::lock_guard<std::mutex> lock(Background().Lock);
    ++Background().Count;
}

void PmBackgroundEnd() {
    {
        std::lock_guard<std::mutex> lock(Background().Lock);
        // A surplus end leaves the count at 0 rather than below it.
        if (Background().Count > 0) --Background().Count;
    }
    // Lets a blocked pump return, so that its caller can look at the new count.
    WakeHost();
}
