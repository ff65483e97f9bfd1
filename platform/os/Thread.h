#pragma once
// Threads with a given stack size; "killing" one sets its cooperative cancel
// flag, which long-running work (the loaders, between rows) checks.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace qel::os {

// True when the calling thread was asked to stop.
bool CancelRequested();
// Binds the calling thread to a cancel flag (nullptr: never cancelled).
void SetThreadCancelFlag(const std::atomic<bool>* flag);

// Stack sizes the viewer asks for.
constexpr size_t MainThreadStack = 32'000'000;
constexpr size_t LoaderThreadStack = 20'480'000;

// One thread running one routine; the routine sees CancelRequested() become
// true after Kill(). Destroying a running Thread kills and joins it.
class Thread {
  public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts routine on a new thread with stackSize bytes of stack. Returns a
    // thread id (never 0), or 0 when the thread could not be started or one is
    // still running here.
    unsigned long Start(std::function<void()> routine, size_t stackSize);
    // Cooperative cancel; harmless when nothing runs.
    void Kill();
    // Waits for the routine to end (after Kill or on its own).
    void Join();
    // True from Start until the routine has returned.
    bool Running() const;

  public:
    struct State; // shared with the running thread

  private:
    std::shared_ptr<State> Shared;
    unsigned long Handle = 0;
    bool Joinable = false;
};

} // namespace qel::os
