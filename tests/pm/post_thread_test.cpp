// WinPostMsg from a thread with no message queue, as the loader thread does.
#include "tests/support/HeadlessTest.h"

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

class PostThread : public HeadlessTest {
  public:
    PostThread() : HeadlessTest(1024, 768) {}
};

} // namespace

TEST_F(PostThread, EveryMessageFromTheOtherThreadArrivesInOrder) {
    WinRegisterClass(Hab, "Counter", Counter, 0, 0);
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
    EXPECT_TRUE(Run("idle"));
    loader.join();
    ASSERT_EQ(Received.size(), N);
    for (ULONG i = 0; i < N; ++i)
        ASSERT_EQ(Received[i], i);
}
