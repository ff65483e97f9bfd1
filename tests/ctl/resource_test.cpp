// Resources by id and the static control that shows them: bitmaps sizing their
// window, handles swapped and owned, strings, and templates read back checked.
#include "tests/ctl/CtlFixture.h"
#include "resources/ProgramResources.h"

#include <cstring>

namespace {

// A 3 x 2 picture, top row first: red green blue / white black grey.
const BYTE Rgb3x2[] = {0xFF, 0,    0,    0, 0xFF, 0, 0,    0,    0xFF,
                       0xFF, 0xFF, 0xFF, 0, 0,    0, 0x80, 0x80, 0x80};

// The parent also serves as owner. A text such as "#500" names a bitmap resource by its id, and -1
// for cx and cy asks the control to take the size of that bitmap.
HWND Static(HWND parent, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, USHORT id = 7) {
    return WinCreateWindow(parent, WC_STATIC, text, WS_VISIBLE | style, x, y, cx, cy, parent,
                           HWND_TOP, id, nullptr, nullptr);
}

} // namespace

TEST_F(CtlTest, StaticBitmapSizesItselfToItsResourceAndShowsItTopRowUp) {
    ASSERT_TRUE(PmAddBitmapResource(RT_BITMAP, 500, 3, 2, Rgb3x2));
    HWND client;
    HWND frame = Frame(FCF_BORDER, WC_STATIC, &client, 100, 100, 100, 100);
    ASSERT_TRUE(frame);
    HWND sized = Static(frame, "#500", SS_BITMAP, 10, 20, -1, -1);
    HWND fixed = Static(frame, "#500", SS_BITMAP, 40, 20, 9, 8);
    // No resource 501 exists, so there is no size to take: the window is still created, but with
    // width 0 and no bitmap handle.
    HWND missing = Static(frame, "#501", SS_BITMAP, 60, 20, -1, -1);
    EXPECT_EQ(Pos(sized).cx, 3);
    EXPECT_EQ(Pos(sized).cy, 2);
    EXPECT_EQ(Pos(fixed).cx, 9); // a given size stays
    EXPECT_EQ(Pos(missing).cx, 0);
    EXPECT_NE(LONGFROMMR(WinSendMsg(sized, SM_QUERYHANDLE, nullptr, nullptr)), 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(missing, SM_QUERYHANDLE, nullptr, nullptr)), 0u);
    Run("idle");
    auto img = Shot();
    // The bottom row is listed first because y in the screenshot counts upwards. The control at
    // 10,20 in a frame at 100,100 starts at 110,120, so y = 0 must show white, black, grey, the
    // last row of Rgb3x2.
    const char* want[2][3] = {{"FFFFFF", "000000", "808080"}, {"FF0000", "00FF00", "0000FF"}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Hex(img.At(110 + x, 120 + y)), want[y][x]) << x << "," << y;
    // The bitmap is centred in a larger window: 9 x 8 leaves 3 columns and 3 rows below and left.
    EXPECT_EQ(Hex(img.At(143, 123)), "FFFFFF");
    // One column to the left of the centred picture but still inside the control, so the
    // background colour shows.
    EXPECT_EQ(Hex(img.At(142, 123)), "CCCCCC");
}

TEST_F(CtlTest, StaticKeepsTheBitmapsItIsGivenAndDeletesOnlyItsOwn) {
    ASSERT_TRUE(PmAddBitmapResource(RT_BITMAP, 500, 3, 2, Rgb3x2));
    HWND client;
    HWND frame = Frame(FCF_BORDER, WC_STATIC, &client, 100, 100, 100, 100);
    HWND s = Static(frame, "#500", SS_BITMAP, 10, 20, -1, -1);
    // This handle belongs to the control, which loaded the bitmap from "#500" itself. The one
    // loaded next belongs to the test.
    HBITMAP own = HBITMAP(LONGFROMMR(WinSendMsg(s, SM_QUERYHANDLE, nullptr, nullptr)));
    HBITMAP given = GpiLoadBitmap(0, 0, 500, 3, 2);
    ASSERT_TRUE(given);
    EXPECT_EQ(GpiLoadBitmap(0, 0, 500, 4, 4), 0u); // resources come at their own size only
    WinSendMsg(s, SM_SETHANDLE, MPFROMLONG(given), nullptr);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(s, SM_QUERYHANDLE, nullptr, nullptr)), given);
    WinDestroyWindow(s);
    LONG cx, cy;
    // Once the window is gone, the control's own bitmap must have been deleted, while the one
    // passed in with SM_SETHANDLE must still be valid. That is why the test deletes the latter
    // itself.
    EXPECT_FALSE(GpiQueryBitmapSize(own, &cx, &cy));
    EXPECT_TRUE(GpiQueryBitmapSize(given, &cx, &cy));
    GpiDeleteBitmap(given);
}

TEST_F(CtlTest, StringsAreCutToTheBufferAndMissingOnesAreEmpty) {
    ASSERT_TRUE(PmAddStringResource(12001, " previous picture "));
    char buf[8];
    // The stored string has 18 characters, outer blanks included. A buffer of 8 takes 7 of them
    // and the terminating zero, and the result is the number copied.
    EXPECT_EQ(WinLoadString(Hab, 0, 12001, sizeof buf, buf), 7);
    EXPECT_STREQ(buf, " previo");
    char big[64];
    EXPECT_EQ(WinLoadString(Hab, 0, 12001, sizeof big, big), 18);
    EXPECT_EQ(WinLoadString(Hab, 0, 4711, sizeof big, big), 0);
    EXPECT_STREQ(big, "");
    // With length 0 there is no room even for the terminating zero, so the result is 0.
    EXPECT_EQ(WinLoadString(Hab, 0, 12001, 0, big), 0);
}

TEST_F(CtlTest, DamagedDialogTemplatesMakeNoDialog) {
    // The first entry is the dialog frame and the second a control inside it, found below by its
    // id 78.
    const DLGTITEM items[] = {
        {WC_FRAME, "T", FS_DLGBORDER, FCF_TITLEBAR, 0, 0, 50, 30, 77, nullptr, 0},
        {WC_STATIC, "label", WS_VISIBLE | SS_TEXT, 0, 2, 2, 40, 10, 78, nullptr, 0},
    };
    ASSERT_TRUE(PmAddDialogResource(77, items, 2));
    size_t size = 0;
    const BYTE* stored = PmFindResource(RT_DIALOG, 77, &size);
    ASSERT_TRUE(stored);
    std::vector<BYTE> good(stored, stored + size);
    // The undamaged template has to load first. Otherwise the zero results further down could come
    // from something other than the damage.
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, 77, nullptr);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(WinWindowFromID(dlg, 78));
    WinDestroyWindow(dlg);

    // A case first shortens the good template to Keep bytes and then overwrites one byte. In the
    // third case the position is 8 + 36 + 8 + 3 = 55, where 0x7F makes the text offset point far
    // beyond the template.
    struct Damage {
        const char* What;
        size_t Keep; // bytes kept
        size_t At;   // then this byte ...
        BYTE Value;  // ... set to this
    } cases[] = {
        {"cut inside the item table", 20, 0, 'D'},
        {"cut inside the strings", good.size() - 3, 0, 'D'},
        {"text offset past the end", good.size(), 8 + 36 + 8 + 3, 0x7F},
        {"no terminating zero", good.size(), good.size() - 1, 'x'},
        {"unknown form", good.size(), 0, 'X'},
    };
    for (const Damage& d : cases) {
        std::vector<BYTE> bad(good.begin(), good.begin() + long(d.Keep));
        // At has to be smaller than Keep, as it is in the cases above, or the write would land
        // outside the shortened copy.
        bad[d.At] = d.Value;
        // PmAddResource takes the bytes as they are, whereas PmAddDialogResource builds them from
        // item descriptions and could not express this damage. The separate id 79 leaves the good
        // template under 77 alone.
        PmAddResource(RT_DIALOG, 79, bad.data(), bad.size());
        EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, 79, nullptr), 0u) << d.What;
    }
    // A class nobody registered.
    const DLGTITEM unknown[] = {items[0],
                                {"No.Such.Class", "", WS_VISIBLE, 0, 0, 0, 5, 5, 80, nullptr, 0}};
    // This template is well formed and is accepted. The failure has to come later, when the
    // dialog's child window cannot be created, and must still leave no dialog.
    ASSERT_TRUE(PmAddDialogResource(81, unknown, 2));
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, 81, nullptr), 0u);
}

TEST_F(CtlTest, ProgramResourcesRegisterEveryPictureTheAcceleratorsAndTheSettingsDialog) {
    ASSERT_TRUE(qel::res::RegisterProgramResources());
    for (ULONG id :
         {12001u, 12002u, 12003u, 12004u, 12005u, 12006u, 12007u, 12008u, 12009u, 12010u, 12012u}) {
        // A width and height of 0 accept the resource at its own size, so the query below reports
        // what was registered.
        HBITMAP h = GpiLoadBitmap(0, 0, id, 0, 0);
        // Starting from 0 makes a failed load show in the size checks as well, instead of
        // comparing leftover values.
        LONG cx = 0, cy = 0;
        EXPECT_TRUE(GpiQueryBitmapSize(h, &cx, &cy)) << id;
        EXPECT_EQ(cx, 22) << id;
        EXPECT_EQ(cy, 22) << id;
        GpiDeleteBitmap(h);
    }
    HBITMAP icon = PmLoadBitmapResource(RT_POINTER, qel::ids::IconId);
    EXPECT_TRUE(icon);
    GpiDeleteBitmap(icon);
    EXPECT_TRUE(WinLoadAccelTable(Hab, 0, qel::ids::AccelTableId));
    char text[40];
    // Id 12012 was loaded as a bitmap above and is a string here: ids are separate for each
    // resource type.
    EXPECT_GT(WinLoadString(Hab, 0, 12012, sizeof text, text), 0);
    // Registering again leaves the bitmaps already made from the resources intact.
    HBITMAP before = GpiLoadBitmap(0, 0, 12001, 0, 0);
    ASSERT_TRUE(qel::res::RegisterProgramResources());
    HWND client;
    HWND frame = Frame(FCF_BORDER, WC_STATIC, &client, 100, 100, 100, 100);
    // The control is created from the newly registered resource and then given the bitmap loaded
    // before. Running the script afterwards lets it paint with the older handle.
    HWND s = Static(frame, "#12001", SS_BITMAP, 10, 10, -1, -1);
    WinSendMsg(s, SM_SETHANDLE, MPFROMLONG(before), nullptr);
    Run("idle");
    EXPECT_EQ(Pos(s).cx, 22);
    GpiDeleteBitmap(before);
}
