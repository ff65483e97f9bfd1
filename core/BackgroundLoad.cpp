#include "core/BackgroundLoad.h"

namespace qel {

BackgroundLoad::~BackgroundLoad() {
    Cancel();
}

bool BackgroundLoad::Start(GraphDataClass& viewer, LoadRequest request,
                           std::function<void()> finished) {
    if (Started) return false;
    Ended.store(false, std::memory_order_relaxed);
    auto routine = [this, &viewer, request = std::move(request), finished = std::move(finished)] {
        Outcome = viewer.LoadCurrent(Spare, request);
        if (os::CancelRequested()) return;
        Ended.store(true, std::memory_order_release);
        if (finished) finished();
    };
    if (Loader.Start(std::move(routine), os::LoaderThreadStack) == 0) return false;
    Started = true;
    return true;
}

void BackgroundLoad::Cancel() {
    if (!Started) return;
    Loader.Kill();
    Loader.Join();
    Started = false;
    Ended.store(false, std::memory_order_relaxed);
}

std::optional<LoadResult> BackgroundLoad::Finish(GraphDataClass& viewer) {
    if (!Started || !Ended.load(std::memory_order_acquire)) return std::nullopt;
    Loader.Join(); // the routine has only `finished` left to return from
    Started = false;
    viewer.SwapPicture(Spare);
    return std::move(Outcome);
}

} // namespace qel
