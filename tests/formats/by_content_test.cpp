// The list's names for the new formats, and a file read by the reader its
// content names when its name says another format.
#include "core/GraphData.h"
#include "tests/formats/Fixtures.h"
#include "tests/formats/MakePictures.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempTree.h"
#include "tests/support/UprightPixels.h"

#include <gtest/gtest.h>

using namespace qel;

TEST(FormatNames, FolderBringsInTheNewFormatsByName) {
    test::TempTree t;
    // The names mix upper and lower case and put the format in the middle as well as at the end:
    // e.tif.bak and l.jxl.txt must be listed. f.txt must be left out, and so must m.avi, although
    // its ending is the start of avif.
    for (const char* name : {"a.gif", "b.WebP", "c.tif", "d.TIFF", "e.tif.bak", "f.txt", "g.giff",
                             "h.avif", "i.HEIC", "j.heif", "k.JXL", "l.jxl.txt", "m.avi"})
        t.File(std::string("p/") + name);
    GraphDataClass v;
    // Gives the list a fixed order, whatever order the file system returns the names in.
    v.SortNames = true;
    v.AddArgument(t.Path("p"));
    std::vector<std::pair<std::string, PictureKinds>> listed;
    for (const TNameElement& e : v.Names)
        listed.emplace_back(e.SearchRecord.Name, e.PictureKind);
    // Checks names, kinds and order together: 11 of the 13 files, with their names' case kept.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, PictureKinds>>{
                          {"a.gif", PictureKinds::Gif},
                          {"b.WebP", PictureKinds::Webp},
                          {"c.tif", PictureKinds::Tiff},
                          {"d.TIFF", PictureKinds::Tiff},
                          {"e.tif.bak", PictureKinds::Tiff},
                          {"g.giff", PictureKinds::Gif},
                          {"h.avif", PictureKinds::Avif},
                          {"i.HEIC", PictureKinds::Heif},
                          {"j.heif", PictureKinds::Heif},
                          {"k.JXL", PictureKinds::Jxl},
                          {"l.jxl.txt", PictureKinds::Jxl},
                      }));
}

TEST(FormatNames, ContentOfAnotherFormatIsReadByItsReader) {
    test::TempTree t;
    // Opaque white, 8 × 4 pixels of four bytes.
    std::vector<uint8_t> rgba(8 * 4 * 4, 255);
    const std::string webp = t.Path("photo.jpg");
    test::WriteWebp(webp, 8, 4, rgba, true);
    const std::string tiff = t.File("scan.png", hostile::GreyTiff(5, 3, 3, 1));
    const std::string gif = t.File("anim.bmp", hostile::TinyFramesGif(2, 2, 1));
    // A JPEG's signature, then nothing of a JPEG: the JPEG reader's own failure.
    const std::string damaged = t.File("broken.jpg", std::string("\xFF\xD8RIFF....WEBP", 14));
    const std::string text = t.File("notes.tif", "just some text, no picture here");
    // A phone's and the web's formats saved under a JPEG's name.
    const std::string png =
        t.File("in.png", test::Png(test::MakeRgba(6, 4, 8,
                                                  [](int x, int y, uint16_t* s) {
                                                      // Red reaches 40 * 5 = 200 and green 60 * 3 = 180,
                                                      // so both stay within 8 bits.
                                                      s[0] = uint16_t(40 * x),
                                                      s[1] = uint16_t(60 * y);
                                                      s[2] = 128, s[3] = 255;
                                                  }),
                                   false));
    const std::string avif = t.Path("avif.jpg"), heif = t.Path("heif.jpg"), jxl = t.Path("jxl.jpg");
    test::Tool(t, {"avifenc", "-s", "10", png, t.Path("a.avif")});
    test::Tool(t, {"heif-enc", "-o", t.Path("h.heic"), png});
    test::Tool(t, {"cjxl", png, t.Path("j.jxl")});
    // The encoders wrote under their own extensions; renaming changes the name and leaves the
    // bytes alone.
    std::rename(t.Path("a.avif").c_str(), avif.c_str());
    std::rename(t.Path("h.heic").c_str(), heif.c_str());
    std::rename(t.Path("j.jxl").c_str(), jxl.c_str());
    // The width identifies the picture that was read: 8, 5, 2 or 6. It isn't checked for the rows
    // that fail.
    struct Case {
        std::string file;
        LoadStatus status;
        int32_t width;
    } cases[] = {
        {webp, LoadStatus::Done, 8},   {tiff, LoadStatus::Done, 5},
        {gif, LoadStatus::Done, 2},    {damaged, LoadStatus::Failed, 0},
        {text, LoadStatus::Failed, 0}, {avif, LoadStatus::Done, 6},
        {heif, LoadStatus::Done, 6},   {jxl, LoadStatus::Done, 6},
    };
    for (const Case& c : cases) {
        // A new viewer for each file, so no list or picture is left over from the one before.
        GraphDataClass v;
        v.AddArgument(c.file);
        // The damaged and the text file must be listed as well: their failure is expected from the
        // load, not from the listing.
        ASSERT_EQ(v.PictureCount(), 1) << c.file;
        v.SelectFirst();
        std::string messages;
        LoadRequest r = v.CurrentRequest();
        // The request points at this string, which therefore has to live until the load returns.
        r.Messages = &messages;
        const LoadResult result = v.LoadCurrent(v.Picture, r);
        EXPECT_EQ(result.Status, c.status) << c.file << ": " << result.Reason;
        if (c.status == LoadStatus::Done) {
            EXPECT_EQ(v.Picture.PictureWidth(), c.width) << c.file;
        }
        // After the two signature bytes this file goes on with RIFF and WEBP, two bytes later than
        // a real WebP has them. A reason that names JPEG shows that the start of the file decided
        // the reader.
        if (c.file == damaged) {
            EXPECT_NE(result.Reason.find("JPEG"), std::string::npos) << result.Reason;
        }
    }
}
