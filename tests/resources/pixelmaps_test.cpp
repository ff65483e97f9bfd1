#include "resources/pixmap/PixFile.h"
#include "resources/PixelMaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using qel::res::FindPixelMap;
using qel::res::PixelMap;
using qel::res::PixelMaps;
namespace pix = qel::res::pix;

namespace {

const uint32_t ToolbarIds[] = {12001, 12002, 12003, 12004, 12005, 12006,
                               12007, 12008, 12009, 12010, 12012, 12013};

bool IsBackground(const PixelMap& m, int x, int y) {
    return std::memcmp(m.Rgb + (size_t(y) * m.Width + x) * 3, pix::BackgroundRgb, 3) == 0;
}

} // namespace

TEST(PixelMaps, EveryRequiredPictureWithItsSize) {
    struct Want {
        uint32_t id;
        int32_t width, height;
    };
    std::vector<Want> wants = {{11000, 32, 32}};
    for (uint32_t id : ToolbarIds)
        wants.push_back({id, 22, 22});
    for (const Want& w : wants) {
        const PixelMap* m = FindPixelMap(w.id);
        ASSERT_NE(m, nullptr) << w.id;
        EXPECT_EQ(m->Id, w.id);
        EXPECT_EQ(m->Width, w.width) << w.id;
        EXPECT_EQ(m->Height, w.height) << w.id;
    }
    // 12011 (full screen) has no button and so no picture.
    for (uint32_t id : {0u, 11999u, 12011u, 12014u, 0xFFFFFFFFu})
        EXPECT_EQ(FindPixelMap(id), nullptr) << id;
}

// The tables must hold exactly what the text maps say: a converter that drops
// a row or swaps channels would still give the right sizes.
TEST(PixelMaps, DataMatchesTheTextMaps) {
    std::set<uint32_t> seen;
    for (const auto& entry : std::filesystem::directory_iterator(QEL_PIXMAP_DIR)) {
        if (entry.path().extension() != ".pix") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        auto result = pix::Parse(text.str());
        ASSERT_TRUE(std::holds_alternative<pix::Image>(result)) << entry.path();
        const pix::Image& image = std::get<pix::Image>(result);
        const PixelMap* m = FindPixelMap(image.Id);
        ASSERT_NE(m, nullptr) << entry.path();
        ASSERT_EQ(m->Width, image.Width);
        ASSERT_EQ(m->Height, image.Height);
        EXPECT_EQ(std::memcmp(m->Rgb, image.Rgb.data(), image.Rgb.size()), 0) << entry.path();
        seen.insert(image.Id);
    }
    EXPECT_EQ(seen.size(), PixelMaps().size());
}

// The button draws its hover and press edge on the bitmap's outermost pixels,
// so a picture must leave that ring in the toolbar grey; and two buttons that
// look the same would be a copy left unfinished.
TEST(PixelMaps, ToolbarPicturesKeepTheEdgeFreeAndDiffer) {
    for (uint32_t id : ToolbarIds) {
        const PixelMap& m = *FindPixelMap(id);
        for (int i = 0; i < m.Width; ++i) {
            EXPECT_TRUE(IsBackground(m, i, 0) && IsBackground(m, i, m.Height - 1))
                << id << " column " << i;
            EXPECT_TRUE(IsBackground(m, 0, i) && IsBackground(m, m.Width - 1, i))
                << id << " row " << i;
        }
        int drawn = 0;
        for (int y = 0; y < m.Height; ++y)
            for (int x = 0; x < m.Width; ++x)
                drawn += !IsBackground(m, x, y);
        EXPECT_GT(drawn, m.Width * m.Height / 8) << id << " is too faint to read";
        for (uint32_t other : ToolbarIds) {
            if (other <= id) continue;
            EXPECT_NE(std::memcmp(m.Rgb, FindPixelMap(other)->Rgb, size_t(m.Width) * m.Height * 3),
                      0)
                << id << " and " << other << " are the same picture";
        }
    }
}
