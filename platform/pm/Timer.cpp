// Timers per (window, id) on the host's clock.
#include "platform/pm/System.h"

#include <algorithm>

namespace pm {

namespace {

// Keeps the running timers in a list and turns due ones into WM_TIMER messages. NextTimerDue gives
// the earliest due time, or the largest value when no timer runs, while DueTimer serves the timer
// longest overdue, one for each call, and sets its next tick. Window and id together name a timer,
// so starting a running pair resets it and adds no second one.
std::vector<Timer>& Timers() {
    return State().Timers;
}

} // namespace

uint64_t NextTimerDue() {
    uint64_t due = UINT64_MAX;
    for (auto& t : Timers())
        due = std::min(due, t.Due);
    return due;
}

void KillTimers(HWND hwnd) {
    auto& v = Timers();
    v.erase(std::remove_if(v.begin(), v.end(), [hwnd](const Timer& t) { return t.Window == hwnd; }),
            v.end());
}
bool DueTimer(QMSG& q) {
    uint64_t now = Now();
    Timer* best = nullptr;
    for (auto& t : Timers())
        if (t.Due <= now && (!best || t.Due < best->Due)) best = &t;
    if (!best) return false;
    q = QMSG{};
    q.hwnd = best->Window;
    q.msg = WM_TIMER;
    q.mp1 = MPFROMSHORT(USHORT(best->Id));
    q.time = ULONG(now);
    // The next tick is a period later; a late tick does not pile up.
    best->Due += best->Period;
    // With a period of 100, a tick due at 1000 and served at 1050 is followed by one at 1100.
    // Served at 1350, it is followed by one at 1450, and the missed ticks are dropped.
    if (best->Due <= now) best->Due = now + best->Period;
    return true;
}

} // namespace pm

using namespace pm;

ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    if (hwnd && !Win(hwnd)) return 0;
    if (!hwnd && idTimer == 0) idTimer = 0x7F00;
    // A period of at least 1 makes the next tick fall after now, so a served timer is not due
    // again at once.
    ULONG period = std::max<ULONG>(dtTimeout, 1);
    uint64_t due = Now() + period;
    for (auto& t : Timers())
        if (t.Window == hwnd && t.Id == idTimer) {
            t.Period = period; // a running id starts over
            t.Due = due;
            return idTimer ? idTimer : 1;
        }
    Timers().push_back(Timer{hwnd, idTimer, period, due});
    // Id 0 is reported as 1, because 0 is the answer for an unknown window.
    return idTimer ? idTimer : 1;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
    auto& v = Timers();
    auto it = std::find_if(v.begin(), v.end(),
                           [&](const Timer& t) { return t.Window == hwnd && t.Id == idTimer; });
    if (it == v.end()) return FALSE;
    v.erase(it);
    return TRUE;
}

ULONG WinGetCurrentTime(HAB) {
    return ULONG(Now());
}
