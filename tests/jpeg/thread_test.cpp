// JPEG loads off the main thread: a fatal library error leaves through longjmp
// on the thread that runs the load, which gets a failed load; the process goes on.
#include "core/MkBMP.h"
#include "tests/support/TempTree.h"
#include "platform/os/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace qel;

TEST(JpegThread, FatalErrorAndCancelOnALoaderThread) {
    test::TempTree t;
    JpegViewClass view;
    view.FileName = t.File("text.jpg", "nope");
    LoadResult fatal, cancelled, done;
    ::testing::internal::CaptureStdout();
    std::thread([&] { fatal = view.LoadJpeg(); }).join();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Not a JPEG file: starts with 0x6e 0x6f\n");
    EXPECT_EQ(fatal.Status, LoadStatus::Failed);
    EXPECT_EQ(fatal.Reason, "Not a JPEG file: starts with 0x6e 0x6f");

    std::atomic<bool> stop{true};
    view.FileName = std::string(QEL_CORPUS) + "/jpeg/generated/progressive.jpg";
    std::thread([&] {
        os::SetThreadCancelFlag(&stop);
        cancelled = view.LoadJpeg();
        stop = false;
        done = view.LoadJpeg();
    }).join();
    EXPECT_EQ(cancelled.Reason, "cancelled");
    EXPECT_TRUE(done.IsDone()) << done.Reason;
}
