/*
 * Runs one routine at a time on a pthread and lets it be asked to stop. Start puts the routine and
 * two atomic flags in a shared State; RunThread binds the cancel flag to the new thread through a
 * thread-local pointer, so CancelRequested needs no handle. Kill only sets that flag, and Join,
 * hence also the destructor, waits as long as the routine goes on.
 */
#include "platform/os/Thread.h"

#include <climits>
#include <pthread.h>

namespace qel::os {

static thread_local const std::atomic<bool>* tCancelFlag = nullptr;

bool CancelRequested() {
    return tCancelFlag && tCancelFlag->load(std::memory_order_relaxed);
}
void SetThreadCancelFlag(const std::atomic<bool>* flag) {
    tCancelFlag = flag;
}

struct Thread::State {
    std::function<void()> Routine;
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Finished{false};
};

static void* RunThread(void* arg) {
    // The thread owns a reference so that its flags outlive a detached Thread object.
    auto* held = static_cast<std::shared_ptr<Thread::State>*>(arg);
    std::shared_ptr<Thread::State> state = std::move(*held);
    delete held;
    SetThreadCancelFlag(&state->Cancel);
    state->Routine();
    SetThreadCancelFlag(nullptr);
    // Pairs with the acquire load in Running: a caller that reads true also sees what the routine
    // wrote.
    state->Finished.store(true, std::memory_order_release);
    return nullptr;
}

Thread::~Thread() {
    Kill();
    Join();
}

unsigned long Thread::Start(std::function<void()> routine, size_t stackSize) {
    if (Joinable) {
        if (Running()) return 0;
        // The last routine has ended but its pthread was not joined; that must happen before
        // Handle is overwritten.
        Join();
    }
    auto state = std::make_shared<State>();
    state->Routine = std::move(routine);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return 0;
    if (stackSize < size_t(PTHREAD_STACK_MIN)) stackSize = size_t(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attr, stackSize);
    auto* arg = new std::shared_ptr<State>(state);
    pthread_t id;
    const int rc = pthread_create(&id, &attr, RunThread, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread was created, so RunThread will not free this reference.
        delete arg;
        return 0;
    }
    Shared = std::move(state);
    Handle = static_cast<unsigned long>(id);
    Joinable = true;
    return Handle ? Handle : 1;
}

void Thread::Kill() {
    if (Shared) Shared->Cancel.store(true, std::memory_order_relaxed);
}

void Thread::Join() {
    if (!Joinable) return;
    pthread_join(static_cast<pthread_t>(Handle), nullptr);
    Joinable = false;
}

bool Thread::Running() const {
    return Joinable && Shared && !Shared->Finished.load(std::memory_order_acquire);
}

} // namespace qel::os
