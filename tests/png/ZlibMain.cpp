// png_tests_zlib: the same tests with zlib inflating every image.
#include "png/Inflater.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qel::ImageInflater = qel::InflaterKind::Zlib;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
