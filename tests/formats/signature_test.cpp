// Which reader the first bytes of a file name.
#include "core/AvifReader.h"
#include "core/HeifReader.h"
#include "core/JxlReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace qel;

namespace {

// Heads of files are built by hand and each is put to all three LooksLike functions, with the
// answers expected from every one, so a format claimed by two readers fails. Ftyp writes a
// big-endian size, the type, the major brand, four zero bytes and the compatible brands; the size
// includes its own 8-byte header, so two compatible brands make 16 + 8 = 24.
std::string Ftyp(const std::string& major, const std::string& compatible) {
    const std::string body = major + std::string(4, '\0') + compatible;
    const uint32_t size = uint32_t(body.size() + 8);
    return std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} + "ftyp" +
           body;
}

} // namespace

TEST(Signatures, EachFormatByItsFirstBytes) {
    // The length is given because the text starts with zero bytes, which would otherwise end it at
    // once.
    const std::string jxlBox("\0\0\0\x0cJXL \r\n\x87\n", 12);
    struct Case {
        const char* what;
        std::string head;
        bool avif, heif, jxl;
    } cases[] = {
        {"AVIF still", Ftyp("avif", "mif1miaf"), true, false, false},
        {"AVIF sequence", Ftyp("avis", "msf1"), true, false, false},
        {"AV1 in a codec-neutral file", Ftyp("mif1", "mif1avif"), true, false, false},
        {"HEIC", Ftyp("heic", "mif1heic"), false, true, false},
        {"HEIC sequence", Ftyp("msf1", "msf1hevc"), false, true, false},
        {"codec-neutral HEIF", Ftyp("mif1", "mif1"), false, true, false},
        {"the major brand decides", Ftyp("heic", "avif"), false, true, false},
        {"an MP4 video", Ftyp("isom", "isomiso2mp41"), false, false, false},
        {"brands beyond the box are not read", Ftyp("isom", "") + "avifavif", false, false, false},
        {"JPEG XL codestream", std::string("\xff\x0a\xfa\x7f", 4), false, false, true},
        {"JPEG XL container", jxlBox + "ftypjxl ", false, false, true},
        {"JPEG", std::string("\xff\xd8\xff\xe0", 4), false, false, false},
        {"PNG", std::string("\x89PNG\r\n\x1a\n", 8), false, false, false},
        {"a cut ftyp", Ftyp("avif", "mif1").substr(0, 12), false, false, false},
        {"nothing", "", false, false, false},
    };
    // The cut head keeps its avif major brand but holds 12 of the 20 bytes its size declares, so
    // it must match nothing.
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.head.data());
        EXPECT_EQ(LooksLikeAvif(p, c.head.size()), c.avif) << c.what;
        EXPECT_EQ(LooksLikeHeif(p, c.head.size()), c.heif) << c.what;
        EXPECT_EQ(LooksLikeJxl(p, c.head.size()), c.jxl) << c.what;
    }
}
