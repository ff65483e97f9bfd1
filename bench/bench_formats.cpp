// Each newer format's reader, through the viewer's LoadCurrent into its
// picture buffer, against the same library decoding the same file to an RGB
// buffer with its simplest full decode, in one process and in turns (see
// FormatPictures.h for the pictures). The reported time is the reader's; the
// counters give the fastest of each and their ratio. AVIF, HEIF and JPEG XL
// run with the codec's threads on every core the process may use, and again
// with the benchmark's thread (and so the codec's) held to one core.
//
//   bench_formats [--benchmark_filter=...]
#include "FormatPictures.h"
#include "core/GraphData.h"
#include "core/IsoFile.h"

#include <avif/avif.h>
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>
#include <libheif/heif.h>
#include <sched.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace {

using qel::bench::FormatPicture;

// A file that cannot be opened raises nothing here: the stream yields no characters and the result
// is empty, so the failure shows up later, when the library is asked to read a header from no
// bytes.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The library's decode of path to RGB (or, where it has no RGB, RGBA) samples
// in memory of its own, allocated afresh as each load of the reader's is
// (out keeps a pixel of it); false when it fails.
using LibraryDecode = bool (*)(const std::string& path, int threads, std::vector<uint8_t>& out);

// The header is parsed first because the two kinds need different decoders: a still goes through
// the one-call RGB decode, an animation through WebPAnimDecoder. The thread count is ignored.
bool WebpDecode(const std::string& path, int, std::vector<uint8_t>& out) {
    const std::vector<uint8_t> data = Bytes(path);
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK) return false;
    if (!features.has_animation) {
        int w = 0, h = 0;
        uint8_t* rgb = WebPDecodeRGB(data.data(), data.size(), &w, &h);
        if (!rgb) return false;
        out.assign(rgb, rgb + 3); // a pixel to look at: no copy the library would not make
        WebPFree(rgb);
        return true;
    }
    // An animation's first frame: the animation decoder gives RGBA only.
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    // This only points into data and copies nothing, so data has to outlive the animation decoder.
    const WebPData whole{data.data(), data.size()};
    WebPAnimDecoder* anim = WebPAnimDecoderNew(&whole, &options);
    if (!anim) return false;
    WebPAnimInfo info;
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    const bool ok = WebPAnimDecoderGetInfo(anim, &info) &&
                    WebPAnimDecoderGetNext(anim, &canvas, &timestamp) && canvas;
    // The canvas belongs to the decoder, so its pixel has to be copied out before the delete
    // below.
    if (ok) out.assign(canvas, canvas + 4);
    WebPAnimDecoderDelete(anim);
    return ok;
}

// avifDecoderReadFile parses the file and decodes its first picture as YUV; the conversion to RGB
// is a second step, and both fall within the measured time. The thread limit has to be set before
// the read, since that is where the decoding happens.
bool AvifDecode(const std::string& path, int threads, std::vector<uint8_t>& out) {
    avifDecoder* d = avifDecoderCreate();
    avifImage* image = avifImageCreateEmpty();
    d->maxThreads = threads;
    bool ok = avifDecoderReadFile(d, image, path.c_str()) == AVIF_RESULT_OK;
    if (ok) {
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        // The defaults take size and depth from the image and choose RGBA. Format and depth are
        // overridden before the pixels are allocated, because the buffer's size follows from them:
        // left alone, a 10-bit picture would come out in 16-bit samples.
        rgb.format = AVIF_RGB_FORMAT_RGB;
        rgb.depth = 8;
        avifRGBImageAllocatePixels(&rgb);
        ok = avifImageYUVToRGB(image, &rgb) == AVIF_RESULT_OK;
        if (ok) out.assign(rgb.pixels, rgb.pixels + 3);
        avifRGBImageFreePixels(&rgb);
    }
    avifImageDestroy(image);
    avifDecoderDestroy(d);
    return ok;
}

bool HeifDecode(const std::string& path, int threads, std::vector<uint8_t>& out) {
    heif_context* ctx = heif_context_alloc();
    heif_context_set_max_decoding_threads(ctx, threads);
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    // Each step needs the one before it, and the chain stops at the first failure. Whatever was
    // not reached stays null, which is what the conditional releases at the end rely on.
    bool ok =
        heif_context_read_from_file(ctx, path.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                .code == heif_error_Ok;
    if (ok) {
        int stride = 0;
        const uint8_t* p = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        const int h = heif_image_get_height(image, heif_channel_interleaved);
        ok = p != nullptr;
        // The pixel kept is the first of the last row. Rows lie stride bytes apart, which may be
        // more than three times the width: with a stride of 304 and 10 rows it starts at byte 304
        // * 9 = 2736.
        if (ok) out.assign(p + size_t(stride) * (h - 1), p + size_t(stride) * (h - 1) + 3);
    }
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(ctx);
    return ok;
}

bool JxlDecode(const std::string& path, int threads, std::vector<uint8_t>& out) {
    const std::vector<uint8_t> data = Bytes(path);
    JxlDecoder* d = JxlDecoderCreate(nullptr);
    void* runner = JxlThreadParallelRunnerCreate(nullptr, size_t(threads));
    JxlDecoderSetParallelRunner(d, JxlThreadParallelRunner, runner);
    JxlDecoderSubscribeEvents(d, JXL_DEC_FULL_IMAGE);
    JxlDecoderSetInput(d, data.data(), data.size());
    // Tells the decoder that no more input will come, so a truncated file ends in a failing status
    // and not in an endless wait for bytes.
    JxlDecoderCloseInput(d);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::unique_ptr<uint8_t[]> rgb;
    bool ok = false;
    // The decoder works as a state machine. It first stops to ask for an output buffer, which is
    // sized, handed over and filled on the next call; that call then reports the full image. Any
    // other status, an error or missing input alike, ends the loop with false. An animation stops
    // after its first frame.
    for (;;) {
        const JxlDecoderStatus s = JxlDecoderProcessInput(d);
        if (s == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            size_t size = 0;
            JxlDecoderImageOutBufferSize(d, &format, &size);
            // Left uninitialised, since the decoder writes the samples itself; clearing the buffer
            // first would add time to the library's side.
            rgb = std::make_unique_for_overwrite<uint8_t[]>(size);
            JxlDecoderSetImageOutBuffer(d, &format, rgb.get(), size);
        } else {
            ok = s == JXL_DEC_FULL_IMAGE;
            if (ok) out.assign(rgb.get(), rgb.get() + 3);
            break;
        }
    }
    JxlThreadParallelRunnerDestroy(runner);
    JxlDecoderDestroy(d);
    return ok;
}

bool TiffDecode(const std::string& path, int, std::vector<uint8_t>& out) {
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return false;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The cast comes before the multiplication so that the product is formed in tmsize_t: 40000 x
    // 40000 x 4 is 6,400,000,000, beyond 32 bits.
    auto* raster = static_cast<uint32_t*>(_TIFFmalloc(tmsize_t(w) * h * 4));
    const bool ok = raster && TIFFReadRGBAImage(tif, w, h, raster, 0) != 0;
    if (ok) out.assign(reinterpret_cast<uint8_t*>(raster), reinterpret_cast<uint8_t*>(raster) + 4);
    _TIFFfree(raster);
    TIFFClose(tif);
    return ok;
}

// DGifSlurp decodes every frame of the file, but only the first is painted. It yields palette
// indices alone, so the loop below does the conversion to RGB. Canvas outside the frame stays
// zero, and transparency is not looked at.
bool GifDecode(const std::string& path, int, std::vector<uint8_t>& out) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return false;
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        const SavedImage& frame = gif->SavedImages[0];
        const GifImageDesc& at = frame.ImageDesc;
        // A frame's own palette takes precedence over the screen's. With neither, ok turns false
        // and the loop never touches the map.
        const ColorMapObject* map = at.ColorMap ? at.ColorMap : gif->SColorMap;
        const int w = gif->SWidth, h = gif->SHeight;
        out = std::vector<uint8_t>(size_t(w) * h * 3); // a new canvas, as each load has
        ok = map != nullptr;
        for (int y = 0; ok && y < at.Height; ++y)
            for (int x = 0; x < at.Width; ++x) {
                const int cx = at.Left + x, cy = at.Top + y;
                // A frame may reach past the screen; those pixels are dropped, as p would
                // otherwise point outside the canvas.
                if (cx >= w || cy >= h) continue;
                const GifColorType c =
                    map->Colors[frame.RasterBits[size_t(y) * at.Width + x] % map->ColorCount];
                uint8_t* p = &out[(size_t(cy) * w + cx) * 3];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// Keyed by FormatPicture's Format. The benchmark looks up both this map and LibraryNames with
// at(), which throws on an unknown key, so a new format needs an entry in each.
const std::map<std::string, LibraryDecode> Libraries = {
    {"GIF", GifDecode},   {"WebP", WebpDecode}, {"TIFF", TiffDecode},
    {"AVIF", AvifDecode}, {"HEIF", HeifDecode}, {"JXL", JxlDecode},
};

const std::map<std::string, std::string> LibraryNames = {
    {"GIF", "DGifSlurp + palette"},    {"WebP", "WebPDecodeRGB (animation: WebPAnimDecoder RGBA)"},
    {"TIFF", "TIFFReadRGBAImage"},     {"AVIF", "avifDecoderReadFile + avifImageYUVToRGB"},
    {"HEIF", "heif_decode_image RGB"}, {"JXL", "JxlDecoder RGB"},
};

// Holds the calling thread (and the threads it starts) to its first allowed
// core for its lifetime.
struct OneCore {
    cpu_set_t Before;
    // True only once the mask has really been narrowed; the destructor restores Before on that
    // condition alone, as Before may otherwise never have been filled.
    bool Held = false;
    explicit OneCore(bool hold) {
        if (!hold || sched_getaffinity(0, sizeof Before, &Before) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        // Picks the lowest core in the present mask, not core 0, which the process may not be
        // allowed to use: a mask of 2, 3 and 6 gives core 2.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &Before)) {
                CPU_SET(cpu, &one);
                break;
            }
        Held = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore() {
        if (Held) sched_setaffinity(0, sizeof Before, &Before);
    }
};

void BM_ReaderVsLibrary(benchmark::State& state, const FormatPicture* picture, bool oneCore) {
    using Clock = std::chrono::steady_clock;
    // Declared before the viewer and before any decode, because a thread inherits the mask in
    // force when it is started. It is also destroyed last, after the viewer.
    const OneCore held(oneCore);
    const int threads = qel::DecodeThreads();
    const LibraryDecode library = Libraries.at(picture->Format);
    qel::GraphDataClass viewer;
    viewer.BuildGammaTables();
    viewer.AddArgument(picture->Path);
    viewer.SelectFirst();
    std::vector<uint8_t> rgb;
    // Once each first: the buffers are grown as a viewer's are after its first picture.
    const qel::LoadResult first = viewer.LoadCurrent();
    if (!first.IsDone() || !library(picture->Path, threads, rgb)) {
        state.SkipWithError(("cannot decode: " + first.Reason).c_str());
        return;
    }
    double fastestLib = 1e30, fastestQel = 1e30;
    bool libFirst = true;
    for (auto _ : state) {
        double tLib = 0, tQel = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const auto start = Clock::now();
            // With libFirst true, pass 0 runs the library and pass 1 the reader; with it false,
            // the reader goes first. The flip after each iteration keeps either side from always
            // finding the caches as the other left them.
            if (pass == 0 ? libFirst : !libFirst) {
                if (!library(picture->Path, threads, rgb)) state.SkipWithError("library failed");
                tLib = std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                const qel::LoadResult r = viewer.LoadCurrent();
                if (!r.IsDone()) state.SkipWithError(r.Reason.c_str());
                tQel = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        libFirst = !libFirst;
        benchmark::DoNotOptimize(viewer.Picture);
        benchmark::DoNotOptimize(rgb.data());
        // Only the reader's time counts towards the iterations, so the library's turns add to the
        // running time but not to the minimum time set in main.
        state.SetIterationTime(tQel);
        fastestLib = std::min(fastestLib, tLib);
        fastestQel = std::min(fastestQel, tQel);
    }
    state.SetLabel(LibraryNames.at(picture->Format));
    state.counters["MP"] =
        double(viewer.Picture.PictureWidth()) * std::abs(viewer.Picture.PictureHeight()) / 1e6;
    state.counters["threads"] = threads;
    state.counters["lib_ms"] = fastestLib * 1e3;
    state.counters["qel_ms"] = fastestQel * 1e3;
    // Above 1 the reader is the slower: 12 ms against the library's 10 ms gives 1.2. The two
    // minima may come from different iterations.
    state.counters["ratio"] = fastestQel / fastestLib;
}

} // namespace

int main(int argc, char** argv) {
    // The benchmarks registered below hold pointers to these elements, so the vector must neither
    // change nor go away until they have run.
    std::vector<FormatPicture> pictures;
    try {
        pictures = qel::bench::MakeFormatPictures();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_formats: %s\n", e.what());
        return 1;
    }
    for (const FormatPicture& p : pictures) {
        const bool threaded = p.Format == "AVIF" || p.Format == "HEIF" || p.Format == "JXL";
        for (bool oneCore : {false, true}) {
            // The library decodes of GIF, WebP and TIFF take no thread count, so these get a
            // single run and no suffix in the name.
            if (oneCore && !threaded) continue;
            const std::string name =
                p.Format + "/" + p.Name + (threaded ? (oneCore ? "/1core" : "/allcores") : "");
            benchmark::RegisterBenchmark(name.c_str(), BM_ReaderVsLibrary, &p, oneCore)
                ->UseManualTime()
                ->MinTime(1.5)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
