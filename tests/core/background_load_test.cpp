// The background loader: a load on its own thread into a buffer of the
// caller's, taken on the window thread, or cancelled with nothing shown.
#include "core/BackgroundLoad.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace qel;

namespace {

const std::string Corpus = QEL_CORPUS;

// What the window thread's queue would do with LoadFinished.
struct Signal {
    std::mutex M;
    std::condition_variable Cv;
    int Posted = 0;
    void Post() {
        std::lock_guard lock(M);
        ++Posted;
        Cv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(M);
        Cv.wait(lock, [&] { return Posted > 0; });
    }
};

} // namespace

TEST(BackgroundLoad, TakeLeavesThePictureInItsBuffer) {
    GraphDataClass v;
    v.AddArgument(Corpus + "/bmpsuite/g/pal8.bmp");
    v.AddArgument(Corpus + "/jpeg/generated/progressive.jpg");
    v.SelectFirst();
    ASSERT_TRUE(v.LoadCurrent().IsDone());
    BackgroundLoad loader;
    EXPECT_FALSE(loader.Take()); // nothing pending
    EXPECT_FALSE(loader.Wait());

    Signal done;
    PictureBuffer spare;
    v.SelectNext();
    ASSERT_TRUE(loader.StartInto(v, spare, v.CurrentRequest(), [&] { done.Post(); }));
    EXPECT_FALSE(loader.StartInto(v, spare, v.CurrentRequest(), {})); // one load at a time
    // The window thread may read the shown picture meanwhile.
    EXPECT_EQ(v.Picture.PictureWidth(), 127);
    done.Wait();
    const std::optional<LoadResult> r = loader.Take();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->IsDone()) << r->Reason;
    EXPECT_EQ(spare.PictureWidth(), 227);
    EXPECT_EQ(v.Picture.PictureWidth(), 127); // the shown picture is the caller's to swap
    EXPECT_FALSE(loader.Take());              // a second message finds nothing

    // A failed load ends too, and its result is taken like any other.
    Signal failed;
    v.FileName = Corpus + "/no such file.jpg";
    ASSERT_TRUE(loader.StartInto(v, spare, v.CurrentRequest(), [&] { failed.Post(); }));
    failed.Wait();
    const std::optional<LoadResult> f = loader.Take();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->IsFailed());
}

TEST(BackgroundLoad, WaitReturnsOnceFinishedHasRun) {
    GraphDataClass v;
    v.AddArgument(Corpus + "/jpeg/generated/progressive.jpg");
    v.SelectFirst();
    BackgroundLoad loader;
    PictureBuffer into;
    std::atomic<int> finished{0};
    ASSERT_TRUE(loader.StartInto(
        v, into, v.CurrentRequest(), [&] { ++finished; }, BackgroundLoad::Priority::Ahead));
    const std::optional<LoadResult> r = loader.Wait();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->IsDone()) << r->Reason;
    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(into.PictureWidth(), 227);
    EXPECT_FALSE(loader.Wait()); // taken
    EXPECT_FALSE(loader.Take());
}

TEST(BackgroundLoad, CancelDropsTheLoad) {
    GraphDataClass v;
    v.AddArgument(Corpus + "/jpeg/generated/progressive.jpg");
    v.SelectFirst();
    BackgroundLoad loader;
    PictureBuffer spare;
    for (int i = 0; i < 20; ++i) {
        Signal done;
        ASSERT_TRUE(loader.StartInto(v, spare, v.CurrentRequest(), [&] { done.Post(); }));
        loader.Cancel();             // wherever the load is, it ends and is not shown
        EXPECT_FALSE(loader.Wait()); // nothing pending: returns at once
        EXPECT_FALSE(loader.Take()); // a message already posted finds nothing
        EXPECT_EQ(v.Picture.PictureWidth(), 0);
    }
    // A cancel flag in the request stops a load on any thread.
    std::atomic<bool> stop{true};
    LoadRequest request = v.CurrentRequest();
    request.Cancel = &stop;
    PictureBuffer other;
    EXPECT_EQ(v.LoadCurrent(other, request).Reason, "cancelled");
}
