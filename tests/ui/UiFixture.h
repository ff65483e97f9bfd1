#pragma once
// The layout layer on a fresh headless desktop for each test.
#include "ui/Layout.h"
#include "ui/Toolbar.h"
#include "platform/host/headless/Headless.h"
#include "platform/pm/pm.h"

#include <gtest/gtest.h>
#include <string>

class UiTest : public ::testing::Test {
  public:
    void SetUp() override {
        qel::host::Options o;
        o.Width = 800;
        o.Height = 600;
        std::string error;
        ASSERT_TRUE(qel::headless::Start(o, error)) << error;
        Hab = WinInitialize(0);
        ASSERT_NE(Hab, 0u);
        ASSERT_NE(WinCreateMsgQueue(Hab, 0), 0u);
        qel::ui::RegisterLayoutClasses(Hab);
        ASSERT_TRUE(WinRegisterClass(Hab, PlainClass, WinDefWindowProc, CS_SIZEREDRAW, 4));
        qel::ui::SeparatorSize = qel::ui::SeparatorExtent{};
    }
    void TearDown() override {
        WinDestroyMsgQueue(1);
        WinTerminate(Hab);
        qel::headless::Stop();
    }
    // Runs script lines until the system is idle.
    static void Run(const std::string& script) {
        std::string error;
        qel::headless::RunScript(script, &error);
        EXPECT_EQ(error, "");
    }
    static SWP Pos(HWND hwnd) {
        SWP swp;
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
    // The window's rectangle on the desktop.
    static RECTL DesktopRect(HWND hwnd) {
        SWP p = Pos(hwnd);
        POINTL pt{0, 0};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
        return RECTL{pt.x, pt.y, pt.x + p.cx, pt.y + p.cy};
    }
    static constexpr PCSZ PlainClass = "Test.Plain";
    HAB Hab = 0;
};
