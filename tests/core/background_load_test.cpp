// The slide show's loader: a load on its own thread into the spare buffer,
// swapped in on the window thread, or cancelled with nothing shown.
#include "core/BackgroundLoad.h"

#include <gtest/gtest.h>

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

TEST(BackgroundLoad, FinishSwapsTheSpareIn) {
    GraphDataClass v;
    v.AddArgument(Corpus + "/bmpsuite/g/pal8.bmp");
    v.AddArgument(Corpus + "/jpeg/generated/progressive.jpg");
    v.SelectFirst();
    ASSERT_TRUE(v.LoadCurrent().IsDone());
    BackgroundLoad loader;
    EXPECT_FALSE(loader.Finish(v)); // nothing pending

    Signal done;
    v.SelectNext();
    ASSERT_TRUE(loader.Start(v, v.CurrentRequest(), [&] { done.Post(); }));
    EXPECT_FALSE(loader.Start(v, v.CurrentRequest(), {})); // one load at a time
    // The window thread may read the shown picture meanwhile.
    EXPECT_EQ(v.Picture.PictureWidth(), 127);
    done.Wait();
    const std::optional<LoadResult> r = loader.Finish(v);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->IsDone()) << r->Reason;
    EXPECT_EQ(v.Picture.PictureWidth(), 227);
    EXPECT_EQ(loader.Spare.PictureWidth(), 127);
    EXPECT_FALSE(loader.Finish(v)); // a second message finds nothing

    // A failed load finishes too, and is swapped in like any other.
    Signal failed;
    v.FileName = Corpus + "/no such file.jpg";
    ASSERT_TRUE(loader.Start(v, v.CurrentRequest(), [&] { failed.Post(); }));
    failed.Wait();
    const std::optional<LoadResult> f = loader.Finish(v);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->IsFailed());
}

TEST(BackgroundLoad, CancelDropsTheLoad) {
    GraphDataClass v;
    v.AddArgument(Corpus + "/jpeg/generated/progressive.jpg");
    v.SelectFirst();
    BackgroundLoad loader;
    for (int i = 0; i < 20; ++i) {
        Signal done;
        ASSERT_TRUE(loader.Start(v, v.CurrentRequest(), [&] { done.Post(); }));
        loader.Cancel(); // wherever the load is, it ends and is not shown
        EXPECT_FALSE(loader.Pending());
        EXPECT_FALSE(loader.Finish(v)); // a message already posted finds nothing
        EXPECT_EQ(v.Picture.PictureWidth(), 0);
    }
    // A cancel flag in the request stops a load on any thread.
    std::atomic<bool> stop{true};
    LoadRequest request = v.CurrentRequest();
    request.Cancel = &stop;
    PictureBuffer spare;
    EXPECT_EQ(v.LoadCurrent(spare, request).Reason, "cancelled");
}
