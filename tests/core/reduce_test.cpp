// The reduced copy: area averaging against a plain reference, the forms it
// reads, building in steps, and when a copy is wanted at all.
#include "core/ReducedCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

using namespace qel;

namespace {

enum class Form { Bottom24, TopDown24, Table8 };

// A colour table that is no ramp: entry i is (blue, green, red) = (255 - i, i / 2, i).
void OddTable(GreyPalette& t) {
    for (int i = 0; i < 256; ++i) {
        t[i][0] = uint8_t(255 - i);
        t[i][1] = uint8_t(i / 2);
        t[i][2] = uint8_t(i);
        t[i][3] = 0;
    }
}

// w x h in the given form; for Table8 the value is the blue byte's index.
void Make(PictureBuffer& p, Form form, int w, int h,
          const std::function<uint8_t(int, int, int)>& v) {
    if (form == Form::Table8) {
        GreyPalette t;
        OddTable(t);
        p.PrepareBitmap8(w, h, DefaultMaxPixels, t);
    } else {
        p.PrepareBitmap24(w, h, DefaultMaxPixels);
    }
    const int bytes = form == Form::Table8 ? 1 : 3;
    const int64_t row = (int64_t(w) * bytes + 3) / 4 * 4;
    for (int y = 0; y < h; ++y) {
        // Stored rows go bottom-up unless the header says top-down.
        uint8_t* line = p.Bits() + (form == Form::TopDown24 ? y : h - 1 - y) * row;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bytes; ++c)
                line[x * bytes + c] = v(x, y, c);
    }
    if (form == Form::TopDown24) {
        pic::Put32(p.Data() + pic::Info, 8, -h);
        pic::Put32(p.Data(), pic::PictureHeight, -h);
    }
}

// Copy pixel (x, y), y from the top, channel c (blue, green, red).
int CopyAt(const PictureBuffer& copy, int x, int y, int c) {
    const int w = copy.PictureWidth(), h = copy.PictureHeight();
    const int64_t row = (int64_t(w) * 3 + 3) / 4 * 4;
    return copy.Bits()[(h - 1 - y) * row + x * 3 + c];
}

// The mean of what copy pixel (x, y) covers, straight from the definition.
double Mean(int w, int h, int cw, int ch, int x, int y, int c,
            const std::function<double(int, int, int)>& value) {
    auto cover = [](int i, int n, int m, int j) { // picture pixel j under copy pixel i, in 1/m
        const int64_t lo = int64_t(i) * n, hi = lo + n;
        return double(std::max<int64_t>(0, std::min<int64_t>(hi, int64_t(j + 1) * m) -
                                               std::max<int64_t>(lo, int64_t(j) * m)));
    };
    double sum = 0;
    for (int py = y * h / ch; py <= ((y + 1) * h - 1) / ch; ++py)
        for (int px = x * w / cw; px <= ((x + 1) * w - 1) / cw; ++px)
            sum += cover(x, w, cw, px) * cover(y, h, ch, py) * value(px, py, c);
    return sum / (double(w) * h);
}

const PictureBuffer& Built(ReducedCopy& copy, const PictureBuffer& p) {
    EXPECT_TRUE(copy.Build(p, INT64_MAX));
    const PictureBuffer* c = copy.Ready(p);
    if (!c) {
        ADD_FAILURE() << "no copy";
        return p;
    }
    EXPECT_EQ(c->PictureWidth(), p.ShownWidth());
    EXPECT_EQ(c->PictureHeight(), p.ShownHeight());
    return *c;
}

} // namespace

TEST(ReducedCopy, ACheckerboardAtHalfIsEvenGreyInEveryForm) {
    for (Form form : {Form::Bottom24, Form::TopDown24, Form::Table8}) {
        PictureBuffer p;
        GreyPalette ramp;
        for (int i = 0; i < 256; ++i)
            ramp[i][0] = ramp[i][1] = ramp[i][2] = ramp[i][3] = uint8_t(i);
        Make(p, form, 64, 48, [](int x, int y, int) { return uint8_t((x + y) % 2 ? 255 : 0); });
        if (form == Form::Table8) p.SetColourTable(ramp);
        p.SetShownSize(32, 24);
        ReducedCopy copy;
        const PictureBuffer& c = Built(copy, p);
        int off = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    off += std::abs(2 * CopyAt(c, x, y, ch) - 255) > 2;
        EXPECT_EQ(off, 0) << int(form);
    }
}

TEST(ReducedCopy, EveryPixelIsTheMeanOfWhatItCovers) {
    struct Case {
        Form form;
        int w, h, cw, ch;
    } cases[] = {
        {Form::Bottom24, 103, 77, 50, 37},  // ratios of about 2.06
        {Form::Bottom24, 1000, 9, 333, 3},  // wide rows: the vector loops and their tails
        {Form::TopDown24, 61, 45, 60, 44},  // just below 100 %
        {Form::Bottom24, 103, 77, 103, 40}, // columns kept, rows reduced
        {Form::Bottom24, 40, 30, 1, 1},     // the whole picture in one pixel
        {Form::Table8, 103, 77, 31, 23},    // through an odd colour table
        {Form::Table8, 1001, 5, 999, 4},
    };
    std::mt19937 random(18);
    for (const Case& k : cases) {
        std::vector<uint8_t> values(size_t(k.w) * k.h * 3);
        for (uint8_t& b : values)
            b = uint8_t(random());
        auto stored = [&](int x, int y, int c) { return values[(size_t(y) * k.w + x) * 3 + c]; };
        PictureBuffer p;
        Make(p, k.form, k.w, k.h, stored);
        GreyPalette table;
        OddTable(table);
        auto shown = [&](int x, int y, int c) {
            return double(k.form == Form::Table8 ? table[stored(x, y, 0)][c] : stored(x, y, c));
        };
        p.SetShownSize(k.cw, k.ch);
        ReducedCopy copy;
        const PictureBuffer& c = Built(copy, p);
        int off = 0;
        for (int y = 0; y < k.ch; ++y)
            for (int x = 0; x < k.cw; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    off += std::abs(CopyAt(c, x, y, ch) -
                                    Mean(k.w, k.h, k.cw, k.ch, x, y, ch, shown)) > 0.51;
        EXPECT_EQ(off, 0) << k.w << "x" << k.h << " to " << k.cw << "x" << k.ch;
    }
}

TEST(ReducedCopy, StepsGiveTheSameCopyAndANewPictureStartsOver) {
    PictureBuffer p;
    Make(p, Form::Bottom24, 300, 200,
         [](int x, int y, int c) { return uint8_t(x * 3 + y * 5 + c); });
    p.SetShownSize(70, 45);
    ReducedCopy whole, steps;
    const PictureBuffer& all = Built(whole, p);
    int calls = 0;
    while (!steps.Build(p, 300 * 10)) { // about ten picture rows a step
        EXPECT_EQ(steps.Ready(p), nullptr);
        ++calls;
    }
    EXPECT_GT(calls, 10);
    ASSERT_NE(steps.Ready(p), nullptr);
    EXPECT_EQ(std::memcmp(steps.Ready(p)->Bits(), all.Bits(), size_t(all.BitsLength)), 0);

    // Another shown size, or the same buffer loaded again, is another copy.
    p.SetShownSize(71, 45);
    EXPECT_EQ(whole.Ready(p), nullptr);
    p.SetShownSize(70, 45);
    EXPECT_NE(whole.Ready(p), nullptr);
    p.PrepareBitmap24(300, 200, DefaultMaxPixels);
    EXPECT_EQ(whole.Ready(p), nullptr);
    whole.Clear();
    EXPECT_EQ(whole.Ready(p), nullptr);
}

TEST(ReducedCopy, OnlyBelowThePicturesOwnSize) {
    struct Case {
        int cw, ch;
        bool wanted;
    } cases[] = {
        {100, 80, false}, // 100 %
        {200, 160, false}, {99, 79, true}, {100, 79, true}, {0, 0, false}, {50, 0, false},
    };
    PictureBuffer p;
    Make(p, Form::Bottom24, 100, 80, [](int, int, int) { return uint8_t(7); });
    for (const Case& k : cases) {
        p.SetShownSize(k.cw, k.ch);
        EXPECT_EQ(ReducedCopy::Wanted(p), k.wanted) << k.cw << "x" << k.ch;
        ReducedCopy copy;
        EXPECT_TRUE(copy.Build(p, INT64_MAX)); // nothing left to do either way
        EXPECT_EQ(copy.Ready(p) != nullptr, k.wanted);
    }
}
