// Loads into the shown buffer or a spare one: the shown size follows every
// load and swap, and a gamma change rewrites only a grey picture's ramp.
#include "core/BackgroundLoad.h"
#include "core/GraphData.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qel;

namespace {

const std::string Corpus = QEL_CORPUS;

void Select(GraphDataClass& v, const std::string& name) {
    v.ClearNames();
    v.AddArgument(Corpus + name);
    v.SelectFirst();
}

std::vector<uint8_t> Table(const PictureBuffer& b) {
    const uint8_t* t = b.Data() + pic::ColourTable;
    return {t, t + 1024};
}

} // namespace

TEST(LoadCurrent, ShownSizeFollowsEveryLoadAndSwap) {
    GraphDataClass v;
    v.ScalePercent = 50;
    Select(v, "/bmpsuite/g/pal8topdown.bmp"); // 127 x -64
    ASSERT_TRUE(v.LoadCurrent().IsDone());
    EXPECT_EQ(v.Picture.ShownWidth(), 63);
    EXPECT_EQ(v.Picture.ShownHeight(), 32);

    // A load into a spare buffer leaves the shown picture alone until the swap.
    Select(v, "/jpeg/generated/progressive.jpg"); // 227 x 149
    PictureBuffer spare;
    ASSERT_TRUE(v.LoadCurrent(spare, v.CurrentRequest()).IsDone());
    EXPECT_EQ(v.Picture.PictureWidth(), 127);
    EXPECT_EQ(v.Picture.ShownWidth(), 63);
    v.ScalePercent = 200;
    const uint8_t* loaded = spare.Data();
    v.SwapPicture(spare);
    EXPECT_EQ(v.Picture.Data(), loaded); // nothing copied
    EXPECT_EQ(v.Picture.ShownWidth(), 454);
    EXPECT_EQ(v.Picture.ShownHeight(), 298);
    EXPECT_EQ(spare.PictureWidth(), 127); // the previous picture, ready for the next load
    EXPECT_EQ(spare.BitsLength, 128 * 64);

    // A smaller picture at the same scale: the size is the new picture's.
    Select(v, "/pngsuite/png/basn0g08.png"); // 32 x 32
    ASSERT_TRUE(v.LoadCurrent().IsDone());
    EXPECT_EQ(v.Picture.ShownWidth(), 64);
    EXPECT_EQ(v.Picture.ShownHeight(), 64);
}

TEST(BuildGammaTables, RewritesOnlyAGreyRamp) {
    GraphDataClass v;
    v.Gamma = 2.2L;
    v.BuildGammaTables();
    Select(v, "/bmpsuite/g/pal8.bmp");
    ASSERT_TRUE(v.LoadCurrent().IsDone());
    const std::vector<uint8_t> own = Table(v.Picture);
    v.Gamma = 1.0L;
    v.BuildGammaTables();
    EXPECT_EQ(Table(v.Picture), own); // the file's colours stay

    Select(v, "/jpeg/generated/grey.jpg");
    ASSERT_TRUE(v.LoadCurrent().IsDone());
    EXPECT_EQ(v.Picture.Data()[pic::ColourTable + 4 * 128], 128);
    v.Gamma = 2.2L;
    v.BuildGammaTables();
    EXPECT_EQ(v.Picture.Data()[pic::ColourTable + 4 * 128], 186);

    // The shown buffer only: a grey picture waiting in a spare keeps its ramp.
    PictureBuffer spare;
    ASSERT_TRUE(v.LoadCurrent(spare, v.CurrentRequest()).IsDone());
    Select(v, "/bmpsuite/g/pal8.bmp");
    ASSERT_TRUE(v.LoadCurrent().IsDone());
    v.Gamma = 1.0L;
    v.BuildGammaTables();
    EXPECT_EQ(Table(v.Picture), own);
    EXPECT_EQ(spare.Data()[pic::ColourTable + 4 * 128], 186);
}
