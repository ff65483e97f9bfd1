#pragma once
// A window system on a fresh headless desktop of a given size for each test.
#include "platform/host/headless/Headless.h"
#include "platform/pm/pm.h"

#include <gtest/gtest.h>
#include <string>

class HeadlessTest : public ::testing::Test {
  public:
    HeadlessTest(int32_t width, int32_t height) : Width(width), Height(height) {}
    void SetUp() override {
        qel::host::Options o;
        o.Width = Width;
        o.Height = Height;
        std::string error;
        ASSERT_TRUE(qel::headless::Start(o, error)) << error;
        Hab = WinInitialize(0);
        ASSERT_NE(Hab, 0u);
        ASSERT_NE(WinCreateMsgQueue(Hab, 0), 0u);
    }
    void TearDown() override {
        WinDestroyMsgQueue(1);
        WinTerminate(Hab);
        qel::headless::Stop();
    }
    // Runs script lines until the system is idle; false when WM_QUIT came.
    static bool Run(const std::string& script) {
        std::string error;
        bool ok = qel::headless::RunScript(script, &error);
        EXPECT_EQ(error, "");
        return ok;
    }
    static qel::headless::Image Shot() { return qel::headless::Snapshot(); }
    static SWP Pos(HWND hwnd) {
        SWP swp;
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
    HAB Hab = 0;

  private:
    int32_t Width, Height;
};
