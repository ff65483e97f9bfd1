#pragma once
// Pictures of every newer format for the benchmarks, made once into a cache
// folder by the Debian encoders from two of get-photos.sh's photographs, plus
// the generated ones: a 12-megapixel grid HEIC of 512 x 512 tiles, a
// 4-megapixel animated WebP and a 16-bit TIFF. A file already in the cache
// is kept; the folder is never part of the tree.
//
//   QEL_PHOTOS=FOLDER (default: the corpus's ../../photos)
//   QEL_FORMAT_CACHE=FOLDER (default: /tmp/qel-format-pictures)
#include "tests/formats/Fixtures.h"
#include "tests/support/ProgramRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qel::bench {

struct FormatPicture {
    std::string Format; // GIF, WebP, TIFF, AVIF, HEIF, JPEG XL
    std::string Name;   // the file's stem
    std::string Path;
};

inline std::string PhotoFolder() {
    const char* env = std::getenv("QEL_PHOTOS");
    return env ? env : std::string(QEL_CORPUS) + "/../../photos";
}

inline std::string FormatCache() {
    const char* env = std::getenv("QEL_FORMAT_CACHE");
    return env ? env : "/tmp/qel-format-pictures";
}

// Runs a program with its output on standard error; throws when it fails.
inline void Encode(std::vector<std::string> args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        dup2(2, 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed for " + args.back());
}

// The file at path, made by make(temporary name) unless it is there already.
template <class Make> std::string Made(const std::string& path, Make make) {
    namespace fs = std::filesystem;
    if (fs::exists(path)) return path;
    const std::string ext = fs::path(path).extension().string();
    const std::string part = path + ".part" + ext; // the encoders go by the extension
    std::fprintf(stderr, "making %s\n", path.c_str());
    make(part);
    fs::rename(part, path);
    return path;
}

inline std::vector<FormatPicture> MakeFormatPictures() {
    namespace fs = std::filesystem;
    const std::string photos = PhotoFolder(), cache = FormatCache();
    fs::create_directories(cache);
    const std::vector<std::string> stems = {"mountains-3264x2448", "sunset-4272x2848"};
    for (const std::string& s : stems)
        if (!fs::exists(photos + "/" + s + ".jpg"))
            throw std::runtime_error("no " + s + ".jpg in " + photos +
                                     " (run get-photos.sh, or set QEL_PHOTOS)");
    std::vector<FormatPicture> out;
    auto add = [&](const char* format, const std::string& path) {
        out.push_back({format, fs::path(path).stem().string(), path});
    };
    for (const std::string& s : stems) {
        const std::string jpg = photos + "/" + s + ".jpg", base = cache + "/" + s;
        const std::string png = Made(base + ".png", [&](const std::string& to) {
            Encode({"convert", jpg, to});
        });
        add("GIF", Made(base + ".gif", [&](const std::string& to) {
                Encode({"convert", png, to});
            }));
        add("WebP", Made(base + ".webp", [&](const std::string& to) {
                Encode({"cwebp", "-quiet", "-q", "80", png, "-o", to});
            }));
        add("TIFF", Made(base + ".tif", [&](const std::string& to) {
                Encode({"convert", png, "-compress", "lzw", to});
            }));
        add("AVIF", Made(base + ".avif", [&](const std::string& to) {
                Encode({"avifenc", "-s", "8", "-j", "6", "-y", "420", png, to});
            }));
        add("HEIF", Made(base + ".heic", [&](const std::string& to) {
                Encode({"heif-enc", "-q", "80", png, "-o", to});
            }));
        add("JXL", Made(base + ".jxl", [&](const std::string& to) {
                Encode({"cjxl", "--quiet", png, to});
            }));
        // The photograph's own JPEG data, recompressed without loss.
        add("JXL", Made(base + "-jpeg.jxl", [&](const std::string& to) {
                Encode({"cjxl", "--quiet", jpg, to});
            }));
    }
    const std::string mountains = cache + "/" + stems[0] + ".png",
                      sunset = cache + "/" + stems[1] + ".png";
    add("TIFF", Made(cache + "/mountains-16bit.tif", [&](const std::string& to) {
            Encode({"convert", mountains, "-depth", "16", "-compress", "zip", to});
        }));
    add("WebP", Made(cache + "/anim-2048x2048.webp", [&](const std::string& to) {
            std::vector<std::string> args = {"img2webp", "-lossy", "-q", "80", "-d", "100"};
            for (int i = 0; i < 3; ++i) {
                const std::string frame = cache + "/anim-frame" + std::to_string(i) + ".png";
                const std::string at =
                    "+" + std::to_string(i * 512) + "+" + std::to_string(i * 256);
                Encode({"convert", sunset, "-crop", "2048x2048" + at, "+repage", frame});
                args.push_back(frame);
            }
            args.insert(args.end(), {"-o", to});
            Encode(args);
        }));
    add("HEIF", Made(cache + "/grid-4032x3024.heic", [&](const std::string& to) {
            // 8 x 6 tiles of 512 x 512 cut from the photograph, the last ones cut
            // by the grid's size as a phone writes them.
            const std::string tiles = cache + "/tiles";
            fs::create_directories(tiles);
            Encode({"convert", sunset, "-resize", "4096x3072!", "-crop", "512x512", "+repage",
                    tiles + "/tile-%02d.png"});
            std::vector<test::HeifTile> coded;
            for (int i = 0; i < 48; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "/tile-%02d", i);
                Encode(
                    {"heif-enc", "-q", "80", tiles + name + ".png", "-o", tiles + name + ".heic"});
                coded.push_back(test::HeifTileOf(test::Slurp(tiles + name + ".heic")));
            }
            std::FILE* f = std::fopen(to.c_str(), "wb");
            const std::string grid = test::HeifGrid(coded, 8, 6, 4032, 3024);
            if (!f || std::fwrite(grid.data(), 1, grid.size(), f) != grid.size())
                throw std::runtime_error("cannot write " + to);
            std::fclose(f);
            fs::remove_all(tiles);
        }));
    return out;
}

} // namespace qel::bench
