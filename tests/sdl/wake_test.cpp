// A post from another thread wakes the SDL host's wait at once.
#include "tests/sdl/SdlFixture.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

MRESULT Quiet(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(SdlTest, APostFromAnotherThreadEndsTheWait) {
    ASSERT_TRUE(WinRegisterClass(Hab, "Quiet", Quiet, 0, 0));
    HWND client = 0;
    HWND f = Frame(0, "Quiet", &client, 0, 0, 50, 50);
    ASSERT_TRUE(Settle());
    constexpr ULONG Finished = WM_USER + 1;
    // No timer is running: without the wake-up the wait below never ends, until
    // the guard ends the session ten seconds later.
    std::thread worker([client] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WinPostMsg(client, Finished, nullptr, nullptr);
    });
    std::mutex lock;
    std::condition_variable done;
    bool over = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> g(lock);
        if (done.wait_for(g, std::chrono::seconds(10), [&] { return over; })) return;
        SDL_Event q{};
        q.type = SDL_QUIT;
        SDL_PushEvent(&q);
    });
    auto start = std::chrono::steady_clock::now();
    QMSG q;
    ASSERT_TRUE(WinGetMsg(Hab, &q, 0, 0, 0));
    auto waited = std::chrono::steady_clock::now() - start;
    worker.join();
    EXPECT_EQ(q.msg, Finished);
    EXPECT_LT(waited, std::chrono::seconds(5));
    {
        std::lock_guard<std::mutex> g(lock);
        over = true;
    }
    done.notify_all();
    guard.join();
    WinDestroyWindow(f);
}

} // namespace
