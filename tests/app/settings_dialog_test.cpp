// The settings dialog on the headless desktop: the arm where the gamma lies,
// the scale's labels, OK storing cycle and gamma together, Cancel neither, and
// a slider too narrow to measure.
#include "app/Settings.h"
#include "app/Shell.h"
#include "platform/pm/pmctl.h"
#include "resources/ProgramResources.h"
#include "tests/pm/PmFixture.h"

#include <string>
#include <vector>

using namespace qel;

namespace {

// Checks what the settings dialog shows for the values in TheViewer and what OK writes back to
// them. Two tests load the dialog with WinLoadDlg and send it messages directly; the other two go
// through RunModal, where OpenerProc runs WinDlgBox while a key script works the controls. O
// carries the dialog's id to the opener and the result back, so SetUp resets it before each test.
// Arm positions are pixels along the slider, and SliderReference is the pixel count that stands
// for gamma 1.0.
constexpr ULONG OpenDialog = WM_USER + 5;
constexpr ULONG NarrowDialogId = 13900;

struct Opener {
    ULONG DialogId = ids::SettingsDialogId;
    ULONG Result = 0xDEAD;
} O;

MRESULT OpenerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == OpenDialog) {
        O.Result = WinDlgBox(HWND_DESKTOP, hwnd, SettingsDialogProc, 0, O.DialogId, nullptr);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

USHORT Arm(HWND dialog) {
    return SHORT1FROMMR(WinSendDlgItemMsg(dialog, ids::GammaSlider, SLM_QUERYSLIDERINFO,
                                          MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
                                          nullptr));
}

// Walks the ids from CycleRadio1 to CycleRadio4, so they have to be consecutive. The lowest
// checked id wins; 0 means that none is checked.
ULONG CheckedCycle(HWND dialog) {
    for (ULONG id = ids::CycleRadio1; id <= ids::CycleRadio4; ++id)
        if (SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, nullptr, nullptr))) return id;
    return 0;
}

class SettingsDialogTest : public PmTest {
  public:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(res::RegisterProgramResources());
        CreateViewer();
        // No test expects -1, so a reference of 130 or 0 seen later was set by the dialog itself.
        // The 0xDEAD that Opener{} puts back does the same for the result.
        SliderReference = -1;
        O = Opener{};
        WinRegisterClass(Hab, "Opener", OpenerProc, 0, 0);
        Main = Frame(FCF_TITLEBAR | FCF_SIZEBORDER, "Opener", &Client, 20, 20, 600, 440, "Main");
    }
    ULONG RunModal(const std::string& script) {
        // Posted, not sent: a sent message would return only after the modal dialog had closed,
        // and the script whose keys close it would never start.
        WinPostMsg(Client, OpenDialog, nullptr, nullptr);
        Run(script);
        EXPECT_FALSE(WinWindowFromID(HWND_DESKTOP, O.DialogId)) << "left open by " << script;
        return O.Result;
    }
    HWND Main = 0, Client = 0;
};

TEST_F(SettingsDialogTest, ArmStandsWhereTheGammaLiesAndOkReadsItBack) {
    const struct {
        long double gamma;
        USHORT arm;
        long double after;
    } cases[] = {
        {1.0L, 130, 1.0L},  {1.5L, 195, 1.5L}, {0.7L, 91, 91.0L / 130}, {0.0L, 0, 0.0L},
        {2.2L, 286, 2.2L},  {2.0L, 260, 2.0L}, // beyond the last label, still on the shaft
        {5.0L, 286, 2.2L},  {-1.0L, 0, 0.0L},  // an option's gamma outside the scale
        {1e30L, 286, 2.2L},
    };
    // With 130 pixels to gamma 1.0, gamma 1.5 puts the arm at 195, and OK reads 195 / 130 back.
    // The arm goes no further than 286, so 5.0 comes back as 286 / 130 = 2.2, and -1.0 is held at
    // 0.
    for (const auto& c : cases) {
        TheViewer->Gamma = c.gamma;
        TheViewer->CycleIndex = 3;
        const HWND dialog =
            WinLoadDlg(HWND_DESKTOP, Client, SettingsDialogProc, 0, ids::SettingsDialogId, nullptr);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(SliderReference, 130);
        EXPECT_EQ(Arm(dialog), c.arm) << double(c.gamma);
        EXPECT_EQ(CheckedCycle(dialog), ids::CycleRadio3); // "5 sec"
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        EXPECT_DOUBLE_EQ(double(TheViewer->Gamma), double(c.after)) << double(c.gamma);
        EXPECT_EQ(TheViewer->CycleIndex, 3);
        WinDestroyWindow(dialog);
    }
}

TEST_F(SettingsDialogTest, ScaleLabelsEachTickWithTheGammaItStandsFor) {
    // Labelled ticks 0, 2, 5, 8 and 11; the arm on one of them and OK gives
    // the gamma its label reads.
    const std::vector<std::string> want = {"0", "", "0.4", "", "", "1",
                                           "",  "", "1.6", "", "", "2.2"};
    for (USHORT i = 0; i < want.size(); ++i) {
        TheViewer->Gamma = 1.0L;
        const HWND dialog =
            WinLoadDlg(HWND_DESKTOP, Client, SettingsDialogProc, 0, ids::SettingsDialogId, nullptr);
        ASSERT_TRUE(dialog);
        const HWND slider = WinWindowFromID(dialog, ids::GammaSlider);
        // The question mark keeps a query that writes nothing from passing for the empty label of
        // an unlabelled tick.
        char label[16] = "?";
        WinSendMsg(slider, SLM_QUERYSCALETEXT, MPFROM2SHORT(i, sizeof label), label);
        EXPECT_EQ(label, want[i]) << i;
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(slider, SLM_QUERYTICKSIZE, MPFROMSHORT(i), nullptr)), 7)
            << i;
        if (!want[i].empty()) {
            // Ticks lie 26 pixels apart: tick 2 puts the arm at 52, and 52 / 130 is the 0.4 of its
            // label.
            WinSendMsg(slider, SLM_SETSLIDERINFO,
                       MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMSHORT(i));
            WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
            EXPECT_DOUBLE_EQ(double(TheViewer->Gamma), std::stod(want[i])) << i;
        }
        WinDestroyWindow(dialog);
    }
}

TEST_F(SettingsDialogTest, OkStoresCycleAndGammaTogetherCancelNeither) {
    const struct {
        const char* script;
        ULONG result;
        int32_t cycle;
        long double gamma;
    } cases[] = {
        // From "5 sec" at gamma 1.0: "10 sec", the arm to the left end.
        {"key Right\nkey Tab\nkey Home\nkey Escape", 0, 3, 1.0L},
        {"key Right\nkey Tab\nkey Home\nkey Tab\nkey Tab\nkey Enter", 0, 3, 1.0L}, // on Cancel
        {"key Right\nkey Tab\nkey Home\nkey Enter", DID_OK, 4, 0.0L},
        {"key Left\nkey Tab\nkey Right\nkey Enter", DID_OK, 2, 156.0L / 130}, // one increment up
        {"key Enter", DID_OK, 3, 1.0L}, // unchanged: no reload needed
    };
    // An OK leaves its values in TheViewer, so each case sets cycle 3 and gamma 1.0 afresh.
    for (const auto& c : cases) {
        TheViewer->CycleIndex = 3;
        TheViewer->Gamma = 1.0L;
        EXPECT_EQ(RunModal(c.script), c.result) << c.script;
        EXPECT_EQ(TheViewer->CycleIndex, c.cycle) << c.script;
        EXPECT_DOUBLE_EQ(double(TheViewer->Gamma), double(c.gamma)) << c.script;
    }
}

TEST_F(SettingsDialogTest, SliderWithoutRoomLeavesTheGammaAsItIs) {
    // The narrow slider goes into a copy registered under an id of its own, which leaves the
    // ordinary dialog as it is for other tests. Item 0 describes the dialog itself, so its id is
    // the one to replace.
    std::vector<DLGTITEM> items(res::SettingsDialog().begin(), res::SettingsDialog().end());
    for (DLGTITEM& item : items)
        if (item.id == ids::GammaSlider) item.cx = 5;
    items[0].id = NarrowDialogId;
    ASSERT_TRUE(PmAddDialogResource(NarrowDialogId, items.data(), ULONG(items.size())));
    O.DialogId = NarrowDialogId;
    TheViewer->Gamma = 1.5L;
    TheViewer->CycleIndex = 1;
    EXPECT_EQ(RunModal("key Right\nkey Enter"), ULONG(DID_OK));
    // With a reference of 0 an arm position cannot be divided into a gamma, so OK has to keep the
    // 1.5 exactly; hence the plain comparison below.
    EXPECT_EQ(SliderReference, 0);
    EXPECT_EQ(TheViewer->Gamma, 1.5L);
    EXPECT_EQ(TheViewer->CycleIndex, 2); // the cycle is taken all the same
}

} // namespace
