// The window system's side of the host: the one place that calls it.
#include "platform/pm/PmInternal.h"

namespace pm {

namespace {

const HostOps* Installed = nullptr;

} // namespace

void SetHost(const HostOps* ops) {
    Installed = ops;
}

const HostOps* TheHost() {
    return Installed;
}

uint64_t Now() {
    return Installed && Installed->Now ? Installed->Now() : 0;
}

void WakeHost() {
    if (Installed && Installed->Wake) Installed->Wake();
}

void WaitHost(uint64_t untilMs) {
    if (Installed) Installed->Wait(untilMs);
}

void NotifyTop(HWND top, ULONG what, const RECTL& damage) {
    if (top && what && Installed && Installed->TopLevelChanged)
        Installed->TopLevelChanged(top, TopLevelChange{what, damage});
}

void NotifyPointer(LONG sptr) {
    if (Installed && Installed->PointerChanged) Installed->PointerChanged(sptr);
}

void NotifyTracking(const TrackingChange& change) {
    if (Installed && Installed->TrackingChanged) Installed->TrackingChanged(change);
}

void NotifyDropMissed(int32_t x, int32_t y) {
    if (Installed && Installed->DropMissed) Installed->DropMissed(x, y);
}

} // namespace pm
