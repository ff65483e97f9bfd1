// FreeType rendering of the default face (DejaVu Sans) at the sizes asked for.
#include "platform/pm/Font.h"
#include "platform/pm/System.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>

namespace pm {

// Turns text into characters and draws them from cached FreeType glyphs. Text is decoded first; a
// font name then leads to a shared font object, made on first use, which renders a glyph the first
// time it is measured or drawn. The font cache's lock is held while a font is constructed, so code
// that runs during construction must not take it. If no face can be opened, estimated metrics keep
// layout working and no glyphs are drawn. Clearing the cache ends the font references handed out
// before.
std::vector<TextChar> DecodeText(const char* text, size_t bytes) {
    std::vector<TextChar> out;
    out.reserve(bytes);
    auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < bytes) {
        unsigned c = p[i];
        int extra = c >= 0xF0 && c < 0xF8   ? 3
                    : c >= 0xE0 && c < 0xF0 ? 2
                    : c >= 0xC2 && c < 0xE0 ? 1
                                            : 0;
        if (extra && i + size_t(extra) < bytes) {
            // Keeps the lead byte's payload bits: C3 A9 gives 0xC3 & 0x1F = 3, then 3 << 6 | 0x29
            // = 0xE9.
            char32_t code = c & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; ok && k <= extra; ++k) {
                unsigned b = p[i + size_t(k)];
                ok = (b & 0xC0) == 0x80;
                code = code << 6 | (b & 0x3F);
            }
            if (ok && code >= 0x80 && code <= 0x10FFFF) {
                out.push_back({code, i});
                i += size_t(extra) + 1;
                continue;
            }
        }
        out.push_back({char32_t(c), i});
        // Moves on by one byte, so what follows a broken lead byte is examined in its own right.
        ++i;
    }
    return out;
}

namespace {

// The cache's library, made with its first face; the caller holds the cache's lock.
FT_Library Library() {
    FontCache& c = Sys().Fonts;
    if (!c.Library) {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) == 0) c.Library = l;
    }
    return static_cast<FT_Library>(c.Library);
}

bool Exists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FacePath(bool bold) {
    std::string found;
    if (FcInit()) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        if (FcPattern* m = FcFontMatch(nullptr, pat, &res)) {
            FcChar8* file = nullptr;
            // The string belongs to the matched pattern, so it is copied before that pattern is
            // destroyed.
            if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file)
                found = reinterpret_cast<const char*>(file);
            FcPatternDestroy(m);
        }
        FcPatternDestroy(pat);
        FcFini(); // only this lookup uses fontconfig; release its caches
    }
    if (Exists(found)) return found;
    std::string fixed = bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                             : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (Exists(fixed)) return fixed;
    // Without a bold file the regular one is used; the second call has bold false, so the
    // recursion ends there.
    return bold ? FacePath(false) : std::string();
}

} // namespace

Font& Font::Get(const std::string& nameSize) {
    int points = 9;
    size_t dot = nameSize.find('.');
    // At most three digits are accepted, which keeps stoi in range; a name without a leading size
    // stays at 9 points.
    if (dot != std::string::npos && dot > 0 && dot <= 3 &&
        std::all_of(nameSize.begin(), nameSize.begin() + long(dot),
                    [](char c) { return std::isdigit(uint8_t(c)); }))
        points = std::stoi(nameSize.substr(0, dot));
    points = std::clamp(points, 4, 72);
    bool bold = nameSize.find("Bold") != std::string::npos;
    int px = int(std::lround(points * 96.0 / 72.0));
    FontCache& c = Sys().Fonts;
    std::lock_guard<std::mutex> g(c.Lock);
    // The key is weight and pixel size, so names that differ just in family share one font.
    // "10.Helv Bold" gives 10 * 96 / 72 = 13.33, hence the bold font at 13 pixels.
    auto& f = c.Faces[{bold, px}];
    if (!f) f.reset(new Font(bold, px));
    return *f;
}

void FontCache::Clear() {
    std::lock_guard<std::mutex> g(Lock);
    Faces.clear(); // the faces before the library that made them
    if (Library) FT_Done_FreeType(static_cast<FT_Library>(Library));
    Library = nullptr;
}

Font::Font(bool bold, int pixels) : Pixels(pixels) {
    // Estimates for a missing face, rounded up: 12 pixels give (1116 + 99) / 100 = 12 and (288 +
    // 99) / 100 = 3.
    AscentPx = (pixels * 93 + 99) / 100;
    DescentPx = (pixels * 24 + 99) / 100;
    FT_Library lib = Library();
    std::string path = FacePath(bold);
    FT_Face face = nullptr;
    if (lib && !path.empty() && FT_New_Face(lib, path.c_str(), 0, &face) == 0) {
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) == 0) {
            Face = face;
            // FreeType reports these in 1/64 pixel, with the descender negative below the
            // baseline. Adding 63 before the shift rounds up, so 717 (11.2 pixels) becomes 12.
            AscentPx = int((face->size->metrics.ascender + 63) >> 6);
            DescentPx = int((-face->size->metrics.descender + 63) >> 6);
        } else
            FT_Done_Face(face);
    }
}

Font::~Font() {
    if (Face) FT_Done_Face(static_cast<FT_Face>(Face));
}

// Looks the code up in a sorted vector and renders it on a miss. An insertion may move the
// entries, so the returned reference holds just until the next Load.
const Font::Glyph& Font::Load(char32_t c) {
    auto it = std::lower_bound(Cache.begin(), Cache.end(), c,
                               [](const auto& e, char32_t k) { return e.first < k; });
    if (it != Cache.end() && it->first == c) return it->second;
    Glyph g;
    g.Advance = (Pixels * 6 + 5) / 10;
    if (auto* face = static_cast<FT_Face>(Face)) {
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.Advance = int((slot->advance.x + 32) >> 6);
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
                g.Left = slot->bitmap_left;
                g.Top = slot->bitmap_top;
                g.Width = int(bm.width);
                g.Rows = int(bm.rows);
                g.Coverage.resize(size_t(g.Width) * size_t(g.Rows));
                // Rows are copied one at a time because the bitmap's pitch may differ from its
                // width, while Coverage is packed.
                for (int r = 0; r < g.Rows; ++r)
                    std::copy_n(bm.buffer + long(r) * bm.pitch, g.Width,
                                g.Coverage.begin() + long(r) * g.Width);
            }
        }
    }
    return Cache.insert(it, {c, std::move(g)})->second;
}

int Font::Advance(char32_t c) {
    return Load(c).Advance;
}

int Font::Width(const std::vector<TextChar>& text, size_t from, size_t to) {
    int w = 0;
    to = std::min(to, text.size());
    for (size_t i = from; i < to; ++i)
        w += Advance(text[i].Code);
    return w;
}

void Font::Draw(uint32_t* pixels, int32_t width, int32_t height, const RECTL& clip, int32_t x,
                int32_t y, const std::vector<TextChar>& text, size_t from, size_t to,
                uint32_t rgb) {
    RECTL c{std::max<LONG>(clip.xLeft, 0), std::max<LONG>(clip.yBottom, 0),
            std::min<LONG>(clip.xRight, width), std::min<LONG>(clip.yTop, height)};
    if (c.xLeft >= c.xRight || c.yBottom >= c.yTop) return;
    const int fr = int(rgb >> 16 & 0xFF), fg = int(rgb >> 8 & 0xFF), fb = int(rgb & 0xFF);
    to = std::min(to, text.size());
    int pen = x;
    for (size_t i = from; i < to; ++i) {
        const Glyph& g = Load(text[i].Code);
        for (int r = 0; r < g.Rows; ++r) {
            // Top counts the rows above the baseline: with y = 20 and Top = 9, the glyph's first
            // row lands at 28 and its row 8 at 20.
            int py = y + g.Top - 1 - r;
            if (py < c.yBottom || py >= c.yTop) continue;
            uint32_t* row = pixels + size_t(height - 1 - py) * size_t(width);
            for (int col = 0; col < g.Width; ++col) {
                int px = pen + g.Left + col;
                if (px < c.xLeft || px >= c.xRight) continue;
                int a = g.Coverage[size_t(r) * size_t(g.Width) + size_t(col)];
                if (!a) continue;
                uint32_t d = row[px];
                int dr = int(d >> 16 & 0xFF), dg = int(d >> 8 & 0xFF), db = int(d & 0xFF);
                // Moves the channel towards the text colour by a/255, in signed arithmetic because
                // the difference may be negative. At a = 255 the text colour replaces the pixel
                // exactly; from 0 towards 255, a = 128 gives 128.
                dr += (fr - dr) * a / 255;
                dg += (fg - dg) * a / 255;
                db += (fb - db) * a / 255;
                row[px] = uint32_t(dr) << 16 | uint32_t(dg) << 8 | uint32_t(db);
            }
        }
        pen += g.Advance;
    }
}

} // namespace pm
