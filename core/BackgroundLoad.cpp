#include "core/BackgroundLoad.h"

#include <pthread.h>
#include <sched.h>

namespace qel {

BackgroundLoad::~BackgroundLoad() {
    Cancel();
}

bool BackgroundLoad::StartInto(GraphDataClass& viewer, PictureBuffer& into, LoadRequest request,
                               std::function<void()> finished, Priority priority) {
    if (Started) return false;
    Ended.store(false, std::memory_order_relaxed);
    auto routine = [this, &viewer, &into, priority, request = std::move(request),
                    finished = std::move(finished)] {
        // A batch thread never preempts the window thread when it wakes, and
        // keeps its full share of an idle core: should the user ask for its
        // picture, it is not slower than a load of the user's. A refusal only
        // leaves the thread as it is.
        if (priority == Priority::Ahead) {
            const sched_param none{};
            (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
        }
        Outcome = viewer.LoadCurrent(into, request);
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

std::optional<LoadResult> BackgroundLoad::Take() {
    if (!Started || !Ended.load(std::memory_order_acquire)) return std::nullopt;
    Loader.Join(); // the routine has only `finished` left to return from
    Started = false;
    return std::move(Outcome);
}

std::optional<LoadResult> BackgroundLoad::Wait() {
    if (!Started) return std::nullopt;
    Loader.Join();
    return Take();
}

} // namespace qel
