#pragma once
// A window system on a fresh headless desktop for each test.
#include "platform/host/headless/Headless.h"
#include "platform/pm/pm.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class PmTest : public ::testing::Test {
  public:
    void SetUp() override {
        qel::host::Options o;
        o.Width = 640;
        o.Height = 480;
        std::string error;
        ASSERT_TRUE(qel::headless::Start(o, error)) << error;
        Hab = WinInitialize(0);
        ASSERT_NE(Hab, 0u);
        ASSERT_NE(WinCreateMsgQueue(Hab, 0), 0u);
        Log().clear();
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
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    // A visible top-level frame with the given controls around a client of class cls.
    static HWND Frame(ULONG fcf, PCSZ cls, HWND* client, LONG x = 100, LONG y = 100, LONG cx = 300,
                      LONG cy = 200, PCSZ title = "Frame") {
        HWND f = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, cls, title, 0, 0, 42, client);
        WinSetWindowPos(f, 0, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        return f;
    }
    HAB Hab = 0;
};

inline std::string Hex(uint32_t rgb) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", rgb);
    return b;
}
