// The slide show and its loader thread: on the virtual clock from outside, and
// in-process where a command or a drop has to come while a load is running.
// These tests carry the label "thread" and also run under ThreadSanitizer.
#include "platform/pm/DragHost.h"
#include "tests/app/InProcessViewer.h"

using namespace qel;
using namespace qel::test;

TEST(SlideShow, OnTheVirtualClock) {
    TempTree t;
    t.File("p/a.bmp", Bmp24(40, 30, Flat));
    t.File("p/b.bmp", "broken");
    t.File("p/c.bmp", Bmp24(30, 40, Flat));
    const ViewerRun r =
        RunViewer(t,
                  "key Ctrl+r\nwait 999\nprint title\n"
                  "wait 1\nprint title\n" // the step: a broken file, the show goes on
                  "wait 1000\nprint title\n"
                  "wait 1000\nprint title\n" // after the last, the first
                  "print tree\n",
                  {t.Path("p")});
    ASSERT_EQ(r.Code, 0) << r.Err;
    auto name = [&](const char* n, int i) {
        return "QEL:" + t.Path(std::string("p/") + n) + "   " + std::to_string(i) + "/3 ";
    };
    ASSERT_EQ(r.Titles.size(), 4u);
    EXPECT_EQ(r.Titles[0].rfind(name("a.bmp", 1), 0), 0u) << r.Titles[0];
    EXPECT_EQ(r.Titles[1].rfind(name("b.bmp", 2), 0), 0u) << r.Titles[1];
    EXPECT_EQ(r.Titles[2].rfind(name("c.bmp", 3), 0), 0u) << r.Titles[2];
    EXPECT_EQ(r.Titles[3].rfind(name("a.bmp", 1), 0), 0u) << r.Titles[3];
}

TEST(SlideShow, ACycleChangeCountsFromTheNextTickAndStopStops) {
    TempTree t;
    t.File("p/a.bmp", Bmp24(40, 30, Flat));
    t.File("p/b.bmp", Bmp24(40, 30, Flat));
    // The toolbar's "Up SlideShow Time" button on the default desktop.
    const ViewerRun layout = RunViewer(t, "print tree\n", {});
    const std::string slower = ClickOn(layout.Find("#5 12009"));
    const ViewerRun r = RunViewer(t,
                                  "key Ctrl+r\n" + slower +
                                      "print title\n"
                                      "wait 1000\nprint title\n" // still the old period
                                      "wait 1999\nprint title\n"
                                      "wait 1\nprint title\n" // now the new one
                                      "key Space\nwait 10000\nprint title\n",
                                  {t.Path("p")});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const std::string a = "QEL:" + t.Path("p/a.bmp") + "   1/2 ",
                      b = "QEL:" + t.Path("p/b.bmp") + "   2/2 ";
    std::vector<std::string> shown;
    for (const std::string& title : r.Titles) {
        EXPECT_EQ(title.substr(title.size() - 10), "Timer:2sec") << title;
        shown.push_back(title.substr(0, title.find("scale(")));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{a, b, b, a, a}));
}

TEST(SlideShow, ThePlayButtonIsDrawnPressedWhileTheShowRuns) {
    TempTree t;
    t.File("p/a.bmp", Bmp24(40, 30, Flat));
    t.File("p/b.bmp", Bmp24(40, 30, Flat));
    t.File("q/c.bmp", Bmp24(40, 30, Flat));
    const std::string play = ClickOn(RunViewer(t, "print tree\n", {}).Find("#5 12006"));
    const std::string onPlay = "move" + play.substr(play.find(' ')); // the pointer rests on it
    const struct {
        std::vector<std::string> options;
        std::string script;
        bool pressed;
    } cases[] = {
        {{}, "", false},
        {{}, "key Ctrl+r\n", true},
        {{}, play, true},
        {{}, "key Ctrl+r\nidle\n" + onPlay + "wait 1000\n", true}, // no hover edge over it
        {{"-p"}, "", true},
        {{}, "key Ctrl+r\nwait 1000\nwait 1000\n", true}, // steps on
        {{}, "key Ctrl+r\nkey Ctrl+f\n", true},           // the toolbar made anew
        {{}, "key Ctrl+r\nkey Ctrl+f\nkey Space\n", false},
        {{}, "key Ctrl+r\nkey Space\n", false},
        {{}, "key Ctrl+r\nmove 500 400\ndrop " + t.Path("q") + "\n", false}, // halted
    };
    for (const auto& c : cases) {
        const std::string shot = t.Path("shot.png");
        std::vector<std::string> args = c.options;
        args.push_back(t.Path("p"));
        const ViewerRun r =
            RunViewer(t, "idle\n" + c.script + "idle\nprint tree\nscreenshot " + shot + "\n", args);
        ASSERT_EQ(r.Code, 0) << r.Err;
        // The left edge, halfway up: a sunken edge (dark grey, then black)
        // when pressed, else the picture's own background.
        const Rect button = r.Find("#5 12006");
        const Shot screen = ReadShot(shot);
        const int32_t y = button.y + button.cy / 2;
        EXPECT_EQ(std::make_pair(screen.At(button.x, y), screen.At(button.x + 1, y)),
                  c.pressed ? std::make_pair(0x808080u, 0x000000u)
                            : std::make_pair(0xCCCCCCu, 0xCCCCCCu))
            << c.script;
    }
}

namespace {

// With a picture that takes a moment to load, so that commands and drops meet
// the slide show's own running load; decoding ahead is off, or the next
// picture would be ready before the tick.
class LoaderTest : public InProcessViewer {
  protected:
    void Open(const std::vector<std::string>& pictures) {
        std::vector<std::string> words = {"--preload-megabytes=0"};
        words.insert(words.end(), pictures.begin(), pictures.end());
        InProcessViewer::Open(words);
    }
};

} // namespace

TEST_F(LoaderTest, StopDuringALoadShowsThePictureAndStepsNoFurther) {
    const std::string a = T.File("p/a.bmp", Bmp24(40, 30, Flat)), big = Big("p/b.bmp");
    Open({T.Path("p")});
    Command(ids::CmdPlay);
    Tick();
    Command(ids::CmdStop);
    Run("idle\n");
    EXPECT_EQ(Name(), big);
    EXPECT_EQ(Shown().Name(), big);
    EXPECT_TRUE(Shown().Result().IsDone());
    Run("wait 5000\n");
    EXPECT_EQ(Name(), big) << "no further step";
}

TEST_F(LoaderTest, ADropDuringALoadReplacesTheListAndHaltsTheShow) {
    T.File("p/a.bmp", Bmp24(40, 30, Flat));
    Big("p/b.bmp");
    const std::string c = T.File("q/c.bmp", Bmp24(40, 30, Flat));
    const std::string d = T.File("q/d.bmp", Bmp24(40, 30, Flat));
    Open({T.Path("p")});
    Command(ids::CmdPlay);
    Tick();
    ASSERT_TRUE(pm::HostDropFiles(500, 400, {T.Path("q")}));
    Run("idle\n");
    EXPECT_EQ(Name(), c);
    EXPECT_EQ(Shown().Name(), c);
    EXPECT_EQ(Place().substr(0, 4), "1/2 ");
    EXPECT_TRUE(TheViewer->SlideShowOn);
    Run("wait 5000\n");
    EXPECT_EQ(Name(), c) << "halted until the next start";
    Command(ids::CmdPlay);
    Run("wait 1000\n");
    EXPECT_EQ(Name(), d);
}

TEST_F(LoaderTest, PageDownDuringALoadCancelsItAndTheShowGoesOn) {
    const std::string a = T.File("p/a.bmp", Bmp24(40, 30, Flat));
    Big("p/b.bmp");
    const std::string c = T.File("p/c.bmp", Bmp24(40, 30, Flat));
    Open({T.Path("p")});
    Command(ids::CmdPlay);
    Tick();
    Command(ids::CmdNext);
    Run("idle\n");
    EXPECT_EQ(Name(), c);
    EXPECT_EQ(Shown().Name(), c);
    Run("wait 1000\n");
    EXPECT_EQ(Name(), a) << "the show went on";
}

TEST_F(LoaderTest, AOnePictureListReloadsAtEachTick) {
    const std::string a = T.File("a.bmp", Bmp24(40, 30, Flat));
    Open({a});
    Command(ids::CmdPlay);
    const uint8_t* before = TheViewer->Picture.Data();
    Run("wait 1000\n");
    EXPECT_NE(TheViewer->Picture.Data(), before) << "a fresh buffer swapped in";
    EXPECT_EQ(Place().substr(0, 4), "1/1 ");
    EXPECT_TRUE(Shown().Result().IsDone());
}
