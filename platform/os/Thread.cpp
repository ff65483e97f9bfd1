#include "Thread.h"

namespace qel::os {

static thread_local const std::atomic<bool>* tCancelFlag = nullptr;

bool CancelRequested() { return tCancelFlag && tCancelFlag->load(std::memory_order_relaxed); }
void SetThreadCancelFlag(const std::atomic<bool>* flag) { tCancelFlag = flag; }

} // namespace qel::os
