// The memory yardstick for `qel --dump-buffer`: read one JPEG file into memory
// and decode it with tjDecompress2 to bottom-up blue-green-red, nothing else.
// Run under `/usr/bin/time -v` and read "Maximum resident set size".
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.jpg\n", argv[0]);
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(in), {}};
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, space = 0;
    if (tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space) != 0) {
        std::fprintf(stderr, "%s\n", tjGetErrorStr2(tj));
        return 2;
    }
    const bool grey = space == TJCS_GRAY;
    const int pitch = (w * (grey ? 1 : 3) + 3) / 4 * 4;
    std::vector<unsigned char> out(size_t(pitch) * size_t(h));
    const int rc = tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), w, pitch, h,
                                 grey ? TJPF_GRAY : TJPF_BGR, TJFLAG_BOTTOMUP);
    std::printf("%dx%d %s\n", w, h, rc == 0 ? "decoded" : tjGetErrorStr2(tj));
    tjDestroy(tj);
    return rc == 0 ? 0 : 2;
}
