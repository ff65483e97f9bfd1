#include "app/Dump.h"
#include "core/MkBMP.h"
#include "core/PictureBitmap.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace qel;

TEST(BufferDump, HeaderAndBytesUpToTheRowsWritten) {
    qel::test::TempTree t;
    PictureBuffer v;
    v.PrepareBitmap24(3, 2, DefaultMaxPixels); // rows of 12 bytes, 3 of them padding
    for (int i = 0; i < 24; ++i)
        v.Bits()[i] = uint8_t(i + 1);
    const std::string path = t.Path("o.bmp");
    ASSERT_EQ(WriteBufferDump(v, path), "");
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // A 14-byte file header and the buffer's own 1088 bytes come before two rows of 12, which
    // makes 1126 bytes with the pixels starting at 1102.
    ASSERT_EQ(bytes.size(), 14u + 1088 + 24);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(pic::Get32(bytes.data(), 2), int32_t(bytes.size()));
    EXPECT_EQ(pic::Get32(bytes.data(), 6), 0);
    EXPECT_EQ(pic::Get32(bytes.data(), 10), 1102);
    EXPECT_TRUE(std::equal(bytes.begin() + 14, bytes.end(), v.Data() + pic::Info));
    EXPECT_EQ(pic::Get32(bytes.data(), 14), 64); // cbFix of the viewer's own header

    v.BitsLength = v.AllocSize(); // more than the buffer holds: refused, not read past
    EXPECT_NE(WriteBufferDump(v, path), "");
    v.BitsLength = 0;
    EXPECT_NE(WriteBufferDump(v, t.Path("no/such/folder/o.bmp")), "");
}

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// The dump made in pieces is the whole bitmap written at once, byte for byte,
// in pieces of whole rows and of parts of rows across row ends; a bitmap the
// drawing code refuses gives the same reason and no file.
TEST(PictureDump, EqualsTheWholeBitmapWrittenAtOnce) {
    namespace fs = std::filesystem;
    const fs::path corpus = QEL_CORPUS;
    std::vector<fs::path> files = {
        corpus / "jpeg/generated/grey.jpg", corpus / "jpeg/generated/width5_h17.jpg",
        corpus / "pngsuite/png/basn3p04.png", corpus / "pngsuite/png/basn6a16.png"};
    for (const char* folder : {"bmpsuite", "bmp-extra"})
        for (const auto& e : fs::recursive_directory_iterator(corpus / folder))
            if (e.path().extension() == ".bmp") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    qel::test::TempTree t;
    const std::string whole = t.Path("whole.bmp"), pieces = t.Path("pieces.bmp");
    int drawn = 0;
    for (const fs::path& file : files) {
        BitmapViewClass v;
        v.FileName = file.string();
        const std::string ext = file.extension().string();
        const LoadResult r = ext == ".bmp"   ? v.LoadBmp()
                             : ext == ".png" ? v.LoadPng()
                                             : v.LoadJpeg();
        // Pieces work alike at every size: the one picture of 48 megapixels
        // would only take seconds.
        if (r.IsFailed() ||
            int64_t(v.Picture.PictureWidth()) * std::abs(v.Picture.PictureHeight()) > 1 << 22)
            continue;
        pm::DeviceBitmap bitmap;
        const std::string refusal = DecodePictureBuffer(v.Picture, bitmap);
        if (refusal.empty()) {
            ASSERT_TRUE(WriteBmp24(bitmap, whole)) << file;
            ++drawn;
        }
        for (const int64_t piece : {int64_t(1) << 19, int64_t(37)}) {
            fs::remove(pieces);
            const PictureDump dump = WritePictureDump(v.Picture, pieces, piece);
            EXPECT_EQ(dump.Refused, !refusal.empty()) << file;
            if (!refusal.empty()) {
                EXPECT_EQ(dump.Reason, refusal) << file;
                EXPECT_FALSE(fs::exists(pieces)) << file;
                continue;
            }
            EXPECT_EQ(dump.Reason, "") << file;
            EXPECT_TRUE(Slurp(pieces) == Slurp(whole)) << file << " in pieces of " << piece;
        }
    }
    EXPECT_GT(drawn, 100); // the corpus is there

    PictureBuffer v;
    v.PrepareBitmap24(3, 2, DefaultMaxPixels);
    v.BitsLength = 24;
    const PictureDump nowhere = WritePictureDump(v, t.Path("no/such/folder/o.bmp"));
    EXPECT_FALSE(nowhere.Refused);
    EXPECT_EQ(nowhere.Reason, "cannot write " + t.Path("no/such/folder/o.bmp"));
}

// The whole program: --dump-picture takes little more memory than the picture
// buffer, which --dump-buffer shows on its own (a whole bitmap of 4 bytes a
// pixel took 64 MB more for this 1 KB file of 16 megapixels).
TEST(PictureDump, TakesLittleMoreThanThePictureBuffer) {
    qel::test::TempTree t;
    const std::string rle = t.File("rle.bmp", hostile::RleBmp(4000, 4000));
    auto run = [&](const char* option) {
        return qel::test::RunProgram({QEL_BINARY, std::string(option) + "/dev/null", rle},
                                     t.Path("out"), t.Path("err"));
    };
    const qel::test::Outcome buffer = run("--dump-buffer="), picture = run("--dump-picture=");
    ASSERT_EQ(buffer.code, 0) << buffer.err;
    ASSERT_EQ(picture.code, 0) << picture.err;
    EXPECT_LT(picture.peakKiB - buffer.peakKiB, 16 * 1024)
        << buffer.peakKiB << " KiB with the buffer alone, " << picture.peakKiB << " KiB drawn";
}
