// Decoding ahead and the first look, on the headless desktop with a 1280 x 960
// pane in fit mode, over the eight photographs of get-photos.sh:
//   - Page Down to the finished paint when the next photograph was decoded
//     ahead, against the same step with decoding ahead off (the first look, or
//     the full decode) and the full decode alone;
//   - start-up with one photograph to the first finished paint, and to the
//     whole picture, against the full decode alone.
//   - Page Down in a folder of each newer format's pictures (FormatPictures.h)
//     and of the two photographs they are made from, decoded ahead.
//   QEL_PHOTOS=FOLDER (from get-photos.sh).
#include "FormatPictures.h"
#include "ViewerBench.h"
#include "app/DecodeAhead.h"
#include "app/GraphScreen.h"
#include "app/SavedSettings.h"
#include "app/SlideShow.h"
#include "app/Viewer.h"
#include "platform/host/Hosts.h"
#include "platform/host/headless/Headless.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qel::bench;
namespace fs = std::filesystem;

std::string PhotoCopies() {
    return qel::bench::PhotoCopies(qel::bench::Scratch("qel-bench-ahead-", ""));
}
std::string Settings() {
    return qel::bench::PaneSettings(qel::bench::Scratch("qel-bench-ahead-", ".xml"));
}

double DecodeAloneMs(const std::string& photo) {
    qel::GraphDataClass fresh;
    fresh.AddArgument(photo);
    fresh.SelectFirst();
    const auto t0 = Clock::now();
    fresh.LoadCurrent();
    return Ms(t0);
}

// Page Down through the folder, each step to the finished paint; then the
// window idles (the next decode ahead, or the whole picture after a first
// look) before the next step. Counters per photograph: the median of its steps.
void PageDown(benchmark::State& state, const char* preload) {
    const std::string folder = PhotoCopies(), settings = Settings();
    std::map<std::string, std::vector<double>> steps;
    std::vector<double> all;
    if (!Start(settings) || !qel::OpenViewer({"qel", preload, folder})) {
        state.SkipWithError("no viewer (QEL_PHOTOS?)");
        return;
    }
    Run("idle\n");
    qel::GraphScreenClass& v = *qel::TheViewer;
    RECTL pane;
    WinQueryWindowRect(v.PaneWindow, &pane);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        WinSendMsg(qel::MainClient(), WM_COMMAND, MPFROMSHORT(USHORT(qel::ids::CmdNext)), nullptr);
        FinishPaint();
        const double ms = Ms(t0);
        steps[Short(v.FileName)].push_back(ms);
        all.push_back(ms);
        state.PauseTiming();
        Run("idle\n");
        state.ResumeTiming();
    }
    const qel::PreloadState p = qel::QueryPreload();
    qel::CloseViewer();
    for (const auto& [name, times] : steps)
        state.counters[name + "_ms"] = Median(times);
    state.counters["median_ms"] = Median(all);
    state.counters["max_ms"] = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    state.counters["pane_w"] = double(pane.xRight);
    state.counters["pane_h"] = double(pane.yTop);
    state.counters["buffers"] = p.Buffers;
    state.counters["buffer_MB"] = double(p.Bytes) / 1e6;
    fs::remove_all(folder);
}

void BM_PageDownDecodedAhead(benchmark::State& state) {
    PageDown(state, "--");
}
void BM_PageDownAheadOff(benchmark::State& state) {
    PageDown(state, "--preload-megabytes=0");
}
BENCHMARK(BM_PageDownDecodedAhead)->Unit(benchmark::kMillisecond)->Iterations(80);
BENCHMARK(BM_PageDownAheadOff)->Unit(benchmark::kMillisecond)->Iterations(40);

// One folder per format in turn, 4 rounds through it: each step to the
// finished paint, the window idle (decoding the next picture ahead) between.
void BM_PageDownEachFormat(benchmark::State& state) {
    std::map<std::string, std::vector<std::string>> byFormat;
    try {
        for (const qel::bench::FormatPicture& p : qel::bench::MakeFormatPictures())
            byFormat[p.Format].push_back(p.Path);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (const char* stem : {"mountains-3264x2448", "sunset-4272x2848"})
        byFormat["JPEG"].push_back(qel::bench::PhotoFolder() + "/" + stem + ".jpg");
    const std::string settings = Settings();
    for (auto _ : state)
        for (const auto& [format, files] : byFormat) {
            const std::string folder =
                "/dev/shm/qel-bench-ahead-" + std::to_string(getpid()) + "-" + format;
            fs::create_directories(folder);
            for (const std::string& f : files)
                fs::copy_file(f, folder + "/" + fs::path(f).filename().string(),
                              fs::copy_options::overwrite_existing);
            if (!Start(settings) || !qel::OpenViewer({"qel", "--", folder})) {
                state.SkipWithError("no viewer");
                return;
            }
            Run("idle\n");
            std::vector<double> steps;
            for (size_t i = 0; i < 4 * files.size(); ++i) {
                const auto t0 = Clock::now();
                WinSendMsg(qel::MainClient(), WM_COMMAND, MPFROMSHORT(USHORT(qel::ids::CmdNext)),
                           nullptr);
                FinishPaint();
                steps.push_back(Ms(t0));
                Run("idle\n");
            }
            qel::CloseViewer();
            fs::remove_all(folder);
            state.counters[format + "_median_ms"] = Median(steps);
            state.counters[format + "_max_ms"] = *std::max_element(steps.begin(), steps.end());
        }
}
BENCHMARK(BM_PageDownEachFormat)->Unit(benchmark::kMillisecond)->Iterations(1);

// The full decode of each photograph alone, as the viewer does it (a viewer
// object that has loaded it before: the buffer is grown already), and its
// first look for the 1280 x 960 pane, in turns.
void BM_DecodeAlone(benchmark::State& state) {
    const std::vector<std::string> photos = Photos();
    if (photos.empty()) {
        state.SkipWithError("no photographs (QEL_PHOTOS?)");
        return;
    }
    std::map<std::string, std::vector<double>> full, look;
    std::map<std::string, int> reduction;
    qel::GraphDataClass v;
    for (const std::string& p : photos)
        v.AddArgument(p);
    v.SelectFirst();
    v.LoadCurrent();
    qel::ShownAt pane;
    pane.PaneWidth = 1280;
    pane.PaneHeight = 960;
    for (auto _ : state) {
        v.SelectNext();
        const std::string name = Short(v.FileName);
        auto t0 = Clock::now();
        v.LoadCurrent();
        full[name].push_back(Ms(t0));
        qel::LoadRequest r = v.CurrentRequest();
        r.FirstLook = pane;
        t0 = Clock::now();
        v.LoadCurrent(v.Picture, r);
        look[name].push_back(Ms(t0));
        reduction[name] = v.Picture.FullWidth / std::max(v.Picture.PictureWidth(), 1);
    }
    for (const auto& [name, t] : full) {
        state.counters[name + "_full_ms"] = Median(t);
        state.counters[name + "_look_ms"] = Median(look[name]);
        state.counters[name + "_1_to"] = reduction[name];
    }
}
BENCHMARK(BM_DecodeAlone)->Unit(benchmark::kMillisecond)->Iterations(40);

// One start in a child process, which finds what a new process finds (no font
// face opened yet, no block kept by the allocator): the times to the first
// finished paint and to the whole picture come back through a pipe.
struct StartTimes {
    bool Ok = false;
    double First = 0, Whole = 0;
    uint64_t Looks = 0;
};

StartTimes StartInChild(const std::string& settings, const std::string& photo) {
    return qel::bench::InChild<StartTimes>([&] {
        StartTimes t;
        const auto t0 = Clock::now();
        if (Start(settings) && qel::OpenViewer({"qel", "--", photo})) {
            FinishPaint();
            t.First = Ms(t0);
            Run("idle\n");
            t.Whole = Ms(t0);
            t.Looks = qel::QueryPreload().FirstLooks;
            t.Ok = true;
        }
        return t;
    });
}

// From nothing (a new process, without its own start: exec and linking) to the
// first finished paint of the photograph given by the argument's index, and on
// to the whole picture, with the default settings; against a fresh viewer
// object's full decode of it. The fastest of each, measured in turns.
void BM_OpenToFirstPaint(benchmark::State& state) {
    const std::vector<std::string> photos = Photos();
    if (size_t(state.range(0)) >= photos.size()) {
        state.SkipWithError("no photographs (QEL_PHOTOS?)");
        return;
    }
    const std::string photo = photos[size_t(state.range(0))], settings = Settings();
    state.SetLabel(Short(photo));
    double first = 1e300, whole = 1e300, decode = 1e300;
    uint64_t looks = 0;
    for (auto _ : state) {
        const StartTimes t = StartInChild(settings, photo);
        if (!t.Ok) {
            state.SkipWithError("no viewer");
            return;
        }
        first = std::min(first, t.First);
        whole = std::min(whole, t.Whole);
        looks += t.Looks;
        decode = std::min(decode, DecodeAloneMs(photo));
    }
    state.counters["first_paint_ms"] = first;
    state.counters["whole_ms"] = whole;
    state.counters["decode_ms"] = decode;
    state.counters["first_looks"] = double(looks) / double(state.iterations());
}
BENCHMARK(BM_OpenToFirstPaint)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
