#pragma once
// The window-system fixture with what the control tests share.
#include "tests/pm/PmFixture.h"

class CtlTest : public PmTest {
  public:
    // The desktop point at the centre of a window.
    static std::string CentreOf(HWND h) {
        RECTL r;
        WinQueryWindowRect(h, &r);
        POINTL p{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
        WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
};
