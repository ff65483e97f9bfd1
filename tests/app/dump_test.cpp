/*
 * Dumps a small hand-filled picture buffer to a file, reads the bytes back to check their layout,
 * then asks for two dumps that must be refused with a message.
 */
#include "app/Dump.h"
#include "tests/support/TempTree.h"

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
