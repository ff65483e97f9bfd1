// Peak memory of the viewer stepping a folder of large photographs with
// Page Down, held at their shown size against decoded whole; each run in a
// process of its own.
#include "tests/app/ViewerRun.h"
#include "tests/support/JpegFile.h"
#include "tests/support/ProgramRun.h"

#include <cstdlib>
#include <string>
#include <fstream>

using namespace qel::test;

namespace {

// Cheap to encode at tens of megapixels: bands and a grain.
uint32_t Bands(int x, int y) {
    const uint32_t v = uint32_t((x / 40 + y / 30) % 200 + (x * 7 + y * 13) % 17);
    return v << 16 | (255 - v) << 8 | uint32_t((x + y) / 50 % 256);
}

// The peak resident size of the viewer stepping folder with Page Down in
// a 1280 x 960 window, in KiB.
long SteppingPeak(const TempTree& t, const std::string& folder, int steps, bool scaled) {
    std::string script = "idle\n";
    for (int i = 0; i < steps; ++i)
        script += "key PageDown\nidle\n";
    std::ofstream(t.Path("steps.txt")) << script;
    if (!scaled) setenv("QEL_SCALED_DECODE", "0", 1);
    // A sanitizer's quarantine keeps freed blocks, which the viewer gave back.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanBefore = asan ? asan : "";
    setenv("ASAN_OPTIONS",
           (asanBefore + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
    const Outcome o =
        RunProgram({QEL_BINARY, "--backend=headless", "--desktop=1707x1280",
                    "--script=" + t.Path("steps.txt"), "--config=" + t.Path("qelcfg.xml"), folder},
                   t.Path("viewer.out"), t.Path("viewer.err"));
    unsetenv("QEL_SCALED_DECODE");
    if (asan)
        setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    EXPECT_EQ(o.code, 0) << o.err;
    return o.peakKiB;
}

} // namespace

TEST(ShownResolution, SteppingLargePhotographsStaysWithinItsMemory) {
    TempTree t;
    t.File("small/a.bmp", Bmp24(40, 30, Flat));
    for (const char* name : {"large/a.jpg", "large/b.jpg", "large/c.jpg", "large/d.jpg"})
        t.File(name, EncodeJpeg(5200, 3900, Bands));
    const long base = SteppingPeak(t, t.Path("small"), 4, true);
    const long scaled = SteppingPeak(t, t.Path("large"), 8, true) - base;
    const long whole = SteppingPeak(t, t.Path("large"), 8, false) - base;
    RecordProperty("scaled_KiB", std::to_string(scaled));
    RecordProperty("whole_KiB", std::to_string(whole));
    // The shown picture's 1/2 decode (15 MB) and the neighbours' reduced
    // copies (3.5 MB each), where the whole pictures take 61 MB each.
    EXPECT_LT(scaled, 90 * 1024) << "KiB above the viewer's own, " << whole << " decoded whole";
    EXPECT_GT(whole, 2 * scaled) << "KiB decoded whole, " << scaled << " scaled";
}
