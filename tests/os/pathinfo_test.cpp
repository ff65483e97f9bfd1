// DosQueryPathInfo's full names: expanded in place as the drop handling asks,
// and a buffer too small or a level it does not know leaving the buffer alone.
#include "platform/os/Names.h"
#include "platform/os/PathInfo.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(PathInfo, FullNameInPlaceAndRefusals) {
    char name[CCHMAXPATH] = "/pics/./holiday/../a.png";
    EXPECT_EQ(DosQueryPathInfo(name, FIL_QUERYFULLNAME, name, sizeof name), NO_ERROR);
    EXPECT_STREQ(name, "/pics/a.png");
    std::strcpy(name, "relative/");
    EXPECT_EQ(DosQueryPathInfo(name, FIL_QUERYFULLNAME, name, sizeof name), NO_ERROR);
    EXPECT_EQ(std::string(name), qel::os::FullName("relative"));

    char small[8] = "/a/b/c";
    EXPECT_EQ(DosQueryPathInfo("/abcdefgh", FIL_QUERYFULLNAME, small, sizeof small),
              ERROR_BUFFER_OVERFLOW);
    EXPECT_STREQ(small, "/a/b/c");
    EXPECT_EQ(DosQueryPathInfo("/abcdefg", FIL_QUERYFULLNAME, small, 8),
              ERROR_BUFFER_OVERFLOW); // no room for the zero
    EXPECT_EQ(DosQueryPathInfo("/abcdef", FIL_QUERYFULLNAME, small, 8), NO_ERROR);
    EXPECT_EQ(DosQueryPathInfo("/x", 1, small, sizeof small), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosQueryPathInfo("", FIL_QUERYFULLNAME, small, sizeof small),
              ERROR_INVALID_PARAMETER);
    EXPECT_STREQ(small, "/abcdef");
}
