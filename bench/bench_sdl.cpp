// The SDL host's presenting cost on an X server (run it under Xvfb): the bytes
// uploaded for a pointer move onto a toolbar button and for the bubble that
// appears after the pointer rests there, against the whole main window; and
// the whole windows shown again because the X server exposed them.
#include "platform/host/sdl/Sdl.h"
#include "platform/pm/Host.h"
#include "platform/pm/pm.h"
#include "resources/ProgramResources.h"
#include "ui/Layout.h"
#include "ui/ProgramToolbar.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using namespace qel::ui;

MRESULT PaneProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    WinFillRect(hps, &r, CLR_DARKGRAY);
    WinEndPaint(hps);
    return nullptr;
}

// The viewer's main window: main frame, pane frame with scroll bars, pane, toolbar at the left.
const LayoutDef Pane{LF_PLAIN, "Bench.Pane", "",      WS_VISIBLE, 11002,
                     nullptr,  nullptr,      nullptr, nullptr,    0};
const LayoutDef PaneFrame{LF_STACKED, nullptr, "pane",  0x800000C0, 11001,
                          &Pane,      nullptr, nullptr, nullptr,    0};
const LayoutDef MainLayout{LF_STACKED, nullptr, "QEL:",  0xC83B,  11000,
                           &PaneFrame, nullptr, nullptr, nullptr, 0};

constexpr LONG FrameX = 100, FrameY = 100, FrameW = 800, FrameH = 560;

// Runs the window system on the real clock until pred holds (or two seconds pass),
// presenting whenever it is idle as the host's wait does.
bool RunUntil(const std::function<bool()>& pred) {
    uint64_t end = SDL_GetTicks64() + 2000;
    while (SDL_GetTicks64() < end) {
        if (pm::WorkPending()) {
            QMSG q;
            if (!WinGetMsg(1, &q, 0, 0, 0)) return false;
            WinDispatchMsg(1, &q);
            continue;
        }
        qel::sdl::PumpEvents();
        if (!pm::WorkPending() && pred()) return true;
        SDL_Delay(1);
    }
    return false;
}

void Settle(uint32_t ms) {
    uint64_t until = SDL_GetTicks64() + ms;
    RunUntil([&] { return SDL_GetTicks64() >= until; });
}

HWND MainWindow() {
    static HWND frame = [] {
        std::string error;
        if (!qel::sdl::Start({}, error)) {
            std::fprintf(stderr, "bench_sdl: %s\n", error.c_str());
            std::exit(1);
        }
        HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        RegisterLayoutClasses(hab);
        WinRegisterClass(hab, "Bench.Pane", PaneProc, CS_SIZEREDRAW, 4);
        qel::res::RegisterProgramResources();
        HWND f = CreateCell(0, HWND_DESKTOP, &MainLayout);
        WinSetWindowPos(f, 0, FrameX, FrameY, FrameW, FrameH,
                        SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        AttachToolbar(ProgramToolbar, f);
        Settle(300);
        return f;
    }();
    return frame;
}

// The pointer at a point of the main window, counted from its top-left corner.
void PointerAt(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = qel::sdl::WindowIdOf(MainWindow());
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

bool BubbleShown() {
    bool found = false;
    pm::ForEachTopLevel([&](const pm::TopLevelView& v) { found |= !v.TakesActivation; });
    return found;
}

// From the pane onto the toolbar's second button: its edge is drawn raised.
void BM_PointerOntoToolbarButton(benchmark::State& state) {
    MainWindow();
    uint64_t bytes = 0, frames = 0, refreshed = 0;
    for (auto _ : state) {
        PointerAt(400, 300);
        Settle(20);
        qel::sdl::ResetStats();
        PointerAt(14, 45);
        Settle(20);
        bytes += qel::sdl::Stats().UploadedBytes;
        frames += qel::sdl::Stats().Frames;
        refreshed += qel::sdl::Stats().RefreshedBytes;
        PointerAt(400, 300); // away before the bubble comes
        Settle(20);
    }
    double n = double(state.iterations());
    state.counters["bytes"] = double(bytes) / n;
    state.counters["frames"] = double(frames) / n;
    state.counters["refreshed"] = double(refreshed) / n;
    state.counters["of_window"] = double(bytes) / n / (double(FrameW) * FrameH * 4);
}
BENCHMARK(BM_PointerOntoToolbarButton)->Iterations(20)->Unit(benchmark::kMillisecond);

// The pointer rests on a button until its bubble is on the screen.
void BM_BubbleAppears(benchmark::State& state) {
    MainWindow();
    uint64_t bytes = 0, frames = 0, refreshed = 0;
    for (auto _ : state) {
        PointerAt(400, 300);
        Settle(50);
        PointerAt(14, 45);
        Settle(20);
        qel::sdl::ResetStats();
        if (!RunUntil(BubbleShown)) state.SkipWithError("no bubble");
        Settle(100); // the display asks for the new window's pixels once more
        bytes += qel::sdl::Stats().UploadedBytes;
        frames += qel::sdl::Stats().Frames;
        refreshed += qel::sdl::Stats().RefreshedBytes;
    }
    double n = double(state.iterations());
    state.counters["bytes"] = double(bytes) / n;
    state.counters["frames"] = double(frames) / n;
    state.counters["refreshed"] = double(refreshed) / n;
    state.counters["of_window"] = double(bytes) / n / (double(FrameW) * FrameH * 4);
}
BENCHMARK(BM_BubbleAppears)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
