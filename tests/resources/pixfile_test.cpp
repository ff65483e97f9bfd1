/*
 * Feeds text pixel maps to pix::Parse and runs the converter program on map files, checking what
 * each accepts and refuses. The map in Good serves both: it is parsed in memory and also written
 * to disk as the converter's valid input. Refusals are matched by line number and a fragment of
 * the message. The converter test makes three runs in one directory, and their order matters: both
 * failing runs must leave no output before the last one creates it.
 */
#include "resources/pixmap/PixFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace pix = qel::res::pix;
namespace fs = std::filesystem;

namespace {

// Mixes the variations a map may contain: comments, blank lines, trailing spaces, CR LF line ends,
// lower-case hex digits and an empty line after the last row.
const char* const Good = "# two rows\n"
                         "pixmap 7 3x2\n"
                         "\n"
                         "palette\n"
                         "  # keys\n"
                         ". background\n"
                         "r #FF0000\n"
                         "g #00ff80  \r\n"
                         "pixels\n"
                         "r.g\r\n"
                         "gg.\n"
                         "\n";

} // namespace

TEST(PixFile, ParsesPaletteAndRowsTopFirst) {
    auto result = pix::Parse(Good);
    // The streamed std::get runs only when the assertion fails, so it does not throw on a good
    // result.
    ASSERT_TRUE(std::holds_alternative<pix::Image>(result)) << std::get<pix::Error>(result).Message;
    const pix::Image& image = std::get<pix::Image>(result);
    EXPECT_EQ(image.Id, 7u);
    EXPECT_EQ(image.Width, 3);
    EXPECT_EQ(image.Height, 2);
    EXPECT_EQ(image.HeaderLine, 2);
    // Row 1, "r.g", gives FF0000, the background CCCCCC and 00FF80; row 2, "gg.", follows
    // directly, without padding between rows.
    const std::vector<uint8_t> expected = {0xFF, 0x00, 0x00, 0xCC, 0xCC, 0xCC, 0x00, 0xFF, 0x80,
                                           0x00, 0xFF, 0x80, 0x00, 0xFF, 0x80, 0xCC, 0xCC, 0xCC};
    EXPECT_EQ(image.Rgb, expected);
}

TEST(PixFile, RefusesBadMapsNamingTheLine) {
    const std::string head = "pixmap 5 3x2\npalette\n. background\nk #000000\npixels\n"; // 5 lines
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"short row", head + "k.k\nk.\n", 7, "row 2 has 2 pixels, expected 3"},
        {"long row", head + "k.kk\nk.k\n", 6, "row 1 has 4 pixels, expected 3"},
        {"too few rows", head + "k.k\n", 6, "only 1 rows, expected 2"},
        {"blank line among rows", head + "k.k\n\nk.k\n", 7, "row 2 has 0 pixels"},
        {"too many rows", head + "k.k\nk.k\n...\n", 8, "more than 2 rows"},
        {"unknown key", head + "k.k\nkxk\n", 7, "unknown key 'x' in column 2"},
        {"colour too short", "pixmap 5 1x1\npalette\nk #12345\npixels\nk\n", 3, "\"#12345\""},
        {"colour not hex", "pixmap 5 1x1\npalette\nk #12G456\npixels\nk\n", 3, "\"#12G456\""},
        {"colour without #", "pixmap 5 1x1\npalette\nk 123456\npixels\nk\n", 3, "\"123456\""},
        {"entry without colour", "pixmap 5 1x1\npalette\nk\npixels\nk\n", 3, "palette entry"},
        {"key of two characters", "pixmap 5 1x1\npalette\nkk #000000\npixels\nk\n", 3,
         "palette entry"},
        {"extra word", "pixmap 5 1x1\npalette\nk #000000 x\npixels\nk\n", 3, "palette entry"},
        {"key defined twice", "pixmap 5 1x1\npalette\nk #000000\nk #FFFFFF\npixels\nk\n", 4,
         "defined twice"},
        {"empty palette", "pixmap 5 1x1\npalette\npixels\nk\n", 3, "palette is empty"},
        {"no pixels section", "pixmap 5 1x1\npalette\nk #000000\n", 3, "missing \"pixels\""},
        {"no palette word", "pixmap 5 1x1\nk #000000\npixels\nk\n", 2, "expected \"palette\""},
        {"bad header", "bitmap 5 1x1\npalette\n", 1, "header"},
        {"id zero", "pixmap 0 1x1\n", 1, "id must be"},
        {"negative size", "pixmap 5 -1x1\n", 1, "size must be"},
        {"size without x", "pixmap 5 22\n", 1, "size must be"},
        {"size too large", "pixmap 5 22x2200\n", 1, "size must be"},
        {"empty file", "", 1, "missing header"},
    };
    for (const Case& c : cases) {
        auto result = pix::Parse(c.text);
        const auto* error = std::get_if<pix::Error>(&result);
        // The assertion must end the test here, because error is null when a map was accepted and
        // is dereferenced below.
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_EQ(error->Line, c.line) << c.what << ": " << error->Message;
        EXPECT_NE(error->Message.find(c.message), std::string::npos)
            << c.what << ": " << error->Message;
    }
}

namespace {

struct ConvertRun {
    // The exit code, or -1 when the command could not be started or did not exit normally.
    int Status;
    std::string Output;
};

ConvertRun Convert(const fs::path& out, const std::vector<fs::path>& inputs) {
    std::string command = std::string("'") + QEL_PIXMAP_CONVERT + "' '" + out.string() + "'";
    for (const fs::path& in : inputs)
        command += " '" + in.string() + "'";
    // popen reads standard output only, so error messages must be merged into it to be seen.
    command += " 2>&1";
    ConvertRun run{-1, {}};
    FILE* p = popen(command.c_str(), "r");
    if (!p) return run;
    char buffer[256];
    // Reads to the end before pclose, so the converter cannot block on a full pipe.
    while (size_t n = fread(buffer, 1, sizeof buffer, p))
        run.Output.append(buffer, n);
    // pclose returns a wait status, from which the exit code has to be extracted.
    int status = pclose(p);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

fs::path Write(const fs::path& dir, const char* name, const std::string& text) {
    fs::path path = dir / name;
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // converter run reads it. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

// The build step must stop with the file and line of the fault and leave no
// source behind, or a later build would compile a stale table.
TEST(PixmapConvert, StopsTheBuildAtTheFaultyFile) {
    fs::path dir = fs::path(testing::TempDir()) / "pixmap-convert";
    // An out.cpp left by an earlier run would make the checks for a missing output fail.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path good = Write(dir, "7-good.pix", Good);
    fs::path out = dir / "out.cpp";

    fs::path bad = Write(dir, "8-bad.pix", "pixmap 8 2x1\npalette\nk #000000\npixels\nkq\n");
    ConvertRun run = Convert(out, {good, bad});
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find(bad.string() + ":5: error: unknown key 'q'"), std::string::npos)
        << run.Output;
    EXPECT_FALSE(fs::exists(out));

    // This map is valid by itself; only its id clashes with the one in 7-good.pix.
    fs::path twin = Write(dir, "7-twin.pix", "pixmap 7 1x1\npalette\nk #000000\npixels\nk\n");
    run = Convert(out, {good, twin});
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find(":1: error: id 7 is already used by"), std::string::npos)
        << run.Output;
    EXPECT_FALSE(fs::exists(out));

    run = Convert(out, {good});
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir / "out.cpp.tmp"));
}
