// End-to-end runs of the qel program: exit codes and what it writes.
#include "core/MkBMP.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>

using qel::test::TempTree;

namespace {

using qel::test::Lines;
using qel::test::Outcome;
using qel::test::Slurp;

// The program's path goes in front as its own first word. Both output streams are caught in files
// inside t and come back together with the exit code.
Outcome Qel(const TempTree& t, std::vector<std::string> args) {
    args.insert(args.begin(), QEL_BINARY);
    return qel::test::RunProgram(args, t.Path("stdout"), t.Path("stderr"));
}

} // namespace

TEST(QelProgram, HelpAndUsageErrors) {
    TempTree t;
    Outcome r = Qel(t, {"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"-r", "-p", "-c", "-g", "-s", "-q", "--dump-buffer=",
                             "--dump-picture=", "--max-megapixels=", "--config=", "--version"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    r = Qel(t, {"--version"});
    EXPECT_EQ(r.code, 0);
    // A backward search that begins at position 0 can match only at the very start of the text.
    EXPECT_EQ(r.out.rfind("qel ", 0), 0u);
    r = Qel(t, {"--no-such-option", "x.bmp"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--no-such-option"), std::string::npos);
}

TEST(QelProgram, DumpExitCodes) {
    TempTree t;
    const std::string out = t.Path("o.bmp");
    const std::string garbage = t.File("garbage.bmp", "this is no picture at all");
    // Code 1 means that no picture was listed, code 2 that the listed one could not be decoded.
    // Either way exactly one line goes to standard error, even when both dumps are asked for.
    struct Case {
        std::vector<std::string> args;
        int code;
        size_t errLines;
    } cases[] = {
        {{"--dump-buffer=" + out, t.Path("missing.bmp")}, 1, 1}, // nothing listed
        {{"--dump-picture=" + out, t.Folder("none")}, 1, 1},     // a folder without pictures
        {{"--dump-buffer=" + out, garbage}, 2, 1},
        {{"--dump-picture=" + out, garbage}, 2, 1},
        {{"--dump-buffer=" + out, "--dump-picture=" + out, t.File("empty.jpg", "")}, 2, 1},
    };
    for (const Case& c : cases) {
        // Cleared before each run, so that a file found afterwards can only come from this one.
        std::filesystem::remove(out);
        const Outcome r = Qel(t, c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back();
        EXPECT_EQ(Lines(r.err), c.errLines) << r.err;
        // Only the JPEG library writes to standard output (its own messages).
        if (c.args.back().find(".jpg") == std::string::npos) {
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
        EXPECT_FALSE(std::filesystem::exists(out)) << "written for a failed load";
    }
    const Outcome r = Qel(t, {"--dump-buffer=" + out, garbage});
    EXPECT_NE(r.err.find(garbage), std::string::npos) << "the reason names the file";
}

TEST(QelProgram, DumpsOfADecodedPicture) {
    TempTree t;
    const std::string buffer = t.Path("buffer.bmp"), picture = t.Path("picture.bmp");
    const std::string samples = QEL_SAMPLES;
    struct Case {
        std::vector<std::string> args;
        int bitCount, width, height;
    } cases[] = {
        {{samples + "/gradient.jpg"}, 24, 256, 192},
        // -q: the named file is loaded, not the folder's first picture.
        {{"-q", samples + "/grey.jpeg"}, 8, 200, 150},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--dump-buffer=" + buffer, "--dump-picture=" + picture};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = Qel(t, args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;

        const std::string b = Slurp(buffer);
        // Rows are rounded up to a multiple of 4 bytes. The grey picture needs 200 * 8 / 8 = 200,
        // already a multiple, so its buffer dump has 1102 + 200 * 150 = 31102 bytes.
        const int rowBytes = (c.width * c.bitCount / 8 + 3) / 4 * 4;
        // This check has to stop the test on failure, because the reads at fixed offsets below
        // rely on the size.
        ASSERT_EQ(b.size(), size_t(14 + 1088 + rowBytes * c.height));
        const auto* bytes = reinterpret_cast<const uint8_t*>(b.data());
        EXPECT_EQ(qel::pic::Get32(bytes, 2), int32_t(b.size()));
        EXPECT_EQ(qel::pic::Get32(bytes, 10), 1102);
        EXPECT_EQ(qel::pic::Get32(bytes, 14 + 4), c.width);
        EXPECT_EQ(qel::pic::Get32(bytes, 14 + 8), c.height);
        EXPECT_EQ(bytes[14 + 14], c.bitCount);

        const std::string p = Slurp(picture);
        const auto* pb = reinterpret_cast<const uint8_t*>(p.data());
        ASSERT_GE(p.size(), 54u);
        // The picture dump has 24 bits per pixel whatever the buffer holds, behind headers of 14 +
        // 40 bytes. The grey picture therefore grows to 600 bytes a row, 54 + 600 * 150 = 90054 in
        // all.
        EXPECT_EQ(p.size(), size_t(54 + (c.width * 3 + 3) / 4 * 4 * c.height));
        EXPECT_EQ(qel::pic::Get32(pb, 14), 40);
        EXPECT_EQ(qel::pic::Get32(pb, 18), c.width);
        EXPECT_EQ(qel::pic::Get32(pb, 22), c.height);
        EXPECT_EQ(pb[28], 24);
    }
}

// ./run shows samples/ when no picture is given: every one of them must decode.
TEST(QelProgram, EverySampleDecodes) {
    TempTree t;
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QEL_SAMPLES)) {
        const std::string name = entry.path().filename().string();
        // Python scripts in the samples folder are no pictures and are not counted.
        if (name.find(".py") != std::string::npos) continue;
        ++seen;
        const Outcome r = Qel(t, {"--dump-picture=" + t.Path("o.bmp"), entry.path().string()});
        // Code 0 also rules out a picture decoded only in part, which would end with 3.
        EXPECT_EQ(r.code, 0) << name << ": " << r.err;
    }
    // Without a lower bound an empty folder would pass the test. Further samples may be added
    // without touching the number.
    EXPECT_GE(seen, 11);
}

TEST(QelProgram, APartialLoadIsWrittenAndExits3) {
    TempTree t;
    // Unlike garbage, which ends with 2 and leaves no file, a picture cut in half still gives
    // something to show. The dump is written, and code 3 with one line naming the picture tells
    // that it is incomplete.
    const std::string whole = Slurp(std::string(QEL_SAMPLES) + "/palette256.bmp");
    const std::string cut = t.File("cut.bmp", whole.substr(0, whole.size() / 2));
    for (const char* option : {"--dump-buffer=", "--dump-picture="}) {
        const std::string out = t.Path("o.bmp");
        std::filesystem::remove(out);
        const Outcome r = Qel(t, {option + out, cut});
        EXPECT_EQ(r.code, 3) << option;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(cut), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::exists(out)) << option;
    }
}

TEST(QelProgram, WithoutADisplayTheSdlHostEndsWith255AndNamesTheHeadlessHost) {
    TempTree t;
    // No display to reach, whatever the machine has.
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        // The value is copied into a string before unsetenv, as the pointer from getenv may not
        // survive the change. A variable that was not set is not recorded and so stays unset
        // afterwards.
        if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
        unsetenv(name);
    }
    const Outcome r =
        Qel(t, {"--backend=sdl", "--config=" + t.Path("qelcfg.xml"), t.File("a.bmp", "x")});
    // Put back before the checks, so that later tests in this process find the environment as it
    // was. The program has already finished by now.
    for (const auto& [name, value] : saved)
        setenv(name, value.c_str(), 1);
    EXPECT_EQ(r.code, 255);
    EXPECT_NE(r.err.find("qel: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--backend=headless"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(t.Path("qelcfg.xml"))) << "no settings without a window";
}
