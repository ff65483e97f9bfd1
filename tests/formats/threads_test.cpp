// The decoders' thread count follows the cores the process may run on.
#include "core/IsoFile.h"

#include <gtest/gtest.h>

#include <sched.h>

// Pins the calling thread to one core, asks DecodeThreads for its count, restores the old mask and
// asks again, so a count remembered from the first call would fail.
TEST(DecodeThreads, CountsTheCoresTheProcessMayUse) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "one core only";
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int threads = qel::DecodeThreads();
    // Restored before the count is checked, so a wrong count cannot leave later tests pinned.
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(threads, 1);
    EXPECT_EQ(qel::DecodeThreads(), std::min(CPU_COUNT(&before), 64));
}
