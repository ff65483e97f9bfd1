// A JPEG's lasting scaled decode: its reduced copy at the fitted size against
// the reduced copy of the whole decode, at every reduction that lasts.
#include "core/GraphData.h"
#include "core/ReducedCopy.h"
#include "core/ShownSize.h"
#include "tests/support/JpegFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace qel;

namespace {

// The fitted reduced copy of name decoded for a pane of w x h: whole, or
// scaled and lasting; for a pane it fits in, its size only.
struct Fitted {
    std::vector<uint8_t> Rows; // the copy's bottom-up rows
    int Width = 0, Height = 0;
    int Reduction = 1; // of the decode; 1 for the whole
};

Fitted FitDecode(const std::string& name, int paneW, int paneH, bool scaled) {
    GraphDataClass v;
    v.AddArgument(name);
    v.SelectFirst();
    LoadRequest request = v.CurrentRequest();
    if (scaled) {
        request.FirstLook = ShownAt{true, paneW, paneH, 100};
        request.Lasting = request.NoFirstLook = true;
    }
    PictureBuffer p;
    Fitted f;
    if (!v.LoadCurrent(p, request).IsDone()) {
        ADD_FAILURE() << name << ": not decoded";
        return f;
    }
    const int64_t w = p.FullWidth ? p.FullWidth : p.PictureWidth();
    const int64_t h = p.FullHeight ? p.FullHeight : p.PictureHeight();
    f.Reduction = p.FullWidth ? int((w + p.PictureWidth() - 1) / p.PictureWidth()) : 1;
    const int32_t percent = FitPercent(w, h, paneW, paneH);
    p.SetShownSize(ScaledSize(w, percent), ScaledSize(h, percent));
    f.Width = int(w);
    f.Height = int(h);
    if (paneW >= w && paneH >= h) return f; // the size only
    ReducedCopy copy;
    const PictureBuffer* shown = copy.Build(p, INT64_MAX) ? copy.Ready(p) : nullptr;
    if (!shown) {
        ADD_FAILURE() << name << ": no reduced copy";
        return f;
    }
    f.Width = shown->PictureWidth();
    f.Height = shown->PictureHeight();
    f.Rows.assign(shown->Bits(), shown->Bits() + shown->BitsLength);
    return f;
}

// Peak signal to noise ratio of the samples of a against b, in dB (row padding left out).
double Psnr(const Fitted& a, const Fitted& b) {
    const int64_t row = (int64_t(a.Width) * 3 + 3) / 4 * 4;
    double sum = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int64_t i = 0; i < int64_t(a.Width) * 3; ++i) {
            const double d = double(a.Rows[size_t(y * row + i)]) - b.Rows[size_t(y * row + i)];
            sum += d * d;
        }
    const double mse = sum / (double(a.Width) * a.Height * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Fine grain over smooth colour, as a photograph has.
uint32_t Grain(int x, int y) {
    const uint32_t n = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) % 41;
    const int r = int(127 + 100 * std::sin(x / 90.0)) + int(n) - 20;
    const int g = int(127 + 100 * std::cos(y / 70.0)) + int(n / 2) - 10;
    const int b = int(127 + 90 * std::sin((x + y) / 150.0));
    auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

} // namespace

TEST(ScaledDecode, ItsFittedCopyIsThatOfTheWholeAtEveryReductionThatLasts) {
    const std::string dir = testing::TempDir();
    const struct {
        const char* name;
        test::JpegForm form;
    } pictures[] = {
        {"grain_progressive.jpg", {.Progressive = true}},
        {"grain_baseline.jpg", {}},
        {"grain_444.jpg", {.FullChroma = true}},
    };
    constexpr int W = 2400, H = 1600;
    for (const auto& p : pictures) {
        const std::string file = dir + p.name;
        {
            std::ofstream out(file, std::ios::binary);
            out << test::EncodeJpeg(W, H, Grain, p.form);
        }
        // The largest panes each reduction still lasts for: the decode
        // closest to the shown size, where the two copies differ most.
        for (int d : {2, 4, 8}) {
            const int paneW = (W / d) * 5 / 8, paneH = (H / d) * 5 / 8;
            ASSERT_EQ(LastingReductionFor(W, H, {true, paneW, paneH, 100}), d);
            const Fitted whole = FitDecode(file, paneW, paneH, false);
            const Fitted scaled = FitDecode(file, paneW, paneH, true);
            ASSERT_EQ(scaled.Reduction, d) << p.name;
            ASSERT_EQ(scaled.Width, whole.Width) << p.name;
            ASSERT_EQ(scaled.Height, whole.Height) << p.name;
            EXPECT_GE(Psnr(scaled, whole), 45.0) << p.name << " at 1/" << d;
        }
        std::remove(file.c_str());
    }
}

// The benchmark's photographs (QEL_PHOTOS, from get-photos.sh) fitted into
// its 1280 x 960 pane: those whose scaled decode lasts.
TEST(ScaledDecode, ThePhotographsFittedAsTheBenchmarkShowsThem) {
    const char* photos = std::getenv("QEL_PHOTOS");
    if (!photos || !std::filesystem::is_directory(photos)) GTEST_SKIP() << "no QEL_PHOTOS";
    for (const auto& e : std::filesystem::directory_iterator(photos)) {
        if (e.path().extension() != ".jpg") continue;
        const std::string file = e.path().string();
        const Fitted whole = FitDecode(file, 1280, 960, false);
        const Fitted scaled = FitDecode(file, 1280, 960, true);
        if (scaled.Reduction == 1) continue; // decoded whole
        ASSERT_EQ(scaled.Width, whole.Width) << file;
        const double psnr = Psnr(scaled, whole);
        RecordProperty(e.path().filename().string(), std::to_string(psnr));
        EXPECT_GE(psnr, 45.0) << file << " at 1/" << scaled.Reduction;
    }
}
