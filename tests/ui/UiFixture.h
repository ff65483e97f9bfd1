#pragma once
// The layout layer on a fresh 800 x 600 headless desktop for each test.
#include "tests/support/HeadlessTest.h"
#include "ui/Layout.h"
#include "ui/Toolbar.h"

class UiTest : public HeadlessTest {
  public:
    UiTest() : HeadlessTest(800, 600) {}
    void SetUp() override {
        HeadlessTest::SetUp();
        qel::ui::RegisterLayoutClasses(Hab);
        ASSERT_TRUE(WinRegisterClass(Hab, PlainClass, WinDefWindowProc, CS_SIZEREDRAW, 4));
        qel::ui::SeparatorSize = qel::ui::SeparatorExtent{};
    }
    // The window's rectangle on the desktop.
    static RECTL DesktopRect(HWND hwnd) {
        SWP p = Pos(hwnd);
        POINTL pt{0, 0};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
        return RECTL{pt.x, pt.y, pt.x + p.cx, pt.y + p.cy};
    }
    static constexpr PCSZ PlainClass = "Test.Plain";
};
