// The overview in the viewer on the headless desktop (1280 x 1024, so a window
// of 960 x 768 and 30 cells of 128 pixels on the first screen):
//   Cold: Enter to the last visible cell drawn, 20-megapixel JPEGs, an empty cache.
//   Warm: the same with the cache full.
//   ScrollPaint: one screen scrolled down and painted, the thumbnails in memory.
//   PeakMemory/loaders: page by page through the 1,000 photographs (the eight
//   mixed), no cache, a 16 MiB budget; the growth of the peak resident size
//   over the viewer's own before Enter. One loader gives the budget plus one
//   decode; the full pool's growth is held against the budget plus that decode
//   per loader.
//   LongList: a list of 100,000 small pictures: the start (the folder scan and
//   the first picture) against Enter to the first screen complete, and one
//   screen scrolled and painted while the rest are still being made.
//   QEL_PHOTOS=FOLDER (from get-photos.sh), QEL_OVERVIEW_COUNT=N names (1000).
#include "ViewerBench.h"
#include "app/GraphScreen.h"
#include "app/Overview.h"
#include "app/SavedSettings.h"
#include "app/Viewer.h"
#include "bench/BmpFile.h"
#include "platform/host/Hosts.h"
#include "platform/host/headless/Headless.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace qel::bench;
namespace fs = std::filesystem;

// Kilobytes of the process's peak resident size (VmHWM), or of the present one (VmRSS).
int64_t StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key));
    return 0;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

int Count() {
    const char* n = std::getenv("QEL_OVERVIEW_COUNT");
    return n ? std::max(1, std::atoi(n)) : 1000;
}

// N names in a temporary folder, hard links to the photographs chosen.
struct Folder {
    fs::path Root;
    explicit Folder(bool only20) {
        const char* photos = std::getenv("QEL_PHOTOS");
        std::vector<fs::path> originals;
        for (const fs::directory_entry& e : fs::directory_iterator(photos ? photos : "photos"))
            if (e.path().extension() == ".jpg" &&
                (!only20 || e.path().filename().string().rfind("nuthatch", 0) == 0))
                originals.push_back(e.path());
        std::sort(originals.begin(), originals.end());
        std::string tmpl = (fs::temp_directory_path() / "qel-overview-XXXXXX").string();
        Root = ::mkdtemp(tmpl.data());
        fs::create_directory(Root / "pics");
        for (int i = 0; i < Count() && !originals.empty(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo-%04d.jpg", i);
            std::error_code ec;
            fs::create_hard_link(originals[size_t(i) % originals.size()], Root / "pics" / name, ec);
            if (ec) fs::copy_file(originals[size_t(i) % originals.size()], Root / "pics" / name);
        }
        ::setenv("XDG_CACHE_HOME", (Root / "cache").c_str(), 1);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    bool Empty() const { return fs::is_empty(Root / "pics"); }
};

bool Open(const Folder& f, std::vector<std::string> options = {}) {
    qel::LongOptions o;
    o.Host.Backend = "headless";
    std::string error;
    qel::host::ReadHostOption("--desktop=1280x1024", o.Host, error);
    if (qel::StartWindowSystem(o, std::cerr) != 0) return false;
    qel::SetConfigFile((f.Root / "qelcfg.xml").string());
    std::vector<std::string> words = {"qel"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back((f.Root / "pics").string());
    if (!qel::OpenViewer(words)) return false;
    Run("idle\n");
    return true;
}

// Enter to the last visible cell drawn: the headless idle waits for them and the paint.
double EnterMs() {
    const auto t0 = Clock::now();
    Run("key Enter\nidle\n");
    return Ms(t0);
}

void BM_EnterFirstScreen(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    Folder f(true);
    if (f.Empty()) {
        state.SkipWithError("no photographs (QEL_PHOTOS?)");
        return;
    }
    if (warm) { // a run before fills the cache
        if (!Open(f)) return;
        Run("key Enter\nidle\n");
        qel::WaitForOverviewThumbnails();
        qel::CloseViewer();
    }
    double best = 1e300, worst = 0;
    int32_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!warm) fs::remove_all(f.Root / "cache");
        if (!Open(f)) {
            state.SkipWithError("no viewer");
            return;
        }
        state.ResumeTiming();
        const double ms = EnterMs();
        state.PauseTiming();
        const qel::OverviewState o = qel::QueryOverview();
        cells = o.LastVisible - o.FirstVisible + 1;
        if (o.Ready != cells) state.SkipWithError("not every visible cell was ready");
        best = std::min(best, ms);
        worst = std::max(worst, ms);
        qel::CloseViewer();
        state.ResumeTiming();
    }
    state.counters["enter_to_screen_ms"] = best;
    state.counters["worst_ms"] = worst;
    state.counters["cells"] = cells;
    state.counters["loaders"] = std::max(1u, std::thread::hardware_concurrency() - 1);
}
BENCHMARK(BM_EnterFirstScreen)
    ->ArgName("warm")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_ScrollPaint(benchmark::State& state) {
    Folder f(false);
    if (f.Empty() || !Open(f)) {
        state.SkipWithError("no photographs (QEL_PHOTOS?)");
        return;
    }
    Run("key Enter\nidle\n");
    qel::WaitForOverviewThumbnails(); // every thumbnail in memory: the paint alone
    const HWND pane = qel::TheViewer->PaneWindow;
    const HWND frame = WinQueryWindow(pane, QW_PARENT);
    double worst = 0, sum = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        WinSendMsg(frame, WM_VSCROLL, nullptr, MPFROM2SHORT(0, SB_PAGEDOWN));
        WinUpdateWindow(pane);
        const double ms = Ms(t0);
        worst = std::max(worst, ms);
        sum += ms;
        ++n;
        if (qel::QueryOverview().LastVisible >= Count() - 1) Run("key Home\nidle\n");
    }
    state.counters["mean_ms"] = sum / double(n);
    state.counters["worst_ms"] = worst;
    state.counters["cells"] =
        qel::QueryOverview().LastVisible - qel::QueryOverview().FirstVisible + 1;
    qel::CloseViewer();
}
BENCHMARK(BM_ScrollPaint)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_PeakMemory(benchmark::State& state) {
    constexpr int64_t BudgetMb = 16;
    Folder f(false);
    if (f.Empty() || !Open(f)) {
        state.SkipWithError("no photographs (QEL_PHOTOS?)");
        return;
    }
    const int loaders = state.range(0) > 0
                            ? int(state.range(0))
                            : int(std::max(1u, std::thread::hardware_concurrency() - 1));
    qel::SetOverviewSettings({.Cache = false, .MemoryBytes = BudgetMb << 20, .Threads = loaders});
    int64_t held = 0, growth = 0;
    for (auto _ : state) {
        Run("idle\n");
        ResetPeak();
        const int64_t before = StatusKb("VmHWM:");
        Run("key Enter\nidle\n");
        while (qel::QueryOverview().LastVisible < Count() - 1) {
            Run("key PageDown\nidle\n");
            held = std::max(held, qel::QueryOverview().HeldBytes);
        }
        qel::WaitForOverviewThumbnails();
        held = std::max(held, qel::QueryOverview().HeldBytes);
        growth = StatusKb("VmHWM:") - before;
        Run("key Escape\nidle\n");
    }
    state.counters["peak_growth_mb"] = double(growth) / 1024.0;
    state.counters["held_max_mb"] = double(held) / 1048576.0;
    state.counters["budget_mb"] = double(BudgetMb);
    state.counters["loaders"] = loaders;
    qel::CloseViewer();
}
BENCHMARK(BM_PeakMemory)
    ->ArgName("loaders")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_LongList(benchmark::State& state) {
    constexpr int Names = 100'000;
    std::string tmpl = (fs::temp_directory_path() / "qel-overview-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    fs::create_directory(root / "pics");
    std::string one;
    for (int i = 0; i < Names; ++i) {
        // A file takes at most 65,000 links.
        if (i % 50'000 == 0)
            one = qel::bench::WriteBmp24((root / ("one-" + std::to_string(i) + ".bmp")).string(),
                                         160, 120, 7);
        char name[32];
        std::snprintf(name, sizeof name, "pic-%06d.bmp", i);
        fs::create_hard_link(one, root / "pics" / name);
    }
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    double open = 0, enter = 0, worstScroll = 0;
    for (auto _ : state) {
        fs::remove_all(root / "cache");
        qel::LongOptions o;
        o.Host.Backend = "headless";
        std::string error;
        qel::host::ReadHostOption("--desktop=1280x1024", o.Host, error);
        if (qel::StartWindowSystem(o, std::cerr) != 0) return;
        qel::SetConfigFile((root / "qelcfg.xml").string());
        const auto t0 = Clock::now();
        if (!qel::OpenViewer({"qel", (root / "pics").string()})) return;
        Run("idle\n");
        open = Ms(t0);
        enter = EnterMs();
        const HWND pane = qel::TheViewer->PaneWindow;
        for (int k = 0; k < 50; ++k) {
            const auto t1 = Clock::now();
            WinSendMsg(WinQueryWindow(pane, QW_PARENT), WM_VSCROLL, nullptr,
                       MPFROM2SHORT(0, SB_PAGEDOWN));
            WinUpdateWindow(pane);
            worstScroll = std::max(worstScroll, Ms(t1));
        }
        qel::CloseViewer();
    }
    state.counters["open_ms"] = open;
    state.counters["enter_to_screen_ms"] = enter;
    state.counters["scroll_paint_worst_ms"] = worstScroll;
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_LongList)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
