/*
 * Checks the thread wrapper: a routine gets at least the stack asked for, Kill only asks it to
 * stop, and the object can run again after Join. Start returns 0 while a routine is running and
 * nonzero when it starts one. The routines write to the test's locals by reference, so Join must
 * come before the plain ones are read.
 */
#include "platform/os/Thread.h"

#include <chrono>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

using namespace qel::os;

TEST(Thread, RunsWithTheStackSizeAskedFor) {
    size_t stack = 0;
    Thread t;
    ASSERT_NE(t.Start(
                  [&] {
                      pthread_attr_t attr;
                      pthread_getattr_np(pthread_self(), &attr);
                      pthread_attr_getstacksize(&attr, &stack);
                      pthread_attr_destroy(&attr);
                  },
                  LoaderThreadStack),
              0u);
    t.Join();
    EXPECT_GE(stack, LoaderThreadStack);
    EXPECT_FALSE(t.Running());
}

TEST(Thread, KillIsACooperativeCancel) {
    std::atomic<bool> started{false};
    std::atomic<int> rows{0};
    Thread t;
    ASSERT_NE(t.Start(
                  [&] {
                      started = true;
                      while (!CancelRequested()) {
                          ++rows;
                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      }
                  },
                  1 << 20),
              0u);
    // Waits for the routine to be under way, so that the checks below meet a busy thread.
    while (!started)
        std::this_thread::yield();
    EXPECT_TRUE(t.Running());
    EXPECT_EQ(t.Start([] {}, 1 << 20), 0u); // one routine at a time
    EXPECT_FALSE(CancelRequested());        // the caller's own flag is untouched
    t.Kill();
    t.Join();
    EXPECT_FALSE(t.Running());
    // A finished thread can be started again, with a fresh flag.
    bool cancelled = true;
    // cancelled begins as true, so only a routine that ran and saw a clear flag can make it false.
    ASSERT_NE(t.Start([&] { cancelled = CancelRequested(); }, 1 << 20), 0u);
    t.Join();
    EXPECT_FALSE(cancelled);
}
