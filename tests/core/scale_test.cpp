#include "core/GraphData.h"
#include "core/ShownSize.h"

#include <array>
#include <gtest/gtest.h>

using namespace qel;

namespace {
// An array can be compared and printed by the test macros; a plain RECTL has no == of its own.
std::array<int32_t, 4> Edges(const RECTL& r) {
    return {r.xLeft, r.yBottom, r.xRight, r.yTop};
}

struct Viewer : GraphDataClass {
    void Size(int32_t w, int32_t h) {
        pic::Put32(Picture.Data(), pic::PictureWidth, w);
        pic::Put32(Picture.Data(), pic::PictureHeight, h);
    }
    int32_t Shown(int32_t at) const { return pic::Get32(Picture.Data(), at); }
};
} // namespace

TEST(Scaling, Steps) {
    struct Case {
        bool up;
        int32_t from, to;
    } cases[] = {
        {true, 100, 200},
        {true, 400, 400},
        {true, 37, 50},
        {true, 0, 33},
        {true, 399, 400},
        {false, 100, 75},
        {false, 33, 33},
        {false, 37, 33},
        {false, 640, 400},
        {false, 34, 33},
        // Beyond the table's ends (a fit) the scale stays: never the wrong way.
        {true, 401, 401},
        {true, 1000, 1000},
        {false, 28, 28},
        {false, 20, 20},
        {false, 0, 0},
    };
    Viewer v;
    v.Size(300, -200); // top-down: the shown size uses the absolute height
    for (const Case& c : cases) {
        v.ScalePercent = c.from;
        c.up ? v.ScaleUp() : v.ScaleDown();
        EXPECT_EQ(v.ScalePercent, c.to) << c.from << (c.up ? " up" : " down");
        EXPECT_EQ(v.Shown(pic::ShownWidth), 300 * c.to / 100);
        EXPECT_EQ(v.Shown(pic::ShownHeight), 200 * c.to / 100);
    }
}

// The tighter side decides, in whole percent: 800 x 600 in 400 x 400 allows 50 and 66, so 50. Only
// the pane's extent counts, not its origin. In the last case the percentage saturates at
// 2147483647, and a hundredth of that is the shown side.
TEST(Scaling, FitToRect) {
    struct Case {
        int32_t w, h;
        RECTL pane;
        int32_t percent, shownW, shownH;
    } cases[] = {
        {800, 600, {0, 0, 400, 400}, 50, 400, 300},
        {800, -600, {0, 0, 400, 400}, 50, 400, 300}, // top-down
        {100, 50, {0, 0, 640, 480}, 640, 640, 320},  // no upper bound
        {100, 50, {10, 20, 650, 500}, 640, 640, 320},
        {20000, 100, {0, 0, 100, 100}, 0, 0, 0}, // narrower than one percent
        {1, 1, {0, 0, 2'000'000'000, 2'000'000'000}, 2147483647, 21474836, 21474836},
    };
    for (const Case& c : cases) {
        Viewer v;
        v.Size(c.w, c.h);
        v.FitToRect(c.pane);
        EXPECT_EQ(v.ScalePercent, c.percent) << c.w << "x" << c.h;
        EXPECT_EQ(v.Shown(pic::ShownWidth), c.shownW);
        EXPECT_EQ(v.Shown(pic::ShownHeight), c.shownH);
    }
    // Nothing decoded yet: no division, the scale stays.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
        Viewer v;
        v.Size(w, h);
        v.ScalePercent = 75;
        v.FitToRect({0, 0, 640, 480});
        EXPECT_EQ(v.ScalePercent, 75);
    }
}

// Each side is side * percent / 100, cut down: 3 at 33 % is 0.99 and gives 0. 700,000,000 at 400 %
// would be 2,800,000,000, beyond 32 bits, so that edge stops at 2147483647.
TEST(Scaling, ScaledRectComesFromThePercent) {
    struct Case {
        int32_t w, h, percent;
        RECTL rect;
    } cases[] = {
        {300, 200, 75, {0, 0, 225, 150}},
        {3, 3, 33, {0, 0, 0, 0}},
        {300, -200, 75, {0, 0, 225, 150}},
        {700'000'000, 1, 400, {0, 0, 2147483647, 4}}, // saturates instead of wrapping
    };
    for (const Case& c : cases) {
        Viewer v;
        v.Size(c.w, c.h);
        v.ScalePercent = c.percent;
        EXPECT_EQ(Edges(v.ScaledRect()), Edges(c.rect)) << c.w << "x" << c.h;
        EXPECT_EQ(v.Shown(pic::ShownWidth), 0); // ShownWidth is only set by the scale operations
    }
}

// 100 x 100 fitted into 14 x 14 is shown at 14, and 1/8 would give only 13, so 1/4 with its 25 is
// taken.
TEST(Scaling, TheFirstLookIsTheLargestReductionStillAtLeastTheShownSize) {
    const struct {
        int32_t w, h;
        ShownAt at;
        int reduction;
    } cases[] = {
        // 6028 x 3391 fitted into 1280 x 960 is 21 %, 1265 x 712: 1/4 gives 1507 x 848.
        {6028, 3391, {true, 1280, 960, 0}, 4},
        {6028, 3391, {true, 640, 480, 0}, 8},
        {6028, 3391, {true, 3100, 1800, 0}, 1}, // 51 %: half is too small
        {6028, 3391, {true, 3014, 1695, 0}, 2}, // 50 %, 3014 x 1695: half exactly
        {100, 100, {true, 13, 13, 0}, 8},       // 1/8 rounds 12.5 up to 13
        {100, 100, {true, 14, 14, 0}, 4},
        {4000, 3000, {false, 0, 0, 50}, 2},
        {4000, 3000, {false, 0, 0, 33}, 2}, // 1320 x 990: 1/4 gives 1000 x 750
        {4000, 3000, {false, 0, 0, 12}, 8},
        {4000, 3000, {false, 0, 0, 75}, 1},     // over 50 % outside fit mode: in full
        {4000, 3000, {true, 0, 0, 0}, 1},       // no pane yet
        {4000, 3000, {true, 8000, 8000, 0}, 1}, // larger than the picture
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReductionFor(c.w, c.h, c.at), c.reduction)
            << c.w << "x" << c.h << " fit " << c.at.Fit << " " << c.at.PaneWidth << "x"
            << c.at.PaneHeight << " at " << c.at.Percent;
}
