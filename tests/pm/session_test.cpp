// A session of the window system: nothing one WinInitialize ... WinTerminate
// made is still known to the next.
#include "platform/pm/pmctl.h"
#include "tests/pm/PmFixture.h"

#include <functional>

namespace {

// Makes one object of each kind, proves with a probe that the session knows it, then ends the
// session, starts another and runs the same probes on the old handles. The first round matters:
// without it, a probe that always failed would pass the second. The queue is destroyed before
// WinTerminate, and the new session gets its own queue before it is probed.
TEST_F(PmTest, TerminateForgetsEverythingTheSessionMade) {
    // A 1 x 1, 24-bit picture; the bits stay while the bitmap refers to them.
    static const std::vector<uint8_t> info = [] {
        std::vector<uint8_t> b(40, 0);
        b[0] = 40, b[4] = 1, b[8] = 1, b[12] = 1, b[14] = 24;
        return b;
    }();
    static const std::vector<uint8_t> bits(4, 0x80);
    HPS hps = WinGetPS(HWND_DESKTOP);
    ACCELTABLE table{1, 0, {ACCEL{AF_VIRTUALKEY, VK_F1, 77}}};
    const HACCEL accel = WinCreateAccelTable(Hab, &table);
    const HBITMAP bitmap =
        GpiCreateBitmapChecked(hps, info.data(), info.size(), bits.data(), bits.size());
    const HSTR name = DrgAddStrHandle("a.png");
    const PDRAGINFO drag = DrgAllocDraginfo(1);
    WinPostMsg(0, WM_USER + 5, nullptr, nullptr);
    LONG cx, cy;
    QMSG q;
    // The probes capture by reference, so the second round uses the new Hab with the old handles.
    // The message probe peeks with PM_NOREMOVE; taking the message out would make its later
    // absence prove nothing.
    const struct {
        const char* What;
        std::function<bool()> Known;
    } made[] = {
        {"presentation space", [&] { return GpiSetColor(hps, CLR_RED) == TRUE; }},
        {"accelerator table", [&] { return WinSetAccelTable(Hab, accel, HWND_OBJECT) == TRUE; }},
        {"bitmap", [&] { return GpiQueryBitmapSize(bitmap, &cx, &cy) == TRUE; }},
        {"string handle", [&] { return DrgQueryStrNameLen(name) != 0; }},
        {"drag information", [&] { return DrgAccessDraginfo(drag) == TRUE; }},
        {"posted message",
         [&] { return WinPeekMsg(Hab, &q, 0, WM_USER + 5, WM_USER + 5, PM_NOREMOVE) == TRUE; }},
    };
    for (const auto& m : made)
        EXPECT_TRUE(m.Known()) << m.What;
    WinDestroyMsgQueue(1);
    ASSERT_TRUE(WinTerminate(Hab));
    Hab = WinInitialize(0);
    ASSERT_NE(WinCreateMsgQueue(Hab, 0), 0u);
    for (const auto& m : made)
        EXPECT_FALSE(m.Known()) << m.What << " outlived its session";
}

} // namespace
