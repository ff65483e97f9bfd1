#pragma once
// Threads with a given stack size; "killing" one sets its cooperative cancel
// flag, which long-running work (the loaders, between rows) checks.
#include <atomic>
#include <cstddef>
#include <functional>

namespace qel::os {

// True when the calling thread was asked to stop.
bool CancelRequested();
// Binds the calling thread to a cancel flag (nullptr: never cancelled).
void SetThreadCancelFlag(const std::atomic<bool>* flag);

} // namespace qel::os
