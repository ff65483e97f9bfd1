// Building the picture list from a folder of many files, flat and recursive.
//   QEL_SCAN_FOLDER=FOLDER adds the flat scan of that folder, as given (bench/table.py
//   makes one of 100,000 files and times `ls -f` of it beside).
#include "core/GraphData.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A folder tree of `files` entries, a quarter of them not pictures, in 10 subfolders.
struct Tree {
    std::string Root;
    explicit Tree(int files) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qel-bench-XXXXXX").string();
        Root = ::mkdtemp(tmpl.data());
        const char* ext[] = {".jpg", ".png", ".bmp", ".txt"};
        for (int i = 0; i < files; ++i) {
            const std::string folder = Root + "/sub" + std::to_string(i % 10);
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/picture-" + std::to_string(i) + ext[i % 4]);
        }
    }
    ~Tree() { std::filesystem::remove_all(Root); }
};

void Scan(benchmark::State& state, const std::string& folder, bool recurse, bool sort,
          int64_t files) {
    int64_t listed = 0;
    for (auto _ : state) {
        qel::GraphDataClass viewer;
        viewer.Recurse = recurse;
        viewer.SortNames = sort;
        viewer.AddArgument(folder);
        listed = viewer.PictureCount();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = double(listed);
    state.counters["files"] = double(files);
    state.SetItemsProcessed(state.iterations() * files);
}

void ScanTree(benchmark::State& state, bool sort) {
    const Tree tree(int(state.range(0)));
    Scan(state, tree.Root, true, sort, state.range(0));
}

// The folder of QEL_SCAN_FOLDER, flat, as `qel [-s] FOLDER` lists it.
void ScanGivenFolder(benchmark::State& state, bool sort) {
    const char* folder = std::getenv("QEL_SCAN_FOLDER");
    if (!folder) {
        state.SkipWithError("QEL_SCAN_FOLDER not set");
        return;
    }
    std::error_code ec;
    int64_t files = 0;
    for (std::filesystem::directory_iterator e(folder, ec), end; !ec && e != end; e.increment(ec))
        ++files;
    if (ec || files == 0) {
        state.SkipWithError("QEL_SCAN_FOLDER is no folder with files");
        return;
    }
    Scan(state, folder, false, sort, files);
}

void BM_ScanRecursive(benchmark::State& state) {
    ScanTree(state, false);
}
void BM_ScanRecursiveSorted(benchmark::State& state) {
    ScanTree(state, true);
}

void BM_ScanFolder(benchmark::State& state) {
    ScanGivenFolder(state, false);
}
void BM_ScanFolderSorted(benchmark::State& state) {
    ScanGivenFolder(state, true);
}

} // namespace

BENCHMARK(BM_ScanRecursive)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRecursiveSorted)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFolderSorted)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
