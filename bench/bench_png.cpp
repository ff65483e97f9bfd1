// PNG decode throughput: our decoder into the picture buffer, with the build's
// inflater and with zlib's, against libpng (classic API, BGR 8-bit), libspng
// (RGB8) and stb_image (3 channels), over the same files.
#include "png/MiNG.h"
#include "core/MkBMP.h"
#include "bench/LibPngClassic.h"

#include <benchmark/benchmark.h>
#include <spng.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Width and Height stay 0 until Parse fills them from Bytes; LibPng and Spng size their output
// buffers from them before the first decode.
struct Image {
    std::string Name;  // photo.variant
    std::string Path;  // the file our decoder reads (in memory: /dev/shm)
    std::string Bytes; // the same file for the others
    int Width = 0, Height = 0;
};

// Each byte goes through uint8_t first, since a plain char may be signed and a value of 0x80 or
// more would smear ones over the higher bits. Bytes 00 00 01 00 give 256.
uint32_t Be32(const char* p) {
    return uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 |
           uint32_t(uint8_t(p[2])) << 8 | uint8_t(p[3]);
}

// Walks the chunks after the 8-byte signature: each is a 4-byte length, a 4-byte type, the data
// and a 4-byte CRC, hence the 12. With an IHDR of 13 bytes at offset 8, the width is read at 16,
// the height at 20, and the next chunk starts at 33. A chunk that runs past the end, or no width
// above zero, gives false and the file is left out.
bool Parse(Image& im) {
    const std::string& b = im.Bytes;
    for (size_t at = 8; at + 12 <= b.size();) {
        const uint32_t length = Be32(&b[at]);
        const std::string type = b.substr(at + 4, 4);
        if (at + 12 + length > b.size()) return false;
        if (type == "IHDR") {
            im.Width = int(Be32(&b[at + 8]));
            im.Height = int(Be32(&b[at + 12]));
        }
        at += 12 + length;
    }
    return im.Width > 0;
}

// The registered benchmarks hold pointers to the elements, so the vector must not grow or be
// reordered once main has begun registering.
std::vector<Image>& Images() {
    static std::vector<Image> images;
    return images;
}

void LoadImages() {
    const char* photos = std::getenv("QEL_PHOTOS");
    const std::string photoDir = photos ? photos : std::string(QEL_CORPUS) + "/../../photos";
    const char* cache = std::getenv("QEL_BENCH_PNG_CACHE");
    const std::string dir = cache ? cache : "/dev/shm/qel-bench-png";
    const std::string script = fs::path(__FILE__).parent_path() / "make_png_variants.sh";
    const std::string cmd = "'" + script + "' '" + photoDir + "' '" + dir + "'";
    // A failed script is only a warning: PNG files already in the folder are still measured.
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "warning: %s failed\n", cmd.c_str());
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the benchmarks and the final table in the same
    // order from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        Image im;
        im.Name = f.stem().string();
        im.Path = f.string();
        std::ifstream in(f, std::ios::binary);
        im.Bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (Parse(im)) Images().push_back(std::move(im));
    }
}

// --- the contenders ---------------------------------------------------------

qel::BitmapViewClass& Viewer() {
    static qel::BitmapViewClass viewer;
    return viewer;
}

void Decode(benchmark::State& state, const Image* im, qel::InflaterKind kind) {
    auto& v = Viewer();
    v.FileName = im->Path;
    // ImageInflater is shared by the whole process. Ours reads it when it runs, so without the
    // restore below a zlib run would turn the following "ours" runs into zlib runs too.
    const qel::InflaterKind was = qel::ImageInflater;
    qel::ImageInflater = kind;
    for (auto _ : state) {
        const qel::LoadResult r = v.LoadPng();
        if (!r.IsDone()) state.SkipWithError(r.Reason.c_str());
        benchmark::DoNotOptimize(v.Picture.Data()[qel::pic::Bits]);
    }
    qel::ImageInflater = was;
}

void Ours(benchmark::State& state, const Image* im) {
    Decode(state, im, qel::ImageInflater);
}

void OursZlib(benchmark::State& state, const Image* im) {
    Decode(state, im, qel::InflaterKind::Zlib);
}

struct MemoryReader {
    const std::string* Bytes;
    size_t At;
};

// Plain C frame for setjmp: nothing here needs destroying on a longjmp.
bool DecodeLibPng(const std::string* bytes, png_bytep* rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Lives in this frame because libpng keeps a pointer to it until the read struct is destroyed.
    MemoryReader reader{bytes, 0};
    // A libpng error, including png_error from the read callback, jumps back here with a nonzero
    // value. It has to be set before the first call that reads.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep to, png_size_t n) {
        auto* r = static_cast<MemoryReader*>(png_get_io_ptr(p));
        // The callback has no return value to report a short read with, so running out of bytes
        // must leave through png_error.
        if (r->At + n > r->Bytes->size()) png_error(p, "short");
        std::memcpy(to, r->Bytes->data() + r->At, n);
        r->At += n;
    });
    ClassicBgr(png, info);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void LibPng(benchmark::State& state, const Image* im) {
    // Allocated once outside the timed loop, so the decode time has no output allocation in it.
    // The row pointers stay valid because the vector is not resized afterwards. For a width of
    // 100, row 2 starts at byte 600.
    std::vector<uint8_t> out(size_t(im->Width) * 3 * im->Height);
    std::vector<png_bytep> rows(size_t(im->Height));
    for (int y = 0; y < im->Height; ++y)
        rows[size_t(y)] = out.data() + size_t(y) * im->Width * 3;
    for (auto _ : state) {
        if (!DecodeLibPng(&im->Bytes, rows.data())) state.SkipWithError("libpng error");
        benchmark::DoNotOptimize(out[0]);
    }
}

void Spng(benchmark::State& state, const Image* im) {
    std::vector<uint8_t> out(size_t(im->Width) * 3 * im->Height);
    for (auto _ : state) {
        // A context serves one image, so creating and freeing it belongs to each timed decode.
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, im->Bytes.data(), im->Bytes.size());
        spng_set_image_limits(ctx, 1 << 30, 1 << 30);
        spng_set_chunk_limits(ctx, 1 << 30, 1 << 30);
        const int err = spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGB8, 0);
        // Freed before the error check, so a failed decode releases its context too; err is a
        // plain number and outlives it.
        spng_ctx_free(ctx);
        if (err) state.SkipWithError(spng_strerror(err));
        benchmark::DoNotOptimize(out[0]);
    }
}

void Stb(benchmark::State& state, const Image* im) {
    for (auto _ : state) {
        int w, h, n;
        // The final 3 asks for three channels whatever the file holds; n only reports the file's
        // own count. The library allocates the pixels on each call, so that cost is part of this
        // time.
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(im->Bytes.data()),
                                                int(im->Bytes.size()), &w, &h, &n, 3);
        if (!pixels) state.SkipWithError("stb_image error");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

// Keeps the fastest repetition of each benchmark (the one the other processes
// on the machine disturbed least) and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> Seconds; // "decoder/image" → seconds per decode
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0 && r.run_type == Run::RT_Iteration) {
                // The accumulated time covers all iterations of a run, in seconds: 0.5 s over 100
                // iterations is 0.005. Failed runs and aggregates such as means are kept out by
                // the condition above.
                const double t = r.real_accumulated_time / double(r.iterations);
                auto [it, added] = Seconds.emplace(r.run_name.function_name, t);
                if (!added) it->second = std::min(it->second, t);
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    LoadImages();
    if (Images().empty()) {
        std::fprintf(stderr, "no PNG files to decode\n");
        return 1;
    }
    // The names here are the first half of the "decoder/image" keys that the table below looks up,
    // so the two must change together.
    const std::pair<const char*, void (*)(benchmark::State&, const Image*)> decoders[] = {
        {"ours", Ours}, {"zlib", OursZlib}, {"libpng", LibPng}, {"libspng", Spng}, {"stb", Stb}};
    for (const Image& im : Images())
        for (const auto& [name, fn] : decoders)
            benchmark::RegisterBenchmark((std::string(name) + "/" + im.Name).c_str(), fn, &im)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-44s %8s %8s %8s %8s %8s %7s %7s\n", "image", "ours ms", "zlib", "libpng",
                "libspng", "stb", "ours/", "target");
    std::printf("%-44s %8s %8s %8s %8s %8s %7s\n", "", "", "", "", "", "", "best");
    int missed = 0;
    for (const Image& im : Images()) {
        // Gives milliseconds, or 0 when the benchmark has no usable result, for instance because a
        // filter left it out or it failed.
        auto ms = [&](const char* d) {
            auto it = reporter.Seconds.find(std::string(d) + "/" + im.Name);
            return it == reporter.Seconds.end() ? 0.0 : it->second * 1000;
        };
        const double ours = ms("ours"), a = ms("libpng"), b = ms("libspng"), c = ms("stb");
        // A ratio needs ours and all three other libraries; a missing zlib time does not drop the
        // row and prints as 0.0.
        if (ours == 0 || a == 0 || b == 0 || c == 0) continue;
        // The rival is the fastest of the three for this image. Ours at 12 ms against a best of 25
        // gives 0.48 and meets the target; 18 ms gives 0.72, which is counted as missed and marked
        // with "!".
        const double best = std::min({a, b, c}), ratio = ours / best;
        constexpr double target = 0.60;
        missed += ratio > target;
        std::printf("%-44s %8.1f %8.1f %8.1f %8.1f %8.1f %7.3f %5.2f%s\n", im.Name.c_str(), ours,
                    ms("zlib"), a, b, c, ratio, target, ratio > target ? " !" : "");
    }
    // Missed targets are only reported; the exit code stays 0.
    std::printf("targets missed: %d\n", missed);
    benchmark::Shutdown();
    return 0;
}
