#pragma once
// The window-system tests' desktop (640 x 480) with a log the procedures write.
#include "tests/support/HeadlessTest.h"

#include <string>
#include <vector>

class PmTest : public HeadlessTest {
  public:
    PmTest() : HeadlessTest(640, 480) {}
    void SetUp() override {
        HeadlessTest::SetUp();
        Log().clear();
    }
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
};

inline std::string Hex(uint32_t rgb) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", rgb);
    return b;
}
