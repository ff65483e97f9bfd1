// Buttons and the slider driven by the pointer: what reaches the owner, and
// where the arm ends up.
#include "tests/ctl/CtlFixture.h"

namespace {

// Turns a message into a log line: "command 31" is the id, "control 51 2 134" is the id, the
// notification code and mp2. For the slider mp2 is the arm position, for a button its window
// handle. Empty means the message is not logged.
std::string Describe(ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_COMMAND:
        return "command " + std::to_string(SHORT1FROMMP(mp1));
    case WM_CONTROL:
        return "control " + std::to_string(SHORT1FROMMP(mp1)) + " " +
               std::to_string(SHORT2FROMMP(mp1)) + " " + std::to_string(LONGFROMMP(mp2));
    default:
        return "";
    }
}

// Logged messages end here; the rest must go on to the default procedure, or the window would lose
// its ordinary behaviour. The log is reached through the class because a window procedure gets no
// fixture object.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::string d = Describe(msg, mp1, mp2);
    if (!d.empty()) {
        CtlTest::Log().push_back(d);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A bordered frame whose client, of class "Owner", receives what the controls report.
class ControlTest : public CtlTest {
  public:
    void SetUp() override {
        CtlTest::SetUp();
        // The class has to be registered before Frame can create a client of it.
        WinRegisterClass(Hab, "Owner", OwnerProc, 0, 0);
        Main = Frame(FCF_BORDER, "Owner", &Client, 50, 50, 500, 300);
    }
    // Client is both parent and owner: as parent it gives x and y their origin, as owner it gets
    // the notifications. ctl is the creation data of the class, an SLDCDATA for a slider.
    HWND Control(PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, USHORT id,
                 void* ctl = nullptr) {
        // Each below the last, as a dialog makes them: groups run down the z-order.
        return WinCreateWindow(Client, cls, text, WS_VISIBLE | style, x, y, cx, cy, Client,
                               HWND_BOTTOM, id, ctl, nullptr);
    }
    // A desktop point given in the client's coordinates.
    std::string At(LONG x, LONG y) {
        POINTL p{x, y};
        WinMapWindowPoints(Client, HWND_DESKTOP, &p, 1);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    HWND Main = 0, Client = 0;
};

} // namespace

TEST_F(ControlTest, PushButtonPostsItsCommandOnlyWhenReleasedOverIt) {
    HWND b = Control(WC_BUTTON, "~Apply", BS_PUSHBUTTON, 10, 10, 80, 28, 31);
    ASSERT_TRUE(b);
    // (50, 24) is the middle of the button: 10 + 80 / 2 and 10 + 28 / 2.
    Run("click " + At(50, 24));
    EXPECT_EQ(Log(), std::vector<std::string>{"command 31"});
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
    // Pressed, dragged off and released elsewhere: no command.
    Log().clear();
    Run("press " + At(50, 24) + "\nmove " + At(200, 200) + "\nrelease " + At(200, 200));
    EXPECT_TRUE(Log().empty());
    // The capture must be given up even when no command is posted, or the button would go on
    // taking the pointer's messages.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    // Disabled: nothing at all.
    WinEnableWindow(b, FALSE);
    Run("click " + At(50, 24));
    EXPECT_TRUE(Log().empty());
}

TEST_F(ControlTest, AutoRadioButtonsCheckOneOfTheirGroup) {
    HWND r[4];
    // WS_GROUP on the first and the last makes two groups: "one" to "three", and "other" alone.
    const char* texts[4] = {"one", "two", "three", "other"};
    for (int i = 0; i < 4; ++i)
        r[i] = Control(WC_BUTTON, texts[i], BS_AUTORADIOBUTTON | (i == 0 || i == 3 ? WS_GROUP : 0),
                       10, 200 - i * 30, 100, 22, USHORT(41 + i));
    WinSendMsg(r[3], BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendMsg(r[0], BM_SETCHECK, MPFROMSHORT(1), nullptr);
    // Button i spans 22 pixels up from 200 - i * 30, so its middle is at 211 - i * 30; minus 60
    // hits "three".
    Run("click " + At(20, 211 - 60));
    // Only the click is reported; the two BM_SETCHECK messages before it left nothing in the log.
    EXPECT_EQ(Log(), std::vector<std::string>{"control 43 1 " + std::to_string(r[2])});
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r[0], BM_QUERYCHECK, nullptr, nullptr)), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r[2], BM_QUERYCHECK, nullptr, nullptr)), 1);
    // The index counts from 0 within the group and can be asked of any member, here one that is no
    // longer checked.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r[0], BM_QUERYCHECKINDEX, nullptr, nullptr)), 2);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r[3], BM_QUERYCHECK, nullptr, nullptr)), 1); // another group
}

TEST_F(ControlTest, SliderArmFollowsThePointerToAnyPixelAndKeysStepByIncrements) {
    // 12 increments, 26 pixels apart: 11 steps, so the arm ranges from 0 to 286.
    SLDCDATA data{sizeof(SLDCDATA), 12, 26, 0, 0};
    HWND s = Control(WC_SLIDER, "", WS_TABSTOP | SLS_BOTTOM, 20, 100, 330, 60, 51, &data);
    ASSERT_TRUE(s);
    // Increment 5 lies at 5 * 26 = 130 pixels.
    WinSendMsg(s, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
               MPFROMSHORT(5));
    // The arm's position in pixels is the low half of the reply; the high half holds the range.
    auto arm = [&] {
        return SHORT1FROMMR(WinSendMsg(
            s, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), nullptr));
    };
    ASSERT_EQ(arm(), 130);
    // The arm's centre stands at 22 + 130 in the slider, its middle 12 pixels up.
    LONG ax = 20 + 22 + 130, ay = 100 + 12;
    // The press is on the arm's centre, so the moves of 4 and 7 pixels add directly to 130. The 20
    // pixels upwards change nothing.
    Run("press " + At(ax, ay) + "\nmove " + At(ax + 4, ay) + "\nmove " + At(ax + 7, ay + 20) +
        "\nrelease " + At(ax + 7, ay + 20));
    EXPECT_EQ(arm(), 137);
    // Code 2 comes with each move and code 1 with the release; the press alone reports nothing.
    EXPECT_EQ(Log(), (std::vector<std::string>{"control 51 2 134", "control 51 2 137",
                                               "control 51 1 137"}));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), s);
    // Past either end the arm stops at the end.
    Run("press " + At(ax + 7, ay) + "\nmove " + At(ax + 400, ay) + "\nrelease " + At(ax + 400, ay));
    EXPECT_EQ(arm(), 286);
    // Each entry starts where the one before left the arm: 286 - 26 = 260, then 234. At 0 and 286
    // a further step stays put.
    struct Key {
        const char* Name;
        USHORT Arm;
    } keys[] = {{"Left", 260}, {"Left", 234}, {"Home", 0},   {"Left", 0},
                {"Right", 26}, {"End", 286},  {"Right", 286}};
    for (const Key& k : keys) {
        Run(std::string("key ") + k.Name);
        EXPECT_EQ(arm(), k.Arm) << k.Name;
    }
    // Off the increments, a key goes to the next one in its direction.
    WinSendMsg(s, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
               MPFROMLONG(137));
    // 137 lies between the increments at 130 and 156, so Right gives 156 and not 137 + 26 = 163.
    Run("key Right");
    EXPECT_EQ(arm(), 156);
    WinSendMsg(s, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
               MPFROMLONG(137));
    Run("key Left");
    EXPECT_EQ(arm(), 130);
}

TEST_F(ControlTest, SliderTooNarrowForItsSpacingSharesTheRoomItHas) {
    SLDCDATA data{sizeof(SLDCDATA), 12, 26, 0, 0};
    HWND s = Control(WC_SLIDER, "", SLS_BOTTOM, 20, 100, 200, 60, 52, &data);
    MRESULT r = WinSendMsg(s, SLM_QUERYSLIDERINFO,
                           MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), nullptr);
    // 11 steps of 26 need 286 pixels, more than the window's 200. The room is 200 - 11 - 4 = 185,
    // and 185 / 11 cut down is 16 pixels a step, so the range is 176.
    EXPECT_EQ(SHORT2FROMMR(r), 11 * ((200 - 11 - 4) / 11));
    // Short control data is read no further than it says.
    ULONG shortData[2] = {4, 0xFFFFFFFF};
    // The data gives its own length as 4 bytes, which ends before the second value. Were that
    // value read as increments and spacing, the range would not be the plain 185 expected below.
    HWND t = Control(WC_SLIDER, "", SLS_BOTTOM, 20, 20, 200, 60, 53, shortData);
    r = WinSendMsg(t, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
                   nullptr);
    EXPECT_EQ(SHORT2FROMMR(r), 200 - 11 - 4);
}

TEST_F(ControlTest, PrintTreeGivesScrollBarAndSliderFigures) {
    SLDCDATA data{sizeof(SLDCDATA), 12, 26, 0, 0};
    HWND s = Control(WC_SLIDER, "", SLS_BOTTOM, 20, 100, 330, 60, 51, &data);
    HWND bar = Control(WC_SCROLLBAR, "", SBS_VERT, 400, 20, 16, 200, 52);
    WinSendMsg(s, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
               MPFROMLONG(137));
    WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(300), MPFROM2SHORT(0, 600));
    WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT(400, 1000), nullptr);
    std::vector<std::string> lines;
    // Only the lines with the two control ids are kept, cut at " visible" so that the expected
    // text does not depend on what stands before it.
    qel::headless::SetOutput([&](const std::string& line) {
        if (line.find(" 51 ") != std::string::npos || line.find(" 52 ") != std::string::npos)
            lines.push_back(line.substr(line.find(" visible")));
    });
    Run("print tree");
    // The second print shows that disabling changes one word of the scroll bar's line and none of
    // its figures.
    WinEnableWindow(bar, FALSE);
    Run("print tree");
    // The callback refers to the local lines, so it has to be removed before the test returns.
    qel::headless::SetOutput(nullptr);
    // The arm at 137 is off the increments; the nearest is 5, at 130, since 6 would be 156.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         " visible arm 137/286 increment 5",
                         " visible enabled range 0..600 position 300 thumb 400/1000",
                         " visible arm 137/286 increment 5",
                         " visible disabled range 0..600 position 300 thumb 400/1000"}));
}
