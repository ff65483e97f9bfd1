// Presentation parameters, fonts, colour modes and bitmaps.
#include "tests/pm/PmFixture.h"

#include <cstring>

namespace {

// Records the id of each changed presentation parameter in the shared log, then leaves every
// message to the default procedure. Parent and child windows both use it, so an entry does not
// tell which of them was notified.
MRESULT Plain(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PRESPARAMCHANGED)
        PmTest::Log().push_back("pp " + std::to_string(LONGFROMMP(mp1)));
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A 40-byte Windows header with a 2 x 2, 24-bit picture: red, green / blue, white.
std::vector<uint8_t> Header24(int32_t w, int32_t h) {
    // Builds the header alone; the caller supplies the picture's bytes separately. Fields that are
    // not put below stay zero.
    std::vector<uint8_t> b(40, 0);
    // Writes the low n bytes of v, lowest first, as the header's fields are little-endian: put(0,
    // 40, 4) gives 28 00 00 00.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int k = 0; k < n; ++k)
            b[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    put(0, 40, 4);
    put(4, uint32_t(w), 4);
    put(8, uint32_t(h), 4);
    put(12, 1, 2);
    // The bit count sits at offset 14; the refused-bitmap case below overwrites this byte.
    put(14, 24, 2);
    return b;
}

} // namespace

TEST_F(PmTest, PresentationParametersInheritUnlessAskedNotTo) {
    WinRegisterClass(Hab, "Plain", Plain, 0, 0);
    HWND parent = WinCreateWindow(HWND_DESKTOP, "Plain", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1,
                                  nullptr, nullptr);
    HWND child =
        WinCreateWindow(parent, "Plain", "", 0, 0, 0, 5, 5, 0, HWND_TOP, 2, nullptr, nullptr);
    ULONG rgb = 0x404040;
    EXPECT_TRUE(WinSetPresParam(parent, PP_BACKGROUNDCOLOR, 4, &rgb));
    // A single entry also shows that the child, which has the same procedure, was not notified of
    // its parent's change.
    EXPECT_EQ(Log(), (std::vector<std::string>{"pp 3"}));
    ULONG found = 0, got = 0;
    // The child has no colour of its own yet, so the parent's answers. The result is the number of
    // bytes stored.
    EXPECT_EQ(WinQueryPresParam(child, PP_BACKGROUNDCOLOR, 0, &found, 4, &got, 0), 4u);
    EXPECT_EQ(got, 0x404040u);
    EXPECT_EQ(found, PP_BACKGROUNDCOLOR);
    // A marker value, so that a write by the failing query would show.
    got = 7;
    EXPECT_EQ(WinQueryPresParam(child, PP_BACKGROUNDCOLOR, 0, &found, 4, &got, QPF_NOINHERIT), 0u);
    EXPECT_EQ(got, 7u); // left alone when not found
    // An index comes back as RGB unless the caller keeps indexes.
    LONG index = CLR_PALEGRAY;
    WinSetPresParam(child, PP_BACKGROUNDCOLORINDEX, 4, &index);
    // Two ids are asked for and the child holds only the index. found names the parameter that
    // matched, although the value is converted to RGB. Without inheritance the parent's 0x404040
    // cannot answer instead.
    EXPECT_EQ(WinQueryPresParam(child, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &found, 4, &got,
                                QPF_NOINHERIT),
              4u);
    EXPECT_EQ(found, PP_BACKGROUNDCOLORINDEX);
    EXPECT_EQ(got, 0xCCCCCCu);
    WinQueryPresParam(child, PP_BACKGROUNDCOLORINDEX, 0, &found, 4, &got, QPF_ID1COLORINDEX);
    EXPECT_EQ(LONG(got), CLR_PALEGRAY);
}

TEST_F(PmTest, FontNameSizeChangesTheMeasuredText) {
    WinRegisterClass(Hab, "Plain", Plain, 0, 0);
    HWND w = WinCreateWindow(HWND_DESKTOP, "Plain", "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 1,
                             nullptr, nullptr);
    // Each measurement gets a new presentation space, after the font parameter was set, and
    // releases it again.
    auto box = [&](POINTL* pts) {
        HPS hps = WinGetPS(w);
        GpiQueryTextBox(hps, 11, " Fit Window", TXTBOX_COUNT, pts);
        WinReleasePS(hps);
    };
    POINTL def[TXTBOX_COUNT], nine[TXTBOX_COUNT], big[TXTBOX_COUNT];
    box(def);
    // The length counts the terminating null: 10 characters and 1 here, 11 and 1 for the 18-point
    // name.
    WinSetPresParam(w, PP_FONTNAMESIZE, 11, const_cast<char*>("9.WarpSans"));
    box(nine);
    WinSetPresParam(w, PP_FONTNAMESIZE, 12, const_cast<char*>("18.WarpSans"));
    box(big);
    EXPECT_EQ(nine[TXTBOX_TOPRIGHT].x, def[TXTBOX_TOPRIGHT].x); // the default is 9 points
    EXPECT_EQ(nine[TXTBOX_TOPLEFT].x, 0);
    // Box points are relative to the baseline, so the top is positive and the bottom, below the
    // baseline, is negative.
    EXPECT_GT(nine[TXTBOX_TOPLEFT].y, 0);
    EXPECT_LT(nine[TXTBOX_BOTTOMLEFT].y, 0);
    // The concatenation point is where a following string would start, here the right edge of the
    // box.
    EXPECT_EQ(nine[TXTBOX_CONCAT].x, nine[TXTBOX_TOPRIGHT].x);
    LONG h9 = nine[TXTBOX_TOPLEFT].y - nine[TXTBOX_BOTTOMLEFT].y;
    LONG h18 = big[TXTBOX_TOPLEFT].y - big[TXTBOX_BOTTOMLEFT].y;
    EXPECT_GE(h9, 12);
    EXPECT_LE(h9, 16);
    // Whole-pixel rounding keeps the ratio from being exact. With h9 = 14, an h18 from 25 to 31
    // passes.
    EXPECT_NEAR(double(h18) / h9, 2.0, 0.25);
    EXPECT_NEAR(double(big[TXTBOX_TOPRIGHT].x) / nine[TXTBOX_TOPRIGHT].x, 2.0, 0.3);
}

TEST_F(PmTest, ColourIndexesAndRgbModeAndLines) {
    WinRegisterClass(Hab, "Plain", Plain, 0, 0);
    HWND w = WinCreateWindow(HWND_DESKTOP, "Plain", "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 1,
                             nullptr, nullptr);
    Run("idle");
    HPS hps = WinGetPS(w);
    // The right and top edges are exclusive, so the four squares adjoin without overlapping, and
    // each is sampled at its middle, x = 5, 15, 25 and 35.
    RECTL r{0, 0, 10, 10};
    WinFillRect(hps, &r, CLR_RED);
    r = RECTL{10, 0, 20, 10};
    WinFillRect(hps, &r, 0x123456); // index mode: not an RGB value
    // Switches this presentation space to RGB values from here on; what is already drawn stays as
    // it is.
    GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
    r = RECTL{20, 0, 30, 10};
    WinFillRect(hps, &r, 0x123456);
    r = RECTL{30, 0, 40, 10};
    WinFillRect(hps, &r, CLR_WHITE); // negative indexes keep their meaning
    GpiSetColor(hps, 0x00FF00);
    POINTL a{50, 50}, b{50, 60}, c{60, 60};
    GpiMove(hps, &a);
    // GpiLine leaves the current position at its end point, so the second line starts at b and the
    // two form a corner.
    GpiLine(hps, &b);
    GpiLine(hps, &c);
    WinReleasePS(hps);
    auto img = Shot();
    EXPECT_EQ(Hex(img.At(5, 5)), "FF0000");
    EXPECT_NE(Hex(img.At(15, 5)), "123456");
    EXPECT_EQ(Hex(img.At(25, 5)), "123456");
    EXPECT_EQ(Hex(img.At(35, 5)), "FFFFFF");
    for (POINTL p : {POINTL{50, 50}, POINTL{50, 60}, POINTL{55, 60}, POINTL{60, 60}})
        EXPECT_EQ(Hex(img.At(p.x, p.y)), "00FF00") << p.x << "," << p.y;
    // One pixel inside the corner: the lines are one pixel wide and no diagonal joins their ends.
    EXPECT_NE(Hex(img.At(51, 59)), "00FF00");
}

TEST_F(PmTest, DrawBitmapStretchesAPartAndReportsARefusedBitmap) {
    WinRegisterClass(Hab, "Plain", Plain, 0, 0);
    HWND w = WinCreateWindow(HWND_DESKTOP, "Plain", "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 1,
                             nullptr, nullptr);
    Run("idle");
    // 3 x 2, rows of 12 bytes, bottom row first; the third column is padding of the picture.
    auto info = Header24(3, 2);
    // Each pixel is stored blue, green, red, so 0, 0, 255 is red. Three pixels take 9 bytes, and 3
    // more fill the row to a multiple of four.
    std::vector<uint8_t> bits = {0,   0, 255, 0,   255, 0,   9, 9, 9, 0, 0, 0,  // red, green, grey
                                 255, 0, 0,   255, 255, 255, 9, 9, 9, 0, 0, 0}; // blue, white, grey
    HPS hps = WinGetPS(w);
    // The same 40 bytes serve as the header and as the description of the bits; a 24-bit picture
    // needs no colour table after them.
    HBITMAP hbm =
        GpiCreateBitmap(hps, reinterpret_cast<const BITMAPINFOHEADER2*>(info.data()), CBM_INIT,
                        bits.data(), reinterpret_cast<const BITMAPINFO2*>(info.data()));
    ASSERT_NE(hbm, 0u);
    // Two source pixels cover 40 destination pixels each way, so each becomes a 20 x 20 block: 10
    // to 29 and 30 to 49.
    RECTL src{0, 0, 2, 2}, dest{10, 10, 50, 50};
    EXPECT_TRUE(WinDrawBitmap(hps, hbm, &src, &dest, CLR_WHITE, CLR_BLACK, DBM_STRETCH));
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(WinDrawBitmap(hps, hbm, &src, &dest, CLR_WHITE, CLR_BLACK, DBM_STRETCH));
    // A header the window system refuses: no handle, and drawing reports the failure.
    auto bad = Header24(3, 2);
    bad[14] = 7; // 7 bits per pixel
    HBITMAP refused =
        GpiCreateBitmap(hps, reinterpret_cast<const BITMAPINFOHEADER2*>(bad.data()), CBM_INIT,
                        bits.data(), reinterpret_cast<const BITMAPINFO2*>(bad.data()));
    EXPECT_EQ(refused, 0u);
    EXPECT_FALSE(WinDrawBitmap(hps, refused, &src, &dest, CLR_WHITE, CLR_BLACK, DBM_STRETCH));
    // Bits cut short are refused too.
    EXPECT_EQ(GpiCreateBitmapChecked(hps, info.data(), info.size(), bits.data(), bits.size()) != 0,
              true);
    // Only 10 of the 24 bytes are offered. The refusal may come when the bitmap is created or when
    // it is drawn, and the check accepts either.
    HBITMAP cut = GpiCreateBitmapChecked(hps, info.data(), info.size(), bits.data(), 10);
    EXPECT_TRUE(cut == 0 || !WinDrawBitmap(hps, cut, &src, &dest, 0, 0, DBM_STRETCH));
    WinReleasePS(hps);
    auto img = Shot();
    // The first stored row is the bottom one: red and green lie below y = 30, blue and white
    // above. The samples sit at block edges to catch a shift by one pixel.
    EXPECT_EQ(Hex(img.At(10, 10)), "FF0000");
    EXPECT_EQ(Hex(img.At(49, 29)), "00FF00");
    EXPECT_EQ(Hex(img.At(29, 30)), "0000FF");
    EXPECT_EQ(Hex(img.At(49, 49)), "FFFFFF");
    EXPECT_NE(Hex(img.At(50, 49)), "FFFFFF"); // the padding column is not drawn
}
