// Thumbnails of many photographs: cold (an empty cache in a temporary folder)
// thumbnails per second with the full pool of loaders against one loader, the
// first screen (40 cells of 128 pixels) complete, and warm (the cache full) the
// first screen again.
//   QEL_PHOTOS=FOLDER (from get-photos.sh), QEL_THUMBS_COUNT=N names (default
//   400): the photographs linked under N names in a temporary folder.
#include "core/Thumbnails.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Cold and Warm refuse to run with fewer pictures than this, because Screen would then never reach
// its count: Done would stay unset and Wait would not return.
constexpr int32_t FirstScreen = 40;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The first figure of /proc/loadavg, the one-minute average; it stays 0 where that file cannot be
// read.
double LoadAverage() {
    double one = 0;
    std::ifstream("/proc/loadavg") >> one;
    return one;
}

// Owns the temporary folder for the whole run, with the links and both caches below it. An empty
// Root means that no photographs were found and nothing was created.
struct Folder {
    fs::path Root;
    std::vector<qel::ThumbnailSource> Pictures;
    Folder() {
        const char* photos = std::getenv("QEL_PHOTOS");
        const char* count = std::getenv("QEL_THUMBS_COUNT");
        // A text that is no number counts as 0 and so gives one name; fewer than FirstScreen names
        // make both benchmarks report an error.
        const int n = count ? std::max(1, std::atoi(count)) : 400;
        std::vector<fs::path> originals;
        for (const fs::directory_entry& e : fs::directory_iterator(photos ? photos : "photos"))
            if (e.path().extension() == ".jpg") originals.push_back(e.path());
        // Directory order is unspecified; sorting gives photo-N the same original in every run.
        std::sort(originals.begin(), originals.end());
        if (originals.empty()) return;
        // mkdtemp writes the final name over the X's, so it needs a modifiable string.
        std::string tmpl = (fs::temp_directory_path() / "qel-thumbs-XXXXXX").string();
        Root = ::mkdtemp(tmpl.data());
        for (int i = 0; i < n; ++i) {
            // The originals are dealt out in turn: with 3 of them, photo-4 is the one at index 4 %
            // 3 = 1.
            const fs::path from = originals[size_t(i) % originals.size()];
            const fs::path to = Root / ("photo-" + std::to_string(i) + ".jpg");
            std::error_code ec;
            fs::create_hard_link(from, to, ec); // a copy where the folders are on two file systems
            if (ec) fs::copy_file(from, to);
            Pictures.push_back({to.string(), qel::PictureKinds::Jpeg});
        }
    }
    ~Folder() {
        std::error_code ec;
        if (!Root.empty()) fs::remove_all(Root, ec);
    }
};

// Built at the first call and shared by both benchmarks; the static's destructor removes the
// folder when the process exits.
Folder& Photos() {
    static Folder folder;
    return folder;
}

// Counts the first screen's thumbnails as they are told.
struct Screen {
    // Guards Told and Done.
    std::mutex M;
    std::condition_variable Cv;
    int Told = 0;
    Clock::time_point Done;
    void Ready(int32_t i) {
        // Later pictures leave before the lock, so they don't contend for it.
        if (i >= FirstScreen) return;
        std::lock_guard lock(M);
        // Equality stamps Done once, at the 40th call. Calls are counted, not distinct indexes.
        if (++Told == FirstScreen) {
            Done = Clock::now();
            Cv.notify_all();
        }
    }
    void Wait() {
        std::unique_lock lock(M);
        // The predicate covers a screen that was complete before the wait began, as well as
        // spurious wake-ups.
        Cv.wait(lock, [this] { return Told >= FirstScreen; });
    }
};

void Cold(benchmark::State& state) {
    Folder& photos = Photos();
    if (photos.Pictures.size() < size_t(FirstScreen)) {
        state.SkipWithError("no photographs: QEL_PHOTOS=FOLDER from get-photos.sh");
        return;
    }
    double firstScreen = 0;
    int threads = 0, previews = 0;
    for (auto _ : state) {
        const fs::path cache = photos.Root / "cache";
        // Emptied before the clock starts, so that every iteration is cold and the removal is not
        // timed.
        fs::remove_all(cache);
        // Declared before the maker and so destroyed after it, as the callback holds a reference
        // to it.
        Screen screen;
        const Clock::time_point start = Clock::now();
        qel::ThumbnailMaker maker(photos.Pictures,
                                  {.Threads = int(state.range(0)), .CacheRoot = cache.string()},
                                  [&screen](int32_t i) { screen.Ready(i); });
        maker.Prioritise(0, FirstScreen - 1);
        maker.WaitIdle();
        firstScreen += std::chrono::duration<double>(screen.Done - start).count();
        state.SetIterationTime(Seconds(start));
        threads = maker.ThreadCount();
        // Reset each time, so the counter shows the last iteration and not a sum. The counting
        // comes after SetIterationTime and is not measured.
        previews = 0;
        for (int32_t i = 0; i < maker.Count(); ++i)
            if (auto t = maker.Get(i)) previews += t->Origin == qel::ThumbnailOrigin::ExifPreview;
    }
    // With manual time the rate is names over measured seconds: 400 names in 2 s give 200 per
    // second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(photos.Pictures.size()));
    state.counters["threads"] = threads;
    state.counters["exif_previews"] = previews;
    state.counters["first_screen_ms"] = 1000 * firstScreen / double(state.iterations());
    state.counters["load_avg"] = LoadAverage();
}

void Warm(benchmark::State& state) {
    Folder& photos = Photos();
    if (photos.Pictures.size() < size_t(FirstScreen)) {
        state.SkipWithError("no photographs: QEL_PHOTOS=FOLDER from get-photos.sh");
        return;
    }
    // A different folder from Cold's, which is deleted in each of its iterations.
    const fs::path cache = photos.Root / "warm-cache";
    {
        // Fills the cache untimed; the block ends this maker before the first measured one starts.
        qel::ThumbnailMaker fill(photos.Pictures, {.CacheRoot = cache.string()}, {});
        fill.Prioritise(0, FirstScreen - 1);
        fill.WaitIdle();
    }
    for (auto _ : state) {
        Screen screen;
        const Clock::time_point start = Clock::now();
        qel::ThumbnailMaker maker(photos.Pictures, {.CacheRoot = cache.string()},
                                  [&screen](int32_t i) { screen.Ready(i); });
        maker.Prioritise(0, FirstScreen - 1);
        // Waits for the first screen only, not for the remaining pictures as Cold does.
        screen.Wait();
        // Done was taken inside the callback, so the delay in waking this thread is left out.
        state.SetIterationTime(std::chrono::duration<double>(screen.Done - start).count());
        maker.Cancel();
    }
    state.counters["load_avg"] = LoadAverage();
}

} // namespace

// 0: the full pool (the cores less one).
BENCHMARK(Cold)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// The time reported is what SetIterationTime was given; the fixed count keeps the library from
// choosing its own.
BENCHMARK(Warm)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
