// Hostile files and command lines: wall time and peak resident size of each,
// for every qel program named on the command line (an older build beside the
// current one shows the difference), plus the paint of a huge RLE bitmap done
// in-process the way the window paints it. The files are made at start-up in
// /dev/shm and removed at the end.
//
//   bench_hostile QEL [QEL ...]
#include "core/MkBMP.h"
#include "platform/pm/DeviceBitmap.h"
#include "tests/support/HostileFiles.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace qel;

namespace {

struct Measure {
    int Code = -1;
    double Seconds = 0;
    long PeakKiB = 0;
};

// Runs body in a child process of its own, so its peak size is its alone.
Measure InChild(const std::function<int()>& body) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    Measure m;
    m.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m.PeakKiB = use.ru_maxrss;
    return m;
}

Measure Run(const std::string& qel, std::vector<std::string> args) {
    args.insert(args.begin(), qel);
    return InChild([&] {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        alarm(600); // a program that runs away is stopped
        execv(argv[0], argv.data());
        return 127;
    });
}

void Row(const std::string& what, const std::string& who, const Measure& m) {
    std::printf("| %s | %s | %d | %.3f | %.0f |\n", what.c_str(), who.c_str(), m.Code, m.Seconds,
                double(m.PeakKiB) / 1024);
    std::fflush(stdout);
}

// Two paints of a 1024 x 768 pane showing all of the picture, from the
// picture buffer's header and bits as the window system is given them.
int PaintTwice(const uint8_t* info, size_t infoBytes, const uint8_t* bits, size_t bitsBytes,
               int32_t width, int32_t height) {
    std::vector<uint32_t> surface(1024 * 768);
    pm::SurfaceView view{surface.data(), 1024, 768, 1024};
    for (int k = 0; k < 2; ++k)
        if (!pm::StretchBits(info, infoBytes, bits, bitsBytes, {0, 0, 1024, 768}, {0, 0, 1024, 768},
                             view)
                 .empty())
            return 2;
    return width > 0 && height > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_hostile QEL [QEL ...]\n");
        return 1;
    }
    const std::vector<std::string> programs(argv + 1, argv + argc);
    const fs::path dir = "/dev/shm/qel-hostile-" + std::to_string(getpid());
    fs::create_directories(dir);
    auto file = [&](const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        hostile::WriteFile(path, bytes);
        return path;
    };

    // Files that ask one load for gigabytes or minutes.
    const std::string jpeg =
        file("huge444.jpg", hostile::WithFrameSize(hostile::ProgressiveJpeg(16, 16), 26000, 26000));
    const std::string png = file("wide.png", hostile::ZeroPng(699'000'000, 1, 2));
    // Flat pictures: the repeated scan is a few bytes, and each one is a pass
    // over every coefficient.
    const std::string scans =
        file("scans.jpg", hostile::WithScans(hostile::ProgressiveJpeg(1024, 1024, true), 10'000));
    const std::string scansBig = file(
        "scans-big.jpg", hostile::WithScans(hostile::ProgressiveJpeg(4096, 4096, true), 10'000));
    const std::string rle = file("rle.bmp", hostile::RleBmp(26000, 26000));
    const std::string markers = (dir / "app1.jpg").string();
    hostile::WriteWithApp1Markers(
        markers, test::EncodeJpeg(64, 48, [](int x, int y) { return uint32_t(x * 4 + y); }), 1000,
        std::string("Exif\0\0", 6));
    // One row per newer format: a header declaring far more than its bytes,
    // and animations whose frames lie beyond the picture.
    const std::vector<std::pair<std::string, std::string>> formats = {
        {"GIF screen of 65535 x 65535",
         file("screen.gif", hostile::TinyFramesGif(65535, 65535, 1))},
        {"GIF of 100,000 frames of 1 x 1",
         file("frames.gif", hostile::TinyFramesGif(1, 1, 100'000))},
        {"GIF of 10,000 frames beyond its 16 x 16 screen",
         file("offscreen.gif", hostile::OffScreenGif(16, 16, 65000, 65000, 10'000))},
        {"WebP declaring 16384 x 16384",
         file("declared.webp", hostile::DeclaredWebp(16384, 16384))},
        {"WebP animation, frame beyond the canvas",
         file("offcanvas.webp", hostile::OffCanvasWebp(16, 16, 60000, 60000))},
        {"TIFF declaring 40000 x 40000",
         file("declared.tif", hostile::GreyTiff(40000, 40000, 40000, 0))},
        {"TIFF 2000 x 2000, strips past the end",
         file("strips.tif", hostile::GreyTiff(2000, 2000, 16, 0))},
        {"AVIF declaring 50000 x 50000",
         file("declared.avif", hostile::DeclaredIso(true, 50000, 50000))},
        {"HEIF declaring 50000 x 50000",
         file("declared.heic", hostile::DeclaredIso(false, 50000, 50000))},
        {"JPEG XL declaring 50000 x 50000",
         file("declared.jxl", hostile::DeclaredJxl(50000, 50000))},
        {"JPEG XL of 1,000 frames beyond the canvas",
         file("offcanvas.jxl", hostile::OffCanvasJxl(16, 16, 1 << 20, -(1 << 20), 1000))},
    };
    std::printf("files: %s %ju B, %s %ju B, %s %ju B, %s %ju B, %s %ju B\n\n", jpeg.c_str(),
                uintmax_t(fs::file_size(jpeg)), png.c_str(), uintmax_t(fs::file_size(png)),
                scans.c_str(), uintmax_t(fs::file_size(scans)), scansBig.c_str(),
                uintmax_t(fs::file_size(scansBig)), rle.c_str(), uintmax_t(fs::file_size(rle)));
    std::fflush(stdout); // or each child's copy of the buffer is written again

    // Folders of tiny pictures for the command lines and the scan.
    const std::string pixel = std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0", 14) +
                              std::string("\x28\0\0\0\1\0\0\0\1\0\0\0\1\0\x18\0", 16) +
                              std::string(24, '\0') + std::string("\x10\x20\x30\0", 4);
    auto folder = [&](const std::string& name, int count) {
        const fs::path f = dir / name;
        fs::create_directories(f);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            char n[16];
            std::snprintf(n, sizeof n, "%06d.bmp", count - 1 - i); // listed in reverse
            names.push_back((f / n).string());
            hostile::WriteFile(names.back(), pixel);
        }
        return names;
    };
    const std::vector<std::string> two = folder("q2000", 2000);
    const std::vector<std::string> many = folder("s20000", 20000);
    folder("scan10000", 10000);
    folder("scan100000", 100000);

    std::printf("| case | program | exit | s | peak MiB |\n|---|---|---|---|---|\n");
    const std::string dump = "--dump-buffer=/dev/null";
    for (const std::string& qel : programs) {
        Row("JPEG 26000 x 26000 progressive 4:4:4", qel, Run(qel, {dump, jpeg}));
        Row("PNG 699,000,000 x 1 RGB", qel, Run(qel, {dump, png}));
        Row("JPEG 1024 x 1024, one AC scan 10,000 times", qel, Run(qel, {dump, scans}));
        Row("JPEG 4096 x 4096, one AC scan 10,000 times", qel, Run(qel, {dump, scansBig}));
        Row("JPEG 64 x 48, 1,000 APP1 markers of 64 KB", qel, Run(qel, {dump, markers}));
        Row("RLE8 26000 x 26000, --dump-picture", qel, Run(qel, {"--dump-picture=/dev/null", rle}));
        std::vector<std::string> q = {"-q", dump};
        q.insert(q.end(), two.begin(), two.end());
        Row("-q, 2,000 pictures of one folder", qel, Run(qel, q));
        std::vector<std::string> s = {"-s", dump};
        s.insert(s.end(), many.begin(), many.end());
        Row("-s, 20,000 arguments", qel, Run(qel, s));
        Row("folder of 10,000 files", qel, Run(qel, {dump, (dir / "scan10000").string()}));
        Row("folder of 100,000 files", qel, Run(qel, {dump, (dir / "scan100000").string()}));
        for (const auto& [what, path] : formats)
            Row(what + " (" + std::to_string(fs::file_size(path)) + " B)", qel,
                Run(qel, {dump, path}));
    }

    // The RLE bitmap's paint, as the codes stood in the buffer before and as
    // they stand now, expanded at load.
    Row("RLE8 26000 x 26000: two paints of the codes", "(codes in the buffer)", InChild([&] {
            const std::string bytes = hostile::RleBmp(26000, 26000);
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
            const size_t off = 14 + 40 + 1024;
            return PaintTwice(p + 14, off - 14, p + off, bytes.size() - off, 26000, 26000);
        }));
    Row("RLE8 26000 x 26000: load, then two paints", "(expanded at load)", InChild([&] {
            BitmapViewClass v;
            v.FileName = rle;
            if (v.LoadBmp().IsFailed()) return 2;
            const uint8_t* p = v.Picture.Data();
            return PaintTwice(p + pic::Info, pic::Bits - pic::Info, p + pic::Bits,
                              size_t(v.Picture.BitsLength), v.Picture.PictureWidth(),
                              v.Picture.PictureHeight());
        }));
    fs::remove_all(dir);
    return 0;
}
