// LoadJpeg into the picture buffer against TurboJPEG's tjDecompress2 to
// bottom-up blue-green-red, over the same in-memory photographs in one run.
#include "core/MkBMP.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Photo {
    std::string Name;
    std::vector<unsigned char> Bytes;
    std::string MemoryFile; // the same bytes as a memory-backed file, for LoadJpeg
};

std::vector<Photo> Photos;

// The path names an open descriptor of this process, so closing it would leave LoadJpeg nothing to
// open. A failed or short write gives an empty path.
std::string MemoryFile(const std::vector<unsigned char>& bytes) {
    const int fd = memfd_create("qel_bench_jpeg", 0); // kept open for the whole run
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return {};
    return "/proc/self/fd/" + std::to_string(fd);
}

void AddPhoto(std::string name, std::vector<unsigned char> bytes) {
    // Has to come before the push_back, which moves the bytes away.
    std::string file = MemoryFile(bytes);
    Photos.push_back({std::move(name), std::move(bytes), std::move(file)});
}

// A grey copy without decoding: the lossless transform drops the chroma.
std::vector<unsigned char> GreyCopy(const std::vector<unsigned char>& jpeg, bool progressive) {
    tjhandle t = tjInitTransform();
    // A null pointer and zero size let TurboJPEG allocate the result itself, which is why it goes
    // back through tjFree. If the transform fails, the returned vector is empty.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjtransform xf{};
    xf.op = TJXOP_NONE;
    xf.options = TJXOPT_GRAY | (progressive ? TJXOPT_PROGRESSIVE : 0);
    std::vector<unsigned char> grey;
    if (tjTransform(t, jpeg.data(), jpeg.size(), 1, &out, &size, &xf, 0) == 0)
        grey.assign(out, out + size);
    tjFree(out);
    tjDestroy(t);
    return grey;
}

// TurboJPEG's decoder, set up once; decodes into a buffer that is reused.
struct TurboDecoder {
    tjhandle Handle = tjInitDecompress();
    int Width = 0, Height = 0, Pitch = 0;
    bool Grey = false;
    std::vector<unsigned char> Out;

    explicit TurboDecoder(const Photo& p) {
        int sub = 0, space = 0;
        tjDecompressHeader3(Handle, p.Bytes.data(), p.Bytes.size(), &Width, &Height, &sub, &space);
        Grey = space == TJCS_GRAY;
        // Rows are padded to a multiple of four bytes, as in a bitmap: 1001 pixels take 3003 bytes
        // in colour, padded to 3004, and 1004 in grey.
        Pitch = (Width * (Grey ? 1 : 3) + 3) / 4 * 4;
        Out.resize(size_t(Pitch) * Height);
    }
    ~TurboDecoder() { tjDestroy(Handle); }
    bool Decode(const Photo& p) {
        return tjDecompress2(Handle, p.Bytes.data(), p.Bytes.size(), Out.data(), Width, Pitch,
                             Height, Grey ? TJPF_GRAY : TJPF_BGR, TJFLAG_BOTTOMUP) == 0;
    }
};

// Each iteration decodes the picture with both, in alternating order, so that
// both see the same load from other processes; the reported time is LoadJpeg's,
// the counters give the fastest decode of each and their ratio.
void BM_LoadJpegVsTurbo(benchmark::State& state, const Photo* photo, long double gamma) {
    using Clock = std::chrono::steady_clock;
    TurboDecoder tj(*photo);
    qel::JpegViewClass view;
    // Gamma has to be set before the tables are built from it, and both stay outside the timed
    // loop.
    view.Gamma = gamma;
    view.BuildGammaTables();
    view.FileName = photo->MemoryFile;
    // Larger than any real decode time, so the first iteration replaces both.
    double fastestTj = 1e30, fastestQel = 1e30;
    bool tjFirst = true;
    for (auto _ : state) {
        double tTj = 0, tQel = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const auto start = Clock::now();
            // With tjFirst set, pass 0 runs TurboJPEG and pass 1 LoadJpeg; otherwise the other way
            // round. Either way each decoder runs once per iteration.
            if (pass == 0 ? tjFirst : !tjFirst) {
                if (!tj.Decode(*photo)) state.SkipWithError(tjGetErrorStr2(tj.Handle));
                tTj = std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                const qel::LoadResult r = view.LoadJpeg();
                if (!r.IsDone()) state.SkipWithError(r.Reason.c_str());
                tQel = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        tjFirst = !tjFirst;
        benchmark::DoNotOptimize(view.Picture);
        benchmark::DoNotOptimize(tj.Out.data());
        // Only LoadJpeg's share counts as the iteration's time. TurboJPEG's decode lengthens the
        // run but shows up in the counters alone.
        state.SetIterationTime(tQel);
        fastestTj = std::min(fastestTj, tTj);
        fastestQel = std::min(fastestQel, tQel);
    }
    state.counters["MP"] = double(tj.Width) * tj.Height / 1e6;
    state.counters["tj_ms"] = fastestTj * 1e3;
    state.counters["qel_ms"] = fastestQel * 1e3;
    // Above 1 means LoadJpeg was slower: 60 ms against 50 ms gives 1.2. The two minima may come
    // from different iterations.
    state.counters["ratio"] = fastestQel / fastestTj;
}

} // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("QEL_PHOTOS");
    const fs::path folder = env ? fs::path(env) : fs::path(QEL_CORPUS) / "../../photos";
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".jpg") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the order of the benchmarks, and the fallback
    // to the first photograph below, the same from run to run.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no photographs in %s (run get-photos.sh, or set QEL_PHOTOS)\n",
                     folder.c_str());
        return 1;
    }
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        AddPhoto(f.stem().string(), {std::istreambuf_iterator<char>(in), {}});
    }
    auto found = std::find_if(Photos.begin(), Photos.end(), [](const Photo& p) {
        return p.Name.find("baseline") != std::string::npos;
    });
    const Photo& baseline = found != Photos.end() ? *found : Photos.front();
    // The name is copied and both grey versions are made before the first AddPhoto, since baseline
    // refers into Photos and a push_back may move the elements.
    const std::string base = baseline.Name;
    std::vector<unsigned char> greyBytes = GreyCopy(baseline.Bytes, false);
    std::vector<unsigned char> greyProgressive = GreyCopy(baseline.Bytes, true);
    AddPhoto(base + "-grey", std::move(greyBytes));
    AddPhoto(base + "-grey-progressive", std::move(greyProgressive));

    // Each benchmark keeps a pointer to its Photo, so Photos must not grow from here on. Three
    // files plus the two grey copies, at two gammas, register ten benchmarks.
    for (long double gamma : {1.0L, 2.2L})
        for (const Photo& p : Photos)
            benchmark::RegisterBenchmark(
                ("LoadJpeg/gamma" + std::string(gamma == 1.0L ? "1.0/" : "2.2/") + p.Name).c_str(),
                BM_LoadJpegVsTurbo, &p, gamma)
                ->UseManualTime()
                ->MinTime(1.5)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
