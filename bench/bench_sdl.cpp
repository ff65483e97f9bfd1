// The viewer on the SDL host on an X server (run it under Xvfb): the bytes
// uploaded for a pointer move onto a toolbar button and for the bubble that
// appears after the pointer rests there, against the whole main window; and
// the time from a Page Down key press to the presented frame of the next
// picture, against the same step on the headless host.
#include "app/GraphScreen.h"
#include "app/SavedSettings.h"
#include "app/Viewer.h"
#include "bench/BmpFile.h"
#include "platform/host/Hosts.h"
#include "platform/host/headless/Headless.h"
#include "platform/host/sdl/Sdl.h"
#include "platform/pm/Host.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr LONG FrameX = 100, FrameY = 100, FrameW = 800, FrameH = 560;

std::string Scratch(const std::string& what) {
    return "/dev/shm/qel-bench-sdl-" + std::to_string(getpid()) + what;
}

// A bottom-up 24-bit BMP of w x h pixels in memory-backed storage.
std::string MakeBmp(const std::string& name, int32_t w, int32_t h, unsigned step) {
    return qel::bench::WriteBmp24(Scratch(name), w, h, step);
}

// Two 2-megapixel pictures, so that every step loads and paints a new one.
std::vector<std::string> TwoPictures() {
    return {MakeBmp("-a.bmp", 1600, 1200, 7), MakeBmp("-b.bmp", 1600, 1200, 13)};
}

// The desktop the SDL host found, for the headless host to have the same.
LONG DesktopW = 1024, DesktopH = 768;

// The viewer in this process on the named host (the headless desktop as large
// as the SDL host's), its settings file new, so it opens at its default place.
bool Open(const char* host, const std::vector<std::string>& pictures) {
    qel::LongOptions options;
    options.Host.Backend = host;
    std::string error;
    qel::host::ReadHostOption("--desktop=" + std::to_string(DesktopW) + "x" +
                                  std::to_string(DesktopH),
                              options.Host, error);
    if (qel::StartWindowSystem(options, std::cerr) != 0) return false;
    if (options.Host.Backend == "sdl") {
        DesktopW = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
        DesktopH = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    }
    const std::string config = Scratch(".xml");
    std::remove(config.c_str());
    qel::SetConfigFile(config);
    std::vector<std::string> words = {"qel"};
    words.insert(words.end(), pictures.begin(), pictures.end());
    return qel::OpenViewer(words);
}

void Close() {
    qel::CloseViewer();
    for (const char* what : {".xml", "-a.bmp", "-b.bmp"})
        std::remove(Scratch(what).c_str());
}

// Runs the viewer on the SDL host until pred holds with nothing left to do, the
// frame presented; false on WM_QUIT or after two seconds. Idle, it waits in the
// host's wait as the message loop does (woken by the display, posts and timers)
// when block is set, else it polls the clock, so that a settle ends on time.
bool RunUntil(const std::function<bool()>& pred, bool block) {
    const uint64_t end = SDL_GetTicks64() + 2000;
    for (;;) {
        if (!pm::WorkPending()) {
            qel::sdl::PumpEvents(); // the display's events in, the frame out
            if (!pm::WorkPending() && pred()) return true;
            if (SDL_GetTicks64() >= end) return false;
            if (!block) {
                SDL_Delay(1);
                continue;
            }
        }
        QMSG q;
        if (!WinGetMsg(qel::AnchorBlock, &q, 0, 0, 0)) return false;
        WinDispatchMsg(qel::AnchorBlock, &q);
    }
}

void Settle(uint32_t ms) {
    const uint64_t until = SDL_GetTicks64() + ms;
    RunUntil([&] { return SDL_GetTicks64() >= until; }, false);
}

// The viewer on the SDL host, its main window at (FrameX, FrameY) from the
// top-left, FrameW x FrameH, showing a picture.
bool OpenOnSdl() {
    if (!Open("sdl", {MakeBmp("-a.bmp", 640, 480, 7)})) return false;
    SWP desktop;
    WinQueryWindowPos(HWND_DESKTOP, &desktop);
    WinSetWindowPos(qel::MainFrame, 0, FrameX, desktop.cy - FrameY - FrameH, FrameW, FrameH,
                    SWP_MOVE | SWP_SIZE);
    Settle(300);
    return true;
}

// A point of the main window as SDL counts it, from its top-left corner, of the
// middle of the window w.
SDL_Point MiddleOf(HWND w) {
    SWP own, frame;
    WinQueryWindowPos(w, &own);
    POINTL p{own.cx / 2, own.cy / 2};
    WinMapWindowPoints(w, HWND_DESKTOP, &p, 1);
    WinQueryWindowPos(qel::MainFrame, &frame);
    return SDL_Point{int(p.x - frame.x), int(frame.y + frame.cy - 1 - p.y)};
}

void PointerAt(SDL_Point at) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = qel::sdl::WindowIdOf(qel::MainFrame);
    e.motion.x = at.x;
    e.motion.y = at.y;
    SDL_PushEvent(&e);
}

bool BubbleShown() {
    bool found = false;
    pm::ForEachTopLevel([&](const pm::TopLevelView& v) { found |= !v.TakesActivation; });
    return found;
}

struct Upload {
    uint64_t Bytes = 0, Frames = 0, Refreshed = 0;
    void Add() {
        const qel::sdl::Counters c = qel::sdl::Stats();
        Bytes += c.UploadedBytes, Frames += c.Frames, Refreshed += c.RefreshedBytes;
    }
    void Report(benchmark::State& state) const {
        const double n = double(state.iterations());
        state.counters["bytes"] = double(Bytes) / n;
        state.counters["frames"] = double(Frames) / n;
        state.counters["refreshed"] = double(Refreshed) / n;
        state.counters["of_window"] = double(Bytes) / n / (double(FrameW) * FrameH * 4);
    }
};

HWND Button(USHORT id) {
    return WinWindowFromID(qel::ToolbarWindow, id);
}

// From the pane onto the toolbar's "next picture" button: its edge is drawn raised.
void BM_PointerOntoToolbarButton(benchmark::State& state) {
    if (!OpenOnSdl() || !Button(12002)) {
        state.SkipWithError("no viewer on the display");
        return;
    }
    const SDL_Point pane = MiddleOf(qel::TheViewer->PaneWindow), button = MiddleOf(Button(12002));
    Upload up;
    for (auto _ : state) {
        PointerAt(pane);
        Settle(20);
        qel::sdl::ResetStats();
        PointerAt(button);
        Settle(20);
        up.Add();
        PointerAt(pane); // away before the bubble comes
        Settle(20);
    }
    up.Report(state);
    Close();
}
BENCHMARK(BM_PointerOntoToolbarButton)->Iterations(20)->Unit(benchmark::kMillisecond);

// The pointer rests on the button until its bubble is on the screen.
void BM_BubbleAppears(benchmark::State& state) {
    if (!OpenOnSdl() || !Button(12002)) {
        state.SkipWithError("no viewer on the display");
        return;
    }
    const SDL_Point pane = MiddleOf(qel::TheViewer->PaneWindow), button = MiddleOf(Button(12002));
    Upload up;
    for (auto _ : state) {
        PointerAt(pane);
        Settle(50);
        PointerAt(button);
        Settle(20);
        qel::sdl::ResetStats();
        if (!RunUntil(BubbleShown, true)) state.SkipWithError("no bubble");
        Settle(100); // what the display asks for the new window
        up.Add();
    }
    up.Report(state);
    Close();
}
BENCHMARK(BM_BubbleAppears)->Iterations(5)->Unit(benchmark::kMillisecond);

// "   2/2 " of the title: the place in the list the pane shows.
std::string ShownPlace() {
    const std::string title = pm::MainTitle();
    const size_t at = title.find("   ");
    return at == std::string::npos ? "" : title.substr(at + 3, title.find(' ', at + 3) - at - 3);
}

// Page Down from the key press to the presented frame of the next picture, 50 ms
// after the last step (the next picture decoded ahead meanwhile, as while a
// user looks at one): on the SDL host the key enters as SDL's event and the clock stops once the
// window system has painted the pane and the host has copied it to the X
// server (SDL waits for the server); on the headless host the key enters through
// its script, which ends when the paint is done (there is nothing to present).
// The fastest and the median of the steps.
void BM_PageDownToPresentedFrame(benchmark::State& state, const char* host) {
    const bool sdl = std::string(host) == "sdl";
    if (!Open(host, TwoPictures())) {
        state.SkipWithError("no viewer");
        return;
    }
    std::string error;
    if (sdl)
        Settle(300);
    else
        qel::headless::RunScript("idle\n", &error);
    std::vector<double> ms;
    Upload up;
    for (auto _ : state) {
        // A look at the picture first: the next one is decoded ahead meanwhile.
        if (sdl) {
            Settle(50);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            qel::headless::RunScript("idle\n", &error);
        }
        const std::string from = ShownPlace();
        qel::sdl::ResetStats();
        const auto t0 = Clock::now();
        if (sdl) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.windowID = qel::sdl::WindowIdOf(qel::MainFrame);
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = SDLK_PAGEDOWN;
            e.key.keysym.scancode = SDL_SCANCODE_PAGEDOWN;
            SDL_PushEvent(&e);
            e.type = SDL_KEYUP;
            e.key.state = SDL_RELEASED;
            SDL_PushEvent(&e);
            if (!RunUntil([&] { return ShownPlace() != from; }, true))
                state.SkipWithError("the next picture was not shown");
        } else if (!qel::headless::RunScript("key PageDown\n", &error) || ShownPlace() == from) {
            state.SkipWithError("the next picture was not shown");
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (sdl) up.Add();
    }
    Close();
    std::sort(ms.begin(), ms.end());
    state.counters["fastest_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
    if (sdl) {
        state.counters["bytes"] = double(up.Bytes) / double(state.iterations());
        state.counters["frames"] = double(up.Frames) / double(state.iterations());
    }
}
BENCHMARK_CAPTURE(BM_PageDownToPresentedFrame, sdl, "sdl")
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageDownToPresentedFrame, headless, "headless")
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
