// The viewer on the headless desktop: start-up to the first finished paint and
// Page Down to the finished paint, each against the decode alone; one paint of a
// 24-megapixel picture fitted into the pane; the slide show's step.
//   QEL_PHOTOS=FOLDER (from get-photos.sh) for the 20-megapixel photograph.
#include "app/GraphScreen.h"
#include "bench/BmpFile.h"
#include "app/SavedSettings.h"
#include "app/Viewer.h"
#include "platform/host/Hosts.h"
#include "platform/host/headless/Headless.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Photo(const char* name) {
    const char* folder = std::getenv("QEL_PHOTOS");
    return std::string(folder ? folder : "photos") + "/" + name;
}
const std::string Photo20 = Photo("nuthatch-6028x3391-baseline.jpg");

// The photograph twice over, so that every step of the list decodes 20 megapixels.
std::vector<std::string> TwoPhotos() {
    const std::string copy = "/dev/shm/qel-bench-viewer-" + std::to_string(getpid()) + ".jpg";
    std::error_code ec;
    std::filesystem::copy_file(Photo20, copy, std::filesystem::copy_options::overwrite_existing,
                               ec);
    return {Photo20, copy};
}

// A bottom-up 24-bit BMP in memory-backed storage.
std::string MakeBmp(int32_t w, int32_t h) {
    return qel::bench::WriteBmp24("/dev/shm/qel-bench-viewer-" + std::to_string(getpid()) + ".bmp",
                                  w, h, 7);
}

void Run(const std::string& script) {
    std::string error;
    if (!qel::headless::RunScript(script, &error)) std::cerr << "script: " << error << "\n";
}

// The viewer in this process on a desktop of the given size, pictures listed.
bool Open(const std::vector<std::string>& pictures, const char* desktop = "1024x768") {
    qel::LongOptions options;
    options.Host.Backend = "headless";
    std::string error;
    qel::host::ReadHostOption(std::string("--desktop=") + desktop, options.Host, error);
    if (qel::StartWindowSystem(options, std::cerr) != 0) return false;
    qel::SetConfigFile("/dev/shm/qel-bench-viewer-" + std::to_string(getpid()) + ".xml");
    std::vector<std::string> words = {"qel"};
    words.insert(words.end(), pictures.begin(), pictures.end());
    if (!qel::OpenViewer(words)) return false;
    Run("idle\n");
    return true;
}

// The decode alone, as the viewer does it, of pictures[i % size] in v (a fresh
// object's first load is cold, as at start-up; later ones reuse the grown buffer).
double DecodeMs(qel::GraphDataClass& v, const std::string& picture) {
    v.ClearNames();
    v.AddArgument(picture);
    v.SelectFirst();
    const auto t0 = Clock::now();
    v.LoadCurrent();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The fastest of each, measured in turns so that both meet the same load of the
// shared machine; rest_ms is what the window system, layout and paint add.
struct Pairs {
    double Total = 1e300, Decode = 1e300;
    void Add(double total, double decode) {
        Total = std::min(Total, total);
        Decode = std::min(Decode, decode);
    }
    void Report(benchmark::State& state) const {
        state.counters["total_ms"] = Total;
        state.counters["decode_ms"] = Decode;
        state.counters["rest_ms"] = Total - Decode;
    }
};

// (a) From nothing to the first finished paint of the photograph, against a
// fresh viewer object's first decode of it.
void BM_StartupToFirstPaint(benchmark::State& state) {
    Pairs pairs;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!Open({Photo20})) {
            state.SkipWithError("no viewer (QEL_PHOTOS?)");
            return;
        }
        const double total = Ms(t0);
        qel::CloseViewer();
        qel::GraphDataClass fresh;
        pairs.Add(total, DecodeMs(fresh, Photo20));
    }
    pairs.Report(state);
}
BENCHMARK(BM_StartupToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// One step through the two photographs per iteration (start, then step, as
// script lines), against the decode of the photograph the step shows, in a
// viewer object that has loaded both before.
Pairs StepsAgainstDecode(benchmark::State& state, const std::string& start,
                         const std::string& step) {
    Pairs pairs;
    const std::vector<std::string> pictures = TwoPhotos();
    if (!Open(pictures)) {
        state.SkipWithError("no viewer (QEL_PHOTOS?)");
        return pairs;
    }
    qel::GraphDataClass alone;
    for (const std::string& p : pictures)
        DecodeMs(alone, p);
    Run(start);
    size_t next = 1;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Run(step);
        const double total = Ms(t0);
        pairs.Add(total, DecodeMs(alone, pictures[next]));
        next = (next + 1) % pictures.size();
    }
    qel::CloseViewer();
    pairs.Report(state);
    return pairs;
}

// (b) Page Down to the finished paint, between two 20-megapixel photographs.
void BM_PageDownToPaint(benchmark::State& state) {
    StepsAgainstDecode(state, "idle\n", "key PageDown\n");
}
BENCHMARK(BM_PageDownToPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

// (c) One paint of a 6000 x 4000 picture fitted into a pane of the given size.
void BM_PaintFittedPicture(benchmark::State& state) {
    const std::string bmp = MakeBmp(6000, 4000);
    if (!Open({bmp}, "2048x1536")) {
        state.SkipWithError("no viewer");
        return;
    }
    const qel::GraphScreenClass& v = *qel::TheViewer;
    SWP frame;
    WinQueryWindowPos(qel::MainFrame, &frame);
    RECTL pane;
    WinQueryWindowRect(v.PaneWindow, &pane);
    const LONG w = LONG(state.range(0)), h = LONG(state.range(1));
    WinSetWindowPos(qel::MainFrame, 0, 0, 0, frame.cx + w - pane.xRight, frame.cy + h - pane.yTop,
                    SWP_MOVE | SWP_SIZE);
    Run("idle\n");
    WinQueryWindowRect(v.PaneWindow, &pane);
    for (auto _ : state) {
        WinInvalidateRect(v.PaneWindow, nullptr, FALSE);
        WinUpdateWindow(v.PaneWindow);
    }
    state.counters["pane_w"] = double(pane.xRight);
    state.counters["pane_h"] = double(pane.yTop);
    state.counters["scale_pct"] = double(v.ScalePercent);
    state.SetItemsProcessed(state.iterations() * int64_t(pane.xRight) * pane.yTop);
    qel::CloseViewer();
    std::remove(bmp.c_str());
}
BENCHMARK(BM_PaintFittedPicture)
    ->Args({640, 480})
    ->Args({1280, 960})
    ->Unit(benchmark::kMillisecond);

// (d) One slide-show step with the 1-second cycle: the timer's tick, the load on
// the loader thread, LoadFinished and the paint. The virtual clock stands still
// while the loader decodes, so the real time of a step is what the load adds to
// the cycle: the effective interval is the cycle plus total_ms.
void BM_SlideShowStep(benchmark::State& state) {
    const Pairs pairs = StepsAgainstDecode(state, "key Ctrl+r\n", "wait 1000\n");
    state.counters["interval_ms"] = 1000 + pairs.Total;
}
BENCHMARK(BM_SlideShowStep)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
