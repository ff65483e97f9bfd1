// The viewer on the SDL host: a close request from the desktop ends it through
// the main frame, so the settings are saved; without a display its default
// host says so in one line.
#include "app/GraphScreen.h"
#include "app/SavedSettings.h"
#include "app/Viewer.h"
#include "platform/host/sdl/Sdl.h"
#include "tests/app/ViewerRun.h"

#include <SDL.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

using namespace qel;
using qel::test::TempTree;

namespace {

TEST(QelOnSdl, ACloseRequestReachesTheMainFrameAndTheSettingsAreSaved) {
    struct Case {
        const char* Name;
        bool Session; // SDL_QUIT (a signal, the session ending), else the window's close button
    } cases[] = {{"the session ends", true}, {"the window manager's close", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempTree t;
        const std::string picture = t.File("a.bmp", test::Bmp24(40, 30, test::Flat));
        LongOptions options;
        options.Host.Backend = "sdl";
        ASSERT_EQ(StartWindowSystem(options, std::cerr), 0);
        SetConfigFile(t.Path("qelcfg.xml"));
        ASSERT_TRUE(OpenViewer({"qel", picture}));
        // A place of its own, so that the saved one is the window's.
        WinSetWindowPos(MainFrame, 0, 30, 40, 500, 400, SWP_MOVE | SWP_SIZE);
        SDL_Event e{};
        if (c.Session) {
            e.type = SDL_QUIT;
        } else {
            sdl::PumpEvents(); // the host makes the SDL window when it first presents
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = sdl::WindowIdOf(MainFrame);
            ASSERT_NE(e.window.windowID, 0u);
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        // Without WM_CLOSE nothing would end the loop: a guard does, unsaved.
        std::atomic<bool> ended{false};
        const HWND frame = MainFrame;
        std::thread guard([&] {
            for (int i = 0; i < 1000 && !ended; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!ended) WinPostMsg(frame, WM_QUIT, nullptr, nullptr);
        });
        RunMessageLoop();
        ended = true;
        guard.join();
        CloseViewer();
        const std::string saved = test::Slurp(t.Path("qelcfg.xml"));
        EXPECT_NE(saved.find("<window x=\"30\" y=\"40\" width=\"500\" height=\"400\"/>"),
                  std::string::npos)
            << saved;
    }
}

TEST(QelOnSdl, WithoutADisplayTheDefaultHostSaysSoInOneLineAndEndsWith255) {
    TempTree t;
    // No display of any kind, whatever the machine has (ctest names the dummy driver).
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"}) {
        if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
        unsetenv(name);
    }
    const test::Outcome r =
        test::RunProgram({QEL_BINARY, "--config=" + t.Path("qelcfg.xml"), t.File("a.bmp", "x")},
                         t.Path("out"), t.Path("err"));
    for (const auto& [name, value] : saved)
        setenv(name, value.c_str(), 1);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(test::Lines(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("qel: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("--backend=headless"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(t.Path("qelcfg.xml")));
}

} // namespace
