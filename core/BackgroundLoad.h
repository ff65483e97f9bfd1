#pragma once
// One load on a thread of its own, into a spare picture buffer: the slide
// show's loader. The window thread goes on painting the viewer's Picture while
// the loader writes the spare; nothing is locked.
//
//   // window thread: capture what the load reads, then start it
//   viewer.SelectNext();
//   loader.Start(viewer, viewer.CurrentRequest(),
//                [frame] { WinPostMsg(frame, LoadFinished, 0, 0); });
//   // window thread, on LoadFinished: the spare becomes the shown picture
//   if (std::optional<LoadResult> r = loader.Finish(viewer)) { ...fit, repaint, show r }
//   // window thread, before a load of its own, a drop, a gamma change:
//   loader.Cancel(); // stops the decode between rows and waits; nothing is shown
//
// A cancelled load calls nothing and its result is dropped; a message that was
// already on its way finds nothing to finish (Finish returns nullopt).
#include "core/GraphData.h"
#include "platform/os/Thread.h"

#include <atomic>
#include <functional>
#include <optional>

namespace qel {

class BackgroundLoad {
  public:
    BackgroundLoad() = default;
    ~BackgroundLoad(); // cancels and waits
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    // A decode ahead runs as a batch thread, which gives way to the window
    // thread; a load the user asked for runs as the window thread does.
    enum class Priority { User, Ahead };

    // Starts decoding request into the spare buffer with viewer's readers; no
    // other load of viewer may run until Finish or Cancel. finished runs on the
    // loader thread when the load has ended without being cancelled. False when
    // a load is still in progress here or the thread cannot be started.
    bool Start(GraphDataClass& viewer, LoadRequest request, std::function<void()> finished);
    // The same into another buffer, which must outlive the load.
    bool StartInto(GraphDataClass& viewer, PictureBuffer& into, LoadRequest request,
                   std::function<void()> finished, Priority priority = Priority::User);
    // Cooperative cancel, checked by the readers between rows; returns once the
    // thread has ended. Harmless when nothing runs.
    void Cancel();
    // True from Start until Finish, Take, Wait or Cancel.
    bool Pending() const { return Started; }
    // When the load has ended: swaps the spare buffer into viewer (O(1)) and
    // returns the result. nullopt while it still runs, or when nothing is pending.
    std::optional<LoadResult> Finish(GraphDataClass& viewer);
    // When the load has ended: its result, the picture left in the buffer it
    // was started with. nullopt while it still runs, or when nothing is pending.
    std::optional<LoadResult> Take();
    // Waits for the load to end by itself, then as Take (finished has run).
    std::optional<LoadResult> Wait();

    // The picture shown before the last Finish, kept for the next load.
    PictureBuffer Spare;

  private:
    os::Thread Loader;
    PictureBuffer* Into = &Spare;
    bool Started = false;
    std::atomic<bool> Ended{false}; // set by the loader after Outcome, before finished
    LoadResult Outcome;
};

} // namespace qel
