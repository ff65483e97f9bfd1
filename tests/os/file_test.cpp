#include "tests/support/TempTree.h"
#include "platform/os/File.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qel::os;
using qel::test::TempTree;

// A named pipe called x.jpg is listed like a picture; opening it must not wait
// for a writer that never comes.
TEST(BinaryFile, OpensOnlyRegularFiles) {
    TempTree t;
    const std::string pipe = t.Path("pipe.jpg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    {
        // With a writer present the open does not block: it must still be refused.
        const int writer = ::open(pipe.c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        BinaryFile f;
        EXPECT_THROW(f.Open(pipe), FileOpenError);
        ::close(writer);
        ASSERT_FALSE(f.IsOpen());
    }
    BinaryFile f;
    EXPECT_THROW(f.Open(pipe), FileOpenError); // no writer: refused at once
    EXPECT_THROW(f.Open(t.Folder("dir.jpg")), FileOpenError);
    f.Open(t.File("a.jpg", "abc"));
    char got[3];
    f.ReadExact(got, 3);
    EXPECT_EQ(std::string(got, 3), "abc");
}
