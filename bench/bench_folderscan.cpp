// Building the picture list from a folder of many files, flat and recursive.
#include "core/GraphData.h"

#include <benchmark/benchmark.h>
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

void ScanTree(benchmark::State& state, bool sort) {
    const Tree tree(int(state.range(0)));
    int64_t listed = 0;
    for (auto _ : state) {
        qel::GraphDataClass viewer;
        viewer.Recurse = 1;
        viewer.SortNames = sort;
        viewer.AddArgument(tree.Root);
        listed = viewer.PictureCount();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = double(listed);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ScanRecursive(benchmark::State& state) {
    ScanTree(state, false);
}
void BM_ScanRecursiveSorted(benchmark::State& state) {
    ScanTree(state, true);
}

} // namespace

BENCHMARK(BM_ScanRecursive)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRecursiveSorted)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
