// WinPostMsg from a thread with no message queue, as the loader thread does.
#include "platform/host/headless/Headless.h"
#include "platform/pm/pm.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

std::vector<ULONG> Received;

MRESULT Counter(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER + 1) {
        Received.push_back(LONGFROMMP(mp1));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

TEST(PostThread, EveryMessageFromTheOtherThreadArrivesInOrder) {
    qel::host::Options o;
    std::string error;
    ASSERT_TRUE(qel::headless::Start(o, error));
    HAB hab = WinInitialize(0);
    ASSERT_NE(WinCreateMsgQueue(hab, 0), 0u);
    WinRegisterClass(hab, "Counter", Counter, 0, 0);
    HWND w = WinCreateWindow(HWND_OBJECT, "Counter", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr,
                             nullptr);
    constexpr ULONG N = 2000;
    PmBackgroundBegin();
    std::thread loader([w] {
        for (ULONG i = 0; i < N; ++i)
            WinPostMsg(w, WM_USER + 1, MPFROMLONG(i), nullptr);
        PmBackgroundEnd();
    });
    // "idle" waits until the background work has ended and its posts are handled.
    EXPECT_TRUE(qel::headless::RunScript("idle"));
    loader.join();
    ASSERT_EQ(Received.size(), N);
    for (ULONG i = 0; i < N; ++i)
        ASSERT_EQ(Received[i], i);
    WinDestroyMsgQueue(1);
    WinTerminate(hab);
    qel::headless::Stop();
}
