#pragma once
// One load on a thread of its own, into a buffer the caller keeps: the slide
// show's and the decode ahead's loader. The window thread goes on painting the
// viewer's Picture while the loader writes the other buffer; nothing is locked.
//
//   // window thread: capture what the load reads, then start it
//   viewer.SelectNext();
//   loader.StartInto(viewer, spare, viewer.CurrentRequest(),
//                    [frame] { WinPostMsg(frame, LoadFinished, 0, 0); });
//   // window thread, on LoadFinished: spare holds the picture
//   if (std::optional<LoadResult> r = loader.Take()) { ...swap spare in, fit, repaint, show r }
//   // window thread, when it needs this very picture now:
//   std::optional<LoadResult> r = loader.Wait();
//   // window thread, before a load of its own, a drop, a gamma change:
//   loader.Cancel(); // stops the decode between rows and waits; nothing is shown
//
// A cancelled load calls nothing and its result is dropped; a message that was
// already on its way finds nothing to take (Take returns nullopt).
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

    // Starts decoding request into into, which must outlive the load, with
    // viewer's readers; no other load of viewer may run until Take, Wait or
    // Cancel. finished runs on the loader thread when the load has ended without
    // being cancelled. False when a load is still in progress here or the thread
    // cannot be started.
    bool StartInto(GraphDataClass& viewer, PictureBuffer& into, LoadRequest request,
                   std::function<void()> finished, Priority priority = Priority::User);
    // Cooperative cancel, checked by the readers between rows; returns once the
    // thread has ended. Harmless when nothing runs.
    void Cancel();
    // When the load has ended: its result, the picture left in the buffer it
    // was started with. nullopt while it still runs, or when nothing is pending.
    std::optional<LoadResult> Take();
    // Waits for the load to end by itself, then as Take (finished has run).
    std::optional<LoadResult> Wait();

  private:
    os::Thread Loader;
    bool Started = false;
    std::atomic<bool> Ended{false}; // set by the loader after Outcome, before finished
    LoadResult Outcome;
};

} // namespace qel
