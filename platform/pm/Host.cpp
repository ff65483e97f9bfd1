// The window system's side of the host: the one place that calls it.
#include "platform/pm/PmInternal.h"

#include <mutex>

namespace pm {

namespace {

// Null until SetHost is called. The pointer is kept, not a copy, so the table must outlive its use
// here.
const HostOps* Installed = nullptr;

// The lock guards the pointer alone. A published vector is never altered but replaced, so a reader
// may go on using the one it holds.
struct ShownProfile {
    std::mutex Lock;
    std::shared_ptr<const std::vector<uint8_t>> Icc = std::make_shared<std::vector<uint8_t>>();
};
ShownProfile& Profile() {
    static ShownProfile p;
    return p;
}

} // namespace

void HostDisplayProfile(std::vector<uint8_t> icc) {
    ShownProfile& p = Profile();
    {
        std::lock_guard<std::mutex> lock(p.Lock);
        // An unchanged profile stops here and causes no repaint.
        if (*p.Icc == icc) return;
        p.Icc = std::make_shared<const std::vector<uint8_t>>(std::move(icc));
    }
    // Posted after the lock is released; the main frame passes it to its client.
    if (HWND frame = MainFrame()) WinPostMsg(frame, WM_SYSCOLORCHANGE, nullptr, nullptr);
}

std::shared_ptr<const std::vector<uint8_t>> DisplayProfile() {
    ShownProfile& p = Profile();
    std::lock_guard<std::mutex> lock(p.Lock);
    return p.Icc;
}

void SetHost(const HostOps* ops) {
    Installed = ops;
}

const HostOps* TheHost() {
    return Installed;
}

uint64_t Now() {
    // Without a host clock the time stays 0.
    return Installed && Installed->Now ? Installed->Now() : 0;
}

void WakeHost() {
    if (Installed && Installed->Wake) Installed->Wake();
}

void WaitHost(uint64_t untilMs) {
    // A host must supply Wait. With none installed this returns at once.
    if (Installed) Installed->Wait(untilMs);
}

void NotifyTop(HWND top, ULONG what, const RECTL& damage) {
    // A null window or an empty change mask is dropped.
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
