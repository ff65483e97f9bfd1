// Colour management's cost: a 20-megapixel photograph decoded as the viewer
// loads it, untagged and with a Display P3 profile (sRGB display), and the
// transform of its decoded pixels alone on every core and on one.
//   QEL_PHOTOS=/tmp/photos build/rel/bench/bench_colour
#include "core/ColourProfile.h"
#include "core/GraphData.h"
#include "tests/colour/ColourPictures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qel;

std::vector<uint8_t> DisplayP3() {
    return test::MakeProfile(test::Space::DisplayP3);
}

// The same photograph with the profile in an APP2 marker right after SOI.
std::string Tagged(const std::string& jpeg, const std::vector<uint8_t>& icc) {
    std::string marker = "\xFF\xE2";
    const size_t length = 2 + 14 + icc.size();
    marker += char(length >> 8);
    marker += char(length & 0xFF);
    marker += std::string("ICC_PROFILE\0\x01\x01", 14);
    marker.append(icc.begin(), icc.end());
    return jpeg.substr(0, 2) + marker + jpeg.substr(2);
}

std::string MemoryFile(const std::string& bytes) {
    const int fd = memfd_create("qel_bench_colour", 0); // open for the whole run
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return {};
    return "/proc/self/fd/" + std::to_string(fd);
}

struct Files {
    std::string Plain, Tagged;
    PictureColour P3;
};

const Files& Photo() {
    static const Files f = [] {
        Files out;
        const char* folder = std::getenv("QEL_PHOTOS");
        std::ifstream in(std::string(folder ? folder : "/tmp/photos") +
                             "/nuthatch-6028x3391-baseline.jpg",
                         std::ios::binary);
        const std::string jpeg((std::istreambuf_iterator<char>(in)), {});
        if (jpeg.size() < 4) return out;
        out.P3.Icc = DisplayP3();
        out.Plain = MemoryFile(jpeg);
        out.Tagged = MemoryFile(Tagged(jpeg, out.P3.Icc));
        return out;
    }();
    return f;
}

const DisplayTarget Srgb = std::make_shared<DisplayColours>();

void Load(benchmark::State& state, const std::string& file, const DisplayTarget& display) {
    if (file.empty())
        return state.SkipWithError("no photograph: QEL_PHOTOS=FOLDER (get-photos.sh)");
    GraphDataClass viewer;
    PictureBuffer buffer;
    LoadRequest request = viewer.Request(file, PictureKinds::Jpeg);
    request.Display = display;
    for (auto _ : state)
        if (!viewer.LoadCurrent(buffer, request).IsDone())
            return state.SkipWithError("not decoded");
    state.counters["MP"] = double(buffer.PictureWidth()) * std::abs(buffer.PictureHeight()) / 1e6;
}

void BM_DecodeUntaggedUnmanaged(benchmark::State& state) {
    Load(state, Photo().Plain, nullptr);
}
void BM_DecodeUntaggedManaged(benchmark::State& state) {
    Load(state, Photo().Plain, Srgb);
}
void BM_DecodeTaggedUnmanaged(benchmark::State& state) {
    Load(state, Photo().Tagged, nullptr);
}
void BM_DecodeTaggedManaged(benchmark::State& state) {
    Load(state, Photo().Tagged, Srgb);
}

// The conversion alone, of the decoded photograph in place (the transform is
// made once and kept, as for a viewer's second picture of the same profile).
void BM_TransformOnly(benchmark::State& state) {
    const Files& f = Photo();
    if (f.Plain.empty()) return state.SkipWithError("no photograph");
    GraphDataClass viewer;
    PictureBuffer buffer;
    viewer.LoadCurrent(buffer, viewer.Request(f.Plain, PictureKinds::Jpeg));
    for (auto _ : state)
        ManageColours(buffer, f.P3, *Srgb, int(state.range(0)));
}

BENCHMARK(BM_DecodeUntaggedUnmanaged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeUntaggedManaged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeTaggedUnmanaged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeTaggedManaged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransformOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
