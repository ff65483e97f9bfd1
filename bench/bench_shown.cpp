// Pictures held at the size they are shown at, against every picture decoded
// whole (QEL_SCALED_DECODE=0), in one run: the eight photographs of
// get-photos.sh fitted into a 1280 x 960 pane on the headless desktop.
//   - peak memory of the viewer stepping through the folder twice with Page
//     Down, each step settled (a process of its own; run first, while this
//     process is small, since a spawned child's peak counts from its parent's);
//   - start-up with one photograph to the first finished paint and to the
//     picture settled (nothing more decoded), and the whole decodes it took;
//   - Page Down to the finished paint, the next photograph decoded ahead;
//   - 100 % (key 1) from the fitted view to the whole picture painted,
//     against the photograph's full decode alone.
//   QEL_PHOTOS=FOLDER (from get-photos.sh).
#include "ViewerBench.h"
#include "app/DecodeAhead.h"
#include "app/GraphScreen.h"
#include "app/MainWindow.h"
#include "app/SlideShow.h"
#include "app/SavedSettings.h"
#include "app/ShownPicture.h"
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
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qel::bench;
namespace fs = std::filesystem;

std::string Scratch(const std::string& what) {
    return qel::bench::Scratch("qel-bench-shown-", what);
}
std::string PhotoCopies() {
    return qel::bench::PhotoCopies(Scratch(""));
}
std::string Settings() {
    return qel::bench::PaneSettings(Scratch(".xml"));
}

void Command(uint32_t id) {
    WinSendMsg(qel::MainClient(), WM_COMMAND, MPFROMSHORT(USHORT(id)), nullptr);
}

const char* Mode(bool scaled) {
    return scaled ? "scaled" : "whole";
}

// The viewer stepping the folder twice in a process of its own: its peak
// resident size in MB.
double SteppingPeakMb(const std::string& folder, const std::string& settings, bool scaled) {
    const std::string script = Scratch(".steps");
    {
        std::ofstream out(script);
        out << "idle\n";
        for (size_t i = 0; i < 2 * Photos().size(); ++i)
            out << "key PageDown\nidle\n";
    }
    std::vector<std::string> args = {
        QEL_BINARY,           "--backend=headless",   "--desktop=1600x1200",
        "--script=" + script, "--config=" + settings, folder};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (scaled)
        unsetenv("QEL_SCALED_DECODE");
    else
        setenv("QEL_SCALED_DECODE", "0", 1);
    pid_t pid;
    double mb = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage use{};
        wait4(pid, &status, 0, &use);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) mb = double(use.ru_maxrss) / 1024;
    }
    unsetenv("QEL_SCALED_DECODE");
    fs::remove(script);
    return mb;
}

void BM_PeakMemory(benchmark::State& state) {
    if (Photos().empty()) {
        state.SkipWithError("no photographs (QEL_PHOTOS?)");
        return;
    }
    const std::string folder = PhotoCopies(), settings = Settings();
    double peak[2] = {0, 0};
    for (auto _ : state)
        for (const bool scaled : {true, false})
            peak[scaled] = std::max(peak[scaled], SteppingPeakMb(folder, settings, scaled));
    state.counters["scaled_MB"] = peak[1];
    state.counters["whole_MB"] = peak[0];
    fs::remove_all(folder);
}
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// One start in a child process (no font face opened yet, no block kept by the
// allocator): the times come back through a pipe.
struct StartTimes {
    bool Ok = false;
    double First = 0, Settled = 0;
    uint64_t Whole = 0, Looks = 0;
};

StartTimes StartInChild(const std::string& settings, const std::string& photo, bool scaled) {
    return qel::bench::InChild<StartTimes>([&] {
        qel::SetScaledDecode(scaled);
        StartTimes t;
        const auto t0 = Clock::now();
        if (Start(settings) && qel::OpenViewer({"qel", "--preload-megabytes=0", photo})) {
            FinishPaint();
            t.First = Ms(t0);
            Run("idle\n");
            t.Settled = Ms(t0);
            t.Whole = qel::QueryPreload().DecodedWhole;
            t.Looks = qel::QueryPreload().FirstLooks;
            t.Ok = true;
        }
        return t;
    });
}

// Start-up with each photograph, the fastest of the runs, both ways in turns.
void BM_StartUp(benchmark::State& state) {
    const std::vector<std::string> photos = Photos();
    const std::string settings = Settings();
    std::map<std::string, double> first, settled;
    std::map<std::string, uint64_t> whole;
    for (auto _ : state)
        for (const std::string& photo : photos)
            for (const bool scaled : {true, false}) {
                const StartTimes t = StartInChild(settings, photo, scaled);
                if (!t.Ok) {
                    state.SkipWithError("no viewer");
                    return;
                }
                const std::string key = Short(photo) + "_" + Mode(scaled);
                first[key] = first.count(key) ? std::min(first[key], t.First) : t.First;
                settled[key] = settled.count(key) ? std::min(settled[key], t.Settled) : t.Settled;
                whole[key] = t.Whole + t.Looks * 1000; // a first look shows as thousands
            }
    for (const auto& [key, ms] : first) {
        state.counters[key + "_first_ms"] = ms;
        state.counters[key + "_settled_ms"] = settled[key];
        state.counters[key + "_whole"] = double(whole[key]);
    }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(5);

// Page Down through the folder, each step to the finished paint, the window
// idle between; then 100 % and back to the fit on each photograph.
void Steps(benchmark::State& state, bool scaled) {
    const std::string folder = PhotoCopies(), settings = Settings();
    qel::SetScaledDecode(scaled);
    if (!Start(settings) || !qel::OpenViewer({"qel", "--", folder})) {
        state.SkipWithError("no viewer (QEL_PHOTOS?)");
        return;
    }
    Run("idle\n");
    qel::GraphScreenClass& v = *qel::TheViewer;
    std::vector<double> steps;
    std::map<std::string, double> zoom, decode, grown;
    const uint64_t here = qel::QueryPreload().DecodedHere;
    for (auto _ : state) {
        for (size_t i = 0; i < 2 * Photos().size(); ++i) {
            const auto t0 = Clock::now();
            Command(qel::ids::CmdNext);
            FinishPaint();
            steps.push_back(Ms(t0));
            Run("idle\n");
        }
        for (size_t i = 0; i < Photos().size(); ++i) {
            Command(qel::ids::CmdNext);
            Run("idle\n");
            const std::string name = Short(v.FileName);
            // 100 % to the whole picture painted.
            const auto t0 = Clock::now();
            Command(qel::ids::CmdActualSize);
            FinishPaint();
            Run("idle\n");
            FinishPaint();
            const double ms = Ms(t0);
            if (!qel::Shown().Whole()) state.SkipWithError("no whole picture after 100 %");
            zoom[name] = zoom.count(name) ? std::min(zoom[name], ms) : ms;
            Command(qel::ids::CmdFitWindow);
            Run("idle\n");
            // The full decode alone: into a new buffer, then into the grown one.
            qel::GraphDataClass fresh;
            fresh.AddArgument(v.FileName);
            fresh.SelectFirst();
            auto t1 = Clock::now();
            fresh.LoadCurrent();
            const double cold = Ms(t1);
            t1 = Clock::now();
            fresh.LoadCurrent();
            const double warm = Ms(t1);
            decode[name] = decode.count(name) ? std::min(decode[name], cold) : cold;
            grown[name] = grown.count(name) ? std::min(grown[name], warm) : warm;
        }
    }
    const qel::PreloadState p = qel::QueryPreload();
    qel::CloseViewer();
    qel::SetScaledDecode(true);
    double over = -1e300;
    for (const auto& [name, ms] : zoom) {
        state.counters[name + "_100_ms"] = ms;
        state.counters[name + "_decode_ms"] = decode[name];
        state.counters[name + "_decode_grown_ms"] = grown[name];
        over = std::max(over, ms - decode[name]);
    }
    state.counters["pagedown_median_ms"] = Median(steps);
    state.counters["pagedown_max_ms"] = *std::max_element(steps.begin(), steps.end());
    state.counters["pagedown_decodes_here"] = double(p.DecodedHere - here);
    state.counters["100_over_decode_max_ms"] = over;
    fs::remove_all(folder);
}

void BM_StepsScaled(benchmark::State& state) {
    Steps(state, true);
}
void BM_StepsWhole(benchmark::State& state) {
    Steps(state, false);
}
BENCHMARK(BM_StepsScaled)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StepsWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
