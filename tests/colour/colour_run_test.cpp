// The viewer's runs with tagged pictures: the headless desktop shows managed
// colours and follows a new display profile; the dumps stay as decoded.
#include "tests/colour/ColourPictures.h"
#include "tests/formats/MakePictures.h"
#include "tests/support/TempTree.h"
#include "tests/app/ViewerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qel {
namespace {

using test::Space;

// The bytes pass through a std::string built from a range, so zero bytes inside a profile are kept
// and the length is that of the vector.
std::string Write(const test::TempTree& t, const std::string& name,
                  const std::vector<uint8_t>& bytes) {
    return t.File(name, std::string(bytes.begin(), bytes.end()));
}

// The pane's pixels (the titles name different files).
std::vector<uint32_t> PanePixels(const test::Shot& shot, const test::Rect& pane) {
    // Row by row from the top, so two results are equal only if the same colours stand in the same
    // places. The test below passes one rectangle for both shots it compares.
    std::vector<uint32_t> out;
    for (int32_t y = pane.y; y < pane.y + pane.cy; ++y)
        for (int32_t x = pane.x; x < pane.x + pane.cx; ++x)
            out.push_back(shot.At(x, y));
    return out;
}

// Every pane pixel of tagged is lcms2's transform of the same pixel of plain
// (the pane's white background maps to itself); the count that differ from
// plain is counted.
::testing::AssertionResult FollowsReference(const test::Shot& tagged, const test::Shot& plain,
                                            const test::Rect& pane,
                                            const std::vector<uint8_t>& from,
                                            const std::vector<uint8_t>& to, int* changed) {
    // One rectangle indexes both shots, so their sizes must agree first. A zero width is refused
    // as well, or two empty shots could pass as a match. A return here leaves *changed as it was.
    if (tagged.Width != plain.Width || tagged.Height != plain.Height || tagged.Width == 0)
        return ::testing::AssertionFailure() << "screenshots of different sizes";
    std::vector<uint8_t> bgr;
    for (int32_t y = pane.y; y < pane.y + pane.cy; ++y)
        for (int32_t x = pane.x; x < pane.x + pane.cx; ++x) {
            const uint32_t p = plain.At(x, y);
            // Low byte first gives the blue, green, red order the reference works in: 0xC02010
            // becomes 10, 20, C0.
            bgr.insert(bgr.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        }
    const std::vector<uint8_t> want = test::Reference(from, to, bgr);
    *changed = 0;
    // This pass visits the pixels in the same order as the first one, so i, moving three bytes a
    // pixel, stays level with want. The k-th pixel has its blue, green and red at 3k, 3k + 1 and
    // 3k + 2.
    size_t i = 0;
    for (int32_t y = pane.y; y < pane.y + pane.cy; ++y)
        for (int32_t x = pane.x; x < pane.x + pane.cx; ++x, i += 3) {
            const uint32_t got = tagged.At(x, y);
            const int b = int(got & 0xFF), g = int(got >> 8 & 0xFF), r = int(got >> 16 & 0xFF);
            // One step of difference per channel is allowed for rounding. A pixel that fails ends
            // the check at once, so *changed is a full count only when the result is a success.
            if (std::abs(b - want[i]) > 1 || std::abs(g - want[i + 1]) > 1 ||
                std::abs(r - want[i + 2]) > 1)
                return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex
                                                     << got << " for " << plain.At(x, y);
            *changed += got != plain.At(x, y);
        }
    return ::testing::AssertionSuccess();
}

TEST(ColourRun, ShownPixelsFollowThePictureAndTheDisplayProfile) {
    test::TempTree t;
    const std::vector<uint8_t> p3 = test::MakeProfile(Space::DisplayP3);
    const std::vector<uint8_t> adobe = test::MakeProfile(Space::AdobeRgb);
    const std::string adobeFile = Write(t, "adobe.icc", adobe);
    const std::string tagged = t.File("tagged.png", test::PngWithProfile(p3));
    const std::string plain = t.File("plain.png", test::PngWithProfile({}));
    // One run takes three shots of the same window: under the display it starts with, under Adobe
    // RGB, and after the profile is taken away again. An idle stands before each screenshot, so
    // the shot follows the work that the line before it set off.
    const std::string script = "idle\nprint tree\nscreenshot " + t.Path("srgb.png") +
                               "\ndisplayprofile " + adobeFile + "\nidle\nscreenshot " +
                               t.Path("adobe.png") + "\ndisplayprofile none\nidle\nscreenshot " +
                               t.Path("back.png") + "\n";
    struct Shots {
        test::Shot Srgb, Adobe, Back;
        test::Rect Pane;
    };
    const auto run = [&](const std::string& picture, std::vector<std::string> options) {
        options.push_back(picture);
        const test::ViewerRun r = test::RunViewer(t, script, options, "640x480");
        EXPECT_EQ(r.Code, 0) << r.Err;
        // The shots are read into memory before the lambda returns, because the next run writes to
        // the same three file names.
        return Shots{test::ReadShot(t.Path("srgb.png")), test::ReadShot(t.Path("adobe.png")),
                     test::ReadShot(t.Path("back.png")), r.Find("BitmapPane 11002")};
    };
    // The declarators are evaluated from left to right, so the three runs follow one another and
    // do not mix their files. The untagged picture's first shot is the baseline for the others:
    // nothing is converted in it, so it holds the decoded colours.
    const Shots p = run(plain, {}), tg = run(tagged, {}),
                off = run(tagged, {"--colour-management=off"});
    int changed = 0;
    EXPECT_TRUE(FollowsReference(tg.Srgb, p.Srgb, p.Pane, p3, {}, &changed));
    // Most of a pane can be white, which maps to itself, and a weak conversion could hide in the
    // tolerance. The count proves that a good number of pixels did move.
    EXPECT_GT(changed, 1000);
    // On the new display both pictures are converted: the tagged from its
    // profile, the untagged from sRGB.
    EXPECT_TRUE(FollowsReference(tg.Adobe, p.Srgb, p.Pane, p3, adobe, &changed));
    EXPECT_GT(changed, 1000);
    // The starting point is still the sRGB shot, not a converted one, because the reference has to
    // begin from decoded values. The empty source profile stands for sRGB.
    EXPECT_TRUE(FollowsReference(p.Adobe, p.Srgb, p.Pane, {}, adobe, &changed));
    EXPECT_GT(changed, 1000);
    // Whole windows can be compared exactly here: both shots come from one run on one file, so the
    // title is the same too.
    EXPECT_EQ(tg.Back.Pixels, tg.Srgb.Pixels);
    // Off: the tagged picture shows as an untagged one, whatever the display.
    EXPECT_EQ(PanePixels(off.Srgb, p.Pane), PanePixels(p.Srgb, p.Pane));
    // The Adobe RGB display is compared with the untagged picture's sRGB shot, since with
    // management off the new profile must change nothing in the pane.
    EXPECT_EQ(PanePixels(off.Adobe, p.Pane), PanePixels(p.Srgb, p.Pane));
}

// An animation's later frames are patches made on the job thread, not loads:
// they must take the display's colours as the first frame did.
TEST(ColourRun, AnimationFramesAfterTheFirstShowInTheDisplaysColours) {
    test::TempTree t;
    const std::vector<uint8_t> adobe = test::MakeProfile(Space::AdobeRgb);
    const std::string adobeFile = Write(t, "adobe.icc", adobe);
    // Each frame fills the 4 by 4 picture with a single palette index, 0 for the first and 1 for
    // the second, so the colour found in the pane tells which frame is showing.
    test::GifFrame a = test::Frame(0, 0, 4, 4, std::vector<uint8_t>(16, 0));
    test::GifFrame b = test::Frame(0, 0, 4, 4, std::vector<uint8_t>(16, 1));
    a.Delay = b.Delay = 5;
    const std::string gif = t.Path("two.gif");
    test::WriteGif(gif, 4, 4, {0xC02010, 0x20C040}, {a, b}, 0);
    const std::string script = "displayprofile " + adobeFile + "\nidle\nscreenshot " +
                               t.Path("1.png") + "\nwait 50\nidle\nscreenshot " + t.Path("2.png") +
                               "\nprint tree\n";
    const test::ViewerRun r = test::RunViewer(t, script, {gif}, "640x480");
    ASSERT_EQ(r.Code, 0) << r.Err;
    const test::Rect pane = r.Find("BitmapPane 11002");
    // Both palette colours in blue, green, red order: 0xC02010 gives the first three bytes and
    // 0x20C040 the last three. The index i below runs on across both shots, so the second one is
    // checked against bytes 3 to 5.
    const std::vector<uint8_t> want =
        test::Reference({}, adobe, {0x10, 0x20, 0xC0, 0x40, 0xC0, 0x20});
    int i = 0;
    for (const char* shot : {"1.png", "2.png"}) {
        // The frames are flat, so the one pixel at the pane's middle stands for the whole frame.
        const uint32_t got =
            test::ReadShot(t.Path(shot)).At(pane.x + pane.cx / 2, pane.y + pane.cy / 2);
        const int bgr[3] = {int(got & 0xFF), int(got >> 8 & 0xFF), int(got >> 16 & 0xFF)};
        for (int c = 0; c < 3; ++c, ++i)
            EXPECT_NEAR(bgr[c], want[size_t(i)], 1) << shot << " " << std::hex << got;
    }
}

// A mid colour well inside sRGB in Display P3, so that the cache's sRGB
// holds it unclipped.
constexpr uint32_t FlatP3 = 0xA06040;
// The position is ignored. With one colour everywhere, neither scaling nor the choice of a sample
// point can alter what a thumbnail shows.
uint32_t FlatColour(int, int) {
    return FlatP3;
}

// lcms2's transform of one 0xRRGGBB colour.
uint32_t ReferenceOf(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to,
                     uint32_t rgb) {
    const std::vector<uint8_t> b =
        test::Reference(from, to, {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)});
    // The reference gives blue, green, red, and this packs them back as 0xRRGGBB, the form that
    // Shot::At's values are compared in.
    return uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}

::testing::AssertionResult Near(uint32_t got, uint32_t want, int slack) {
    // Channels are compared one at a time, so a carry from one to the next cannot distort the
    // result. With a slack of 1, 0xA16040 is near 0xA06040 and 0xA26040 is not.
    for (int shift : {0, 8, 16})
        if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > slack)
            return ::testing::AssertionFailure()
                   << std::hex << got << " for " << want << " (±" << std::dec << slack << ")";
    return ::testing::AssertionSuccess();
}

// The overview's thumbnails go into the desktop's cache in sRGB and are drawn
// in the display's colours, made again when the display changes; off, they
// stay as decoded and a tagged one is not cached in its own colours.
TEST(ColourRun, OverviewThumbnailsAreCachedInSrgbAndDrawnInTheDisplaysColours) {
    test::TempTree t;
    const std::vector<uint8_t> p3 = test::MakeProfile(Space::DisplayP3);
    const std::vector<uint8_t> adobe = test::MakeProfile(Space::AdobeRgb);
    const std::string adobeFile = Write(t, "adobe.icc", adobe);
    const std::string tagged = t.File("tagged.png", test::PngWithProfile(p3, FlatColour));
    const std::string cache = t.Path("cache");
    // The variable moves the thumbnail cache into the temporary tree, so the files counted below
    // come from these runs and not from the user's own cache.
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string script = "key Enter\nidle\nprint tree\nscreenshot " + t.Path("srgb.png") +
                               "\ndisplayprofile " + adobeFile + "\nidle\nscreenshot " +
                               t.Path("adobe.png") + "\n";
    // The first cell's centre: 128-pixel cells, 10 pixels apart and from the
    // pane's top, their box 6 pixels in, the name's 18-pixel line below.
    const auto centre = [&](const test::ViewerRun& r, const char* shot) {
        const test::Rect pane = r.Find("BitmapPane 11002");
        // A pane 630 wide has room for (630 - 10) / 150 = 4 columns. At least one column is
        // assumed, however narrow the pane.
        const int32_t cell = 128, w = cell + 12, cols = std::max(1, (pane.cx - 10) / (w + 10));
        // The columns are centred as a block. Four of them take 4 * 150 - 10 = 590 pixels, so in a
        // pane 630 wide the first starts 20 pixels in, and its centre lies 6 + 64 pixels further
        // right.
        const int32_t left = pane.x + std::max(0, (pane.cx - (cols * (w + 10) - 10)) / 2);
        return test::ReadShot(t.Path(shot))
            .At(left + 6 + cell / 2, pane.y + pane.cy - 16 - cell / 2);
    };
    const auto cached = [&] {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(cache + "/thumbnails/normal"))
            files.push_back(e.path());
        return files;
    };

    // The unmanaged run has to come first: the managed one leaves a thumbnail in the shared cache,
    // and the check for an empty cache would then fail.
    const test::ViewerRun off = test::RunViewer(t, script, {"--colour-management=off", tagged});
    ASSERT_EQ(off.Code, 0) << off.Err;
    EXPECT_EQ(centre(off, "srgb.png"), FlatP3);
    EXPECT_EQ(centre(off, "adobe.png"), FlatP3);
    std::error_code e;
    // A missing folder and an empty one both pass. The test for existence must stay in front,
    // because the directory iterator in cached() throws when the folder is not there.
    EXPECT_FALSE(std::filesystem::exists(cache + "/thumbnails/normal", e) && !cached().empty());

    const uint32_t srgb = ReferenceOf(p3, {}, FlatP3);
    // If the conversion left the colour alone, the checks below could not tell a managed thumbnail
    // from an unmanaged one.
    ASSERT_TRUE(Near(srgb, FlatP3, 255) && srgb != FlatP3);
    const test::ViewerRun on = test::RunViewer(t, script, {"--colour-management=on", tagged});
    ASSERT_EQ(on.Code, 0) << on.Err;
    EXPECT_TRUE(Near(centre(on, "srgb.png"), srgb, 1));
    // Through the cache's 8-bit sRGB, then to Adobe RGB: two roundings.
    EXPECT_TRUE(Near(centre(on, "adobe.png"), ReferenceOf(p3, adobe, FlatP3), 2));
    const std::vector<std::string> files = cached();
    // The thumbnail was shown on two displays, yet one file is expected: a change of display must
    // not add a second entry.
    ASSERT_EQ(files.size(), 1u);
    const test::Shot thumb = test::ReadShot(files[0]);
    ASSERT_EQ(thumb.Width, test::PictureWidth);
    // The stored pixel is the sRGB colour, even though the run ended on the Adobe RGB display.
    EXPECT_TRUE(Near(thumb.At(3, 3), srgb, 1));
    unsetenv("XDG_CACHE_HOME");
}

TEST(ColourRun, DumpsWriteThePictureBufferAsDecoded) {
    test::TempTree t;
    const std::vector<uint8_t> p3 = test::MakeProfile(Space::DisplayP3);
    // In each pair the first file carries the P3 profile and the second has the same pixels
    // without one, so any conversion that reached a dump would make the two differ.
    const std::string files[][2] = {
        {t.File("t.jpg", test::JpegWithProfile(p3, 3)),
         t.File("u.jpg", test::JpegWithProfile({}, 1))},
        {t.File("t.png", test::PngWithProfile(p3)), t.File("u.png", test::PngWithProfile({}))},
    };
    for (const auto& pair : files)
        for (const char* mode : {"--dump-buffer=", "--dump-picture="}) {
            std::string dumps[2];
            for (int i = 0; i < 2; ++i) {
                // The same name serves each run, so the dump is read into memory before the next
                // one replaces it.
                const std::string out = t.Path("dump.bmp");
                const test::Outcome o =
                    test::RunProgram({QEL_BINARY, mode + out, "--colour-management=on", pair[i]},
                                     t.Path("o"), t.Path("e"));
                ASSERT_EQ(o.code, 0) << o.err;
                dumps[i] = test::Slurp(out);
            }
            // Without this, two empty dumps would count as equal.
            EXPECT_FALSE(dumps[0].empty());
            // A plain comparison inside EXPECT_TRUE keeps the binary contents out of the failure
            // message.
            EXPECT_TRUE(dumps[0] == dumps[1]) << mode << " " << pair[0];
        }
}

TEST(ColourRun, SwitchIsKeptForLaterRuns) {
    test::TempTree t;
    const std::string picture = t.File("u.png", test::PngWithProfile({}));
    const std::string config = t.Path("qelcfg.xml");
    // All runs here share one tree, and so one settings file; that is how a switch given to one
    // run can reach the next.
    test::RunViewer(t, "key Ctrl+w\n", {"--colour-management=off", picture});
    EXPECT_NE(test::Slurp(config).find("<ColourManagement Value=\"False\"/>"), std::string::npos)
        << test::Slurp(config);
    // Not given again: kept; given: it wins.
    test::RunViewer(t, "key Ctrl+w\n", {picture});
    EXPECT_NE(test::Slurp(config).find("<ColourManagement Value=\"False\"/>"), std::string::npos);
    test::RunViewer(t, "key Ctrl+w\n", {"--colour-management=on", picture});
    EXPECT_NE(test::Slurp(config).find("<ColourManagement Value=\"True\"/>"), std::string::npos);
    // A value other than on or off must end the program with code 1 and a message, not fall back
    // to the kept setting.
    const test::ViewerRun bad = test::RunViewer(t, "", {"--colour-management=maybe", picture});
    EXPECT_EQ(bad.Code, 1);
    EXPECT_NE(bad.Err.find("--colour-management needs on or off"), std::string::npos) << bad.Err;
}

} // namespace
} // namespace qel
