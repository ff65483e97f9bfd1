// The pool of loaders: the order of making follows the caller's interest, the
// memory held stays within its budget (the far ones dropped and made again
// from the cache), and a maker destroyed mid-work ends its threads.
#include "core/Thumbnails.h"
#include "tests/support/TempTree.h"
#include "tests/thumbs/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>

using namespace qel;
using namespace qel::test;

namespace {

// n small pictures in one folder.
std::vector<ThumbnailSource> Pictures(const TempTree& tree, int n, int w = 96, int h = 96) {
    // The index in the list is also the number in the file name, so entry 3 is p3.jpg. The files
    // belong to `tree`, which has to outlast the maker that reads them; a second call on the same
    // tree writes over the first one's files.
    std::vector<ThumbnailSource> list;
    for (int i = 0; i < n; ++i) {
        const std::string name = tree.Path("p" + std::to_string(i) + ".jpg");
        WriteQuadrantJpeg(name, w, h);
        list.push_back({name, PictureKinds::Jpeg});
    }
    return list;
}

// A log of the indexes the maker reports as ready. Reports may come from several threads at once,
// hence the lock in Add; the tests read Made without it, but after WaitIdle has returned.
struct Order {
    std::mutex M;
    std::vector<int32_t> Made;
    void Add(int32_t i) {
        std::lock_guard lock(M);
        Made.push_back(i);
    }
};

} // namespace

TEST(ThumbnailMaker, MakesInTheOrderOfInterest) {
    // With 4..5 of 10 the walk goes outward by turns: 6, 3, 7, 2 and so on. With 0..1 of 6 nothing
    // lies in front, so it runs straight on through 2, 3, 4, 5.
    struct Case {
        int N;
        int32_t First, Last;
        std::vector<int32_t> Expected;
    } cases[] = {
        {10, 4, 5, {4, 5, 6, 3, 7, 2, 8, 1, 9, 0}}, // the range, then after it before in front
        {6, 0, 1, {0, 1, 2, 3, 4, 5}},
        {6, 5, 5, {5, 4, 3, 2, 1, 0}},
        {6, 3, 1, {1, 2, 3, 4, 0, 5}}, // given the wrong way round
        {4, -5, 20, {0, 1, 2, 3}},     // clamped to the list
    };
    TempTree tree;
    const std::vector<ThumbnailSource> all = Pictures(tree, 10, 16, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << ".." << c.Last << " of " << c.N);
        Order order;
        // One thread, so that the order of the callbacks is the order of making.
        ThumbnailMaker maker({all.begin(), all.begin() + c.N}, {.Threads = 1, .CacheRoot = ""},
                             [&order](int32_t i) { order.Add(i); });
        maker.WaitIdle(); // nothing starts before the caller says what it shows
        EXPECT_TRUE(order.Made.empty());
        maker.Prioritise(c.First, c.Last);
        maker.WaitIdle();
        EXPECT_EQ(order.Made, c.Expected);
        for (int i = 0; i < c.N; ++i)
            EXPECT_TRUE(maker.Get(i)) << i;
    }
}

TEST(ThumbnailMaker, ANewRangeTakesOverAtOnce) {
    TempTree tree;
    Order order;
    // The callback needs the maker, which does not exist yet when the callback is passed in. The
    // pointer is set before the first Prioritise, and no work starts before that call, so the
    // callback never meets the null.
    ThumbnailMaker* self = nullptr;
    ThumbnailMaker maker(Pictures(tree, 10, 16, 16), {.Threads = 1, .CacheRoot = ""},
                         [&](int32_t i) {
                             order.Add(i);
                             if (i == 0) self->Prioritise(8, 9); // the user scrolled
                         });
    self = &maker;
    maker.Prioritise(0, 0);
    maker.WaitIdle();
    // 8 and 9 come right after 0, ahead of 1 and 2, which the first range would have led to.
    // Nothing follows 9, so the walk goes down from 7, and 0 is not made twice.
    EXPECT_EQ(order.Made, (std::vector<int32_t>{0, 8, 9, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(ThumbnailMaker, MemoryBoundDropsTheFarOnesAndRemakesFromTheCache) {
    TempTree tree;
    const std::vector<ThumbnailSource> list = Pictures(tree, 10);
    // The pictures are as large as the cell, so a thumbnail holds 96 x 96 pixels. The probe gives
    // the cost of one, and a budget of three and a half lets three in and keeps the fourth out.
    Thumbnail probe;
    probe.Bitmap.Pixels.resize(96 * 96);
    const int64_t each = probe.Bytes();
    ThumbnailMaker maker(list,
                         {.CellSize = 96,
                          .Threads = 1,
                          .MemoryBytes = 3 * each + each / 2,
                          .CacheRoot = tree.Path("cache")},
                         {});
    const auto held = [&maker] {
        std::vector<int32_t> h;
        for (int32_t i = 0; i < maker.Count(); ++i)
            if (maker.Get(i)) h.push_back(i);
        return h;
    };
    maker.Prioritise(0, 0);
    maker.WaitIdle();
    EXPECT_EQ(held(),
              (std::vector<int32_t>{0, 1, 2})); // the fourth did not fit: the idle walk stops
    EXPECT_LE(maker.HeldBytes(), 3 * each + each / 2);
    EXPECT_EQ(maker.Get(0)->Origin, ThumbnailOrigin::Decoded);

    maker.Prioritise(9, 9);
    maker.WaitIdle();
    EXPECT_EQ(held(), (std::vector<int32_t>{7, 8, 9}));

    maker.Prioritise(0, 0);
    maker.WaitIdle();
    EXPECT_EQ(held(), (std::vector<int32_t>{0, 1, 2}));
    // 0 was dropped while 7..9 were held, so this is a second making; the first one said Decoded.
    EXPECT_EQ(maker.Get(0)->Origin, ThumbnailOrigin::Cache); // made again, from the cache
}

TEST(ThumbnailMaker, VisibleCellsStayBeyondTheBudget) {
    TempTree tree;
    // One byte has no room for even one thumbnail, so whatever is held afterwards is held because
    // it lies in the range.
    ThumbnailMaker maker(Pictures(tree, 6),
                         {.CellSize = 96, .Threads = 2, .MemoryBytes = 1, .CacheRoot = ""}, {});
    maker.Prioritise(1, 3);
    maker.WaitIdle();
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(bool(maker.Get(i)), i >= 1 && i <= 3) << i;
}

TEST(ThumbnailMaker, ManyThreadsMakeEveryOneOnce) {
    TempTree tree;
    Order order;
    ThumbnailMaker maker(Pictures(tree, 40, 64, 48), {.Threads = 4, .CacheRoot = tree.Path("c")},
                         [&order](int32_t i) { order.Add(i); });
    EXPECT_EQ(maker.ThreadCount(), 4);
    maker.Prioritise(10, 20);
    maker.WaitIdle();
    // Four threads finish in no fixed order, so the log is sorted first. Comparing it with 0..39
    // then finds a missing index as well as one made twice.
    std::vector<int32_t> made = order.Made;
    std::sort(made.begin(), made.end());
    std::vector<int32_t> every(40);
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(made, every);
    ASSERT_TRUE(maker.Get(15));
    EXPECT_EQ(maker.Get(15)->Bitmap.Width, 64); // never enlarged
}

TEST(ThumbnailMaker, DestroyedMidWorkEndsItsThreads) {
    TempTree tree;
    const std::string big = tree.Path("big.jpg");
    WriteQuadrantJpeg(big, 4000, 3000);
    // Two hundred decodes of a 12-megapixel picture, far more work than can be done before the
    // block ends.
    std::vector<ThumbnailSource> list(200, ThumbnailSource{big, PictureKinds::Jpeg});
    std::atomic<int> ready{0};
    {
        ThumbnailMaker maker(list, {.Threads = 3, .CacheRoot = ""}, [&ready](int32_t) { ++ready; });
        maker.Prioritise(0, 10);
    } // joins: a thread left running would touch `ready` after the test
    const int after = ready.load();
    // Fewer than 200 means that the destructor gave up the waiting work instead of finishing it.
    EXPECT_LT(after, 200);
    EXPECT_EQ(ready.load(), after);
}
