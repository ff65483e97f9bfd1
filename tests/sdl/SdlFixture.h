#pragma once
// The window system on the SDL host under SDL's dummy driver (set by ctest),
// and a loop that hands pushed SDL events to it until everything is done.
#include "platform/host/sdl/Sdl.h"
#include "platform/pm/Host.h"
#include "platform/pm/pm.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class SdlTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(qel::sdl::Start({}, error)) << error;
        Hab = WinInitialize(0);
        ASSERT_NE(Hab, 0u);
        ASSERT_NE(WinCreateMsgQueue(Hab, 0), 0u);
        Log().clear();
    }
    void TearDown() override {
        WinDestroyMsgQueue(1);
        WinTerminate(Hab);
        qel::sdl::Stop();
    }
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    // Hands the queued SDL events to the window system and dispatches until
    // nothing is pending; false when WM_QUIT came.
    static bool Settle() {
        for (int round = 0; round < 10000; ++round) {
            if (!pm::WorkPending()) {
                // As the host's wait does: events in, then what changed out.
                qel::sdl::PumpEvents();
                if (!pm::WorkPending() && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
                    return true;
                continue;
            }
            SDL_Event nudge{}; // so that a wait inside WinGetMsg returns at once
            nudge.type = SDL_USEREVENT;
            SDL_PushEvent(&nudge);
            QMSG q;
            if (!WinGetMsg(1, &q, 0, 0, 0)) return false;
            WinDispatchMsg(1, &q);
        }
        ADD_FAILURE() << "the window system never came to rest";
        return true;
    }
    static HWND Frame(ULONG fcf, PCSZ cls, HWND* client, LONG x, LONG y, LONG cx, LONG cy) {
        HWND f = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, cls, "Frame", 0, 0, 42, client);
        WinSetWindowPos(f, 0, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        return f;
    }
    static SDL_Window* WindowOf(HWND top) { return SDL_GetWindowFromID(qel::sdl::WindowIdOf(top)); }
    HAB Hab = 0;
};
