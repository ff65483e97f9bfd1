// Dialogs from the settings template: the slider's arithmetic as the settings
// dialog uses it, keyboard moves between and within groups, the ways a modal
// dialog ends, and what keeps running (and what is shut out) while it is open.
#include "tests/ctl/CtlFixture.h"
#include "resources/ProgramResources.h"

#include <cstdio>
#include <vector>

namespace {

constexpr ULONG Settings = qel::ids::SettingsDialogId;
constexpr ULONG OpenDialog = WM_USER + 5;

// The settings dialog's procedure as the viewer calls it.
struct ViewerState {
    LONG CycleIndex = 1;
    double Gamma = 1.0;
    USHORT SliderReference = 0;
} V;

MRESULT SettingsProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        WinSendDlgItemMsg(dlg, 13000 + V.CycleIndex, BM_SETCHECK, MPFROMSHORT(1), nullptr);
        HWND slider = WinWindowFromID(dlg, 13006);
        WinSendMsg(slider, SLM_SETTICKSIZE, MPFROM2SHORT(SMA_SETALLTICKS, 7), nullptr);
        for (int i = 0; i <= 11; ++i)
            if (i == 0 || i % 3 == 2) {
                char text[16];
                std::snprintf(text, sizeof text, "%g", i / 5.0);
                WinSendMsg(slider, SLM_SETSCALETEXT, MPFROMSHORT(USHORT(i)), text);
            }
        WinSendMsg(slider, SLM_SETSLIDERINFO,
                   MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMSHORT(5));
        V.SliderReference =
            SHORT1FROMMR(WinSendMsg(slider, SLM_QUERYSLIDERINFO,
                                    MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), nullptr));
        LONG pos = LONG(V.SliderReference * V.Gamma);
        WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
                   MPFROMLONG(pos));
        return nullptr;
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            for (LONG i = 1; i <= 4; ++i)
                if (SHORT1FROMMR(
                        WinSendDlgItemMsg(dlg, 13000 + i, BM_QUERYCHECK, nullptr, nullptr)) == 1)
                    V.CycleIndex = i;
            MRESULT r = WinSendMsg(WinWindowFromID(dlg, 13006), SLM_QUERYSLIDERINFO,
                                   MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), nullptr);
            if (V.SliderReference) V.Gamma = double(SHORT1FROMMR(r)) / V.SliderReference;
            WinDismissDlg(dlg, DID_OK);
        } else if (SHORT1FROMMP(mp1) == DID_CANCEL)
            WinDismissDlg(dlg, 0);
        return nullptr;
    default:
        return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

MRESULT ArmInfo(HWND dlg) {
    return WinSendDlgItemMsg(dlg, 13006, SLM_QUERYSLIDERINFO,
                             MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), nullptr);
}

USHORT FocusId() {
    return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID);
}

USHORT CheckedCycle(HWND dlg) {
    for (USHORT id = 13001; id <= 13004; ++id)
        if (SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, nullptr, nullptr))) return id;
    return 0;
}

// The opener: a client that runs the dialog modally when told to, and logs
// what reaches it meanwhile.
struct Opener {
    PFNWP Proc = WinDefDlgProc;
    ULONG Result = 0xDEAD;
    int Ticks = 0, TicksWhileDisabled = 0;
    bool PostSeenDuringDialog = false, ClickSeen = false;
    std::vector<ULONG> Commands;
    HWND Dialog = 0;
} O;

MRESULT OpenerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case OpenDialog:
        O.Result = WinDlgBox(HWND_DESKTOP, hwnd, O.Proc, 0, Settings, nullptr);
        return nullptr;
    case WM_TIMER:
        ++O.Ticks;
        if (!WinIsWindowEnabled(WinQueryWindow(hwnd, QW_PARENT))) ++O.TicksWhileDisabled;
        if (O.Ticks == 3) WinPostMsg(hwnd, WM_USER + 7, nullptr, nullptr);
        return nullptr;
    case WM_USER + 7: {
        HWND focus = WinQueryFocus(HWND_DESKTOP);
        O.PostSeenDuringDialog =
            focus && WinQueryWindowUShort(WinQueryWindow(focus, QW_PARENT), QWS_ID) == Settings;
        return nullptr;
    }
    case WM_COMMAND:
        O.Commands.push_back(SHORT1FROMMP(mp1));
        return nullptr;
    case WM_BUTTON1DOWN:
        O.ClickSeen = true;
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class DialogTest : public CtlTest {
  public:
    void SetUp() override {
        CtlTest::SetUp();
        ASSERT_TRUE(qel::res::RegisterProgramResources());
        V = ViewerState{};
        O = Opener{};
        WinRegisterClass(Hab, "Opener", OpenerProc, 0, 0);
        Main = Frame(FCF_TITLEBAR | FCF_SIZEBORDER, "Opener", &Client, 20, 20, 600, 440, "Main");
    }
    ULONG RunModal(const std::string& script, PFNWP proc = WinDefDlgProc) {
        O.Proc = proc;
        WinPostMsg(Client, OpenDialog, nullptr, nullptr);
        Run(script);
        return O.Result;
    }
    HWND Main = 0, Client = 0;
};

} // namespace

TEST_F(DialogTest, SliderGeometryComesFromTheControlData) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, Client, SettingsProc, 0, Settings, nullptr);
    ASSERT_TRUE(dlg);
    HWND slider = WinWindowFromID(dlg, 13006);
    EXPECT_EQ(Pos(slider).cx, 330); // 165 dialog units
    WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
               MPFROMSHORT(5));
    EXPECT_EQ(SHORT1FROMMR(ArmInfo(dlg)), 130);
    EXPECT_EQ(SHORT2FROMMR(ArmInfo(dlg)), 286); // 11 steps of 26 pixels
    WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
               MPFROMSHORT(11));
    EXPECT_EQ(SHORT1FROMMR(ArmInfo(dlg)), 286);
    WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
               MPFROMLONG(999));
    EXPECT_EQ(SHORT1FROMMR(ArmInfo(dlg)), 286); // kept on the shaft
    WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
               MPFROMLONG(137));
    EXPECT_EQ(
        SHORT1FROMMR(WinSendMsg(slider, SLM_QUERYSLIDERINFO,
                                MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr)),
        5); // the nearest increment
    char label[8];
    const char* want[12] = {"0", "", "0.4", "", "", "1", "", "", "1.6", "", "", "2.2"};
    for (USHORT i = 0; i < 12; ++i) {
        WinSendMsg(slider, SLM_QUERYSCALETEXT, MPFROM2SHORT(i, sizeof label), label);
        EXPECT_STREQ(label, want[i]) << i;
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(slider, SLM_QUERYTICKSIZE, MPFROMSHORT(i), nullptr)), 7);
    }
    WinDestroyWindow(dlg);
}

TEST_F(DialogTest, SettingsArithmeticPutsTheArmWhereTheGammaLiesAndReadsItBack) {
    struct Case {
        double Gamma;
        USHORT Arm;
        double After;
    } cases[] = {
        {1.0, 130, 1.0}, {1.5, 195, 1.5}, {0.7, 91, 91.0 / 130}, {0.0, 0, 0.0}, {2.2, 286, 2.2}};
    for (const Case& c : cases) {
        V = ViewerState{};
        V.Gamma = c.Gamma;
        V.CycleIndex = 3;
        HWND dlg = WinLoadDlg(HWND_DESKTOP, Client, SettingsProc, 0, Settings, nullptr);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(V.SliderReference, 130);
        EXPECT_EQ(SHORT1FROMMR(ArmInfo(dlg)), c.Arm) << c.Gamma;
        EXPECT_EQ(CheckedCycle(dlg), 13003);
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        EXPECT_DOUBLE_EQ(V.Gamma, c.After);
        EXPECT_EQ(V.CycleIndex, 3);
        WinDestroyWindow(dlg);
    }
}

TEST_F(DialogTest, ArrowsMoveWithinTheRadioGroupAndTabBetweenGroups) {
    V.CycleIndex = 3;
    HWND dlg = WinLoadDlg(HWND_DESKTOP, Client, SettingsProc, 0, Settings, nullptr);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(FocusId(), 13003); // the group's checked member
    struct Step {
        const char* Key;
        USHORT Focus, Checked;
    } steps[] = {
        {"Right", 13004, 13004},     {"Right", 13001, 13001},          {"Left", 13004, 13004},
        {"Tab", 13006, 13004},       {"Tab", DID_OK, 13004},           {"Tab", DID_CANCEL, 13004},
        {"Tab", 13004, 13004},       {"Shift+Tab", DID_CANCEL, 13004}, {"Shift+Tab", DID_OK, 13004},
        {"Shift+Tab", 13006, 13004}, {"Shift+Tab", 13004, 13004},      {"Down", 13001, 13001},
    };
    for (const Step& s : steps) {
        Run(std::string("key ") + s.Key);
        EXPECT_EQ(FocusId(), s.Focus) << s.Key;
        EXPECT_EQ(CheckedCycle(dlg), s.Checked) << s.Key;
    }
    // The slider keeps its arrows: from the focus on it they move the arm.
    Run("key Tab\nkey Right");
    EXPECT_EQ(SHORT1FROMMR(ArmInfo(dlg)), 156);
    EXPECT_EQ(CheckedCycle(dlg), 13001);
    WinDestroyWindow(dlg);
}

TEST_F(DialogTest, ModalDialogEndsByEnterEscapeMnemonicAndFocusedButton) {
    // The owner has the viewer's accelerators, Space and Ctrl+w among them: none reach it
    // meanwhile.
    ASSERT_TRUE(WinSetAccelTable(Hab, WinLoadAccelTable(Hab, 0, qel::ids::AccelTableId), Main));
    struct Case {
        const char* Script;
        ULONG Result;
    } cases[] = {
        {"key Enter", DID_OK}, // the default button
        {"key Escape", DID_CANCEL},
        {"key Alt+c", DID_CANCEL}, // "~Cancel"
        {"key Alt+O", DID_OK},     // "~Ok", either case
        {"key o", DID_OK},         // no other control takes the letter
        {"key Tab\nkey Tab\nkey Tab\nkey Enter",
         DID_CANCEL}, // Enter presses the focused push button
        {"key Tab\nkey Tab\nkey Space\nkey Escape",
         DID_OK}, // the Escape would end a dialog left open
        {"key PageDown\nkey Ctrl+w\nkey Escape", DID_CANCEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunModal(c.Script), c.Result) << c.Script;
        EXPECT_FALSE(WinWindowFromID(HWND_DESKTOP, Settings)) << "destroyed after " << c.Script;
    }
    // Only the Escape after the dialog that Space ended reached the owner.
    EXPECT_EQ(O.Commands, std::vector<ULONG>{qel::ids::CmdEscape});
}

TEST_F(DialogTest, ModalLoopKeepsOtherWindowsRunningWithTheOwnerDisabled) {
    WinStartTimer(Hab, Client, 1, 100);
    O.Proc = SettingsProc;
    WinPostMsg(Client, OpenDialog, nullptr, nullptr);
    Run("wait 1000\nclick 100 100\nwait 50\nkey Escape"); // the click is on the owner, beside the
                                                          // dialog
    EXPECT_EQ(O.Result, 0u);                              // Cancel
    EXPECT_GE(O.TicksWhileDisabled, 10);
    EXPECT_TRUE(O.PostSeenDuringDialog);
    EXPECT_FALSE(O.ClickSeen); // the disabled owner took no click
    EXPECT_TRUE(WinIsWindowEnabled(Main));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Client);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), Main);
    int before = O.Ticks, disabled = O.TicksWhileDisabled;
    Run("wait 300");
    EXPECT_GE(O.Ticks - before, 3);
    EXPECT_EQ(O.TicksWhileDisabled, disabled);
}

TEST_F(DialogTest, OkStoresCycleAndGammaTogetherCancelNeither) {
    V.CycleIndex = 3;
    V.Gamma = 1.0;
    // "10 sec", the arm to the left end, then Cancel: nothing changes.
    EXPECT_EQ(RunModal("key Right\nkey Tab\nkey Home\nkey Escape", SettingsProc), 0u);
    EXPECT_EQ(V.CycleIndex, 3);
    EXPECT_DOUBLE_EQ(V.Gamma, 1.0);
    // The same with Enter: both at once.
    EXPECT_EQ(RunModal("key Right\nkey Tab\nkey Home\nkey Enter", SettingsProc), DID_OK);
    EXPECT_EQ(V.CycleIndex, 4);
    EXPECT_DOUBLE_EQ(V.Gamma, 0.0);
}

TEST_F(DialogTest, DefaultEmphasisFocusAndArmShowOnTheScreen) {
    V.Gamma = 1.0;
    HWND dlg = WinLoadDlg(HWND_DESKTOP, Client, SettingsProc, 0, Settings, nullptr);
    ASSERT_TRUE(dlg);
    HWND ok = WinWindowFromID(dlg, DID_OK), cancel = WinWindowFromID(dlg, DID_CANCEL);
    auto leftEdge = [](HWND b) {
        POINTL p{0, 14};
        WinMapWindowPoints(b, HWND_DESKTOP, &p, 1);
        return Hex(Shot().At(p.x, p.y));
    };
    Run("idle");
    EXPECT_EQ(leftEdge(ok), "000000"); // the default button's outline
    EXPECT_NE(leftEdge(cancel), "000000");
    Run("key Shift+Tab"); // onto Cancel: the emphasis follows the focused push button
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), cancel);
    EXPECT_EQ(leftEdge(cancel), "000000");
    EXPECT_NE(leftEdge(ok), "000000");
    // Cancel's dotted focus frame, 5 pixels inside: every other pixel dark.
    POINTL f{5 + 10, 5};
    WinMapWindowPoints(cancel, HWND_DESKTOP, &f, 1);
    auto img = Shot();
    EXPECT_EQ(Hex(img.At(f.x, f.y)), "000000");
    EXPECT_NE(Hex(img.At(f.x + 1, f.y)), "000000");
    // Away from the push buttons the emphasis goes back to the default one, which BM_SETDEFAULT
    // names.
    Run("key Shift+Tab\nkey Shift+Tab");
    EXPECT_EQ(FocusId(), 13006);
    EXPECT_EQ(leftEdge(ok), "000000");
    EXPECT_NE(leftEdge(cancel), "000000");
    WinSendMsg(ok, BM_SETDEFAULT, MPFROMSHORT(0), nullptr);
    WinSendMsg(cancel, BM_SETDEFAULT, MPFROMSHORT(1), nullptr);
    Run("idle");
    EXPECT_EQ(leftEdge(cancel), "000000");
    EXPECT_NE(leftEdge(ok), "000000");
    img = Shot();
    // The arm (its face is light grey, its groove dark) stands at 22 + 130 in the slider.
    HWND slider = WinWindowFromID(dlg, 13006);
    POINTL arm{22 + 130 - 1, 12};
    WinMapWindowPoints(slider, HWND_DESKTOP, &arm, 1);
    EXPECT_EQ(Hex(img.At(arm.x, arm.y)), "808080");
    EXPECT_EQ(Hex(img.At(arm.x + 1, arm.y)), "FFFFFF");
    EXPECT_EQ(Hex(img.At(arm.x - 2, arm.y)), "CCCCCC");
    // The radio buttons stand on the group box's lower edge and leave its frame in sight.
    POINTL edge{40, 1};
    WinMapWindowPoints(WinWindowFromID(dlg, 13001), HWND_DESKTOP, &edge, 1);
    EXPECT_EQ(Hex(img.At(edge.x, edge.y)), "808080");
    EXPECT_EQ(Hex(img.At(edge.x, edge.y - 1)), "FFFFFF");
    WinDestroyWindow(dlg);
}

TEST_F(DialogTest, CloseEndsTheDialogAsCancelAndAQuitEndsTheModalLoop) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, Client, WinDefDlgProc, 0, Settings, nullptr);
    ASSERT_TRUE(dlg);
    WinSendMsg(dlg, WM_CLOSE, nullptr, nullptr);
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    EXPECT_EQ(WinProcessDlg(dlg), DID_CANCEL);
    WinDestroyWindow(dlg);
    // A quit while the dialog is open ends it with DID_ERROR and reaches the outer loop.
    WinPostMsg(Client, OpenDialog, nullptr, nullptr);
    WinPostMsg(0, WM_QUIT, nullptr, nullptr);
    EXPECT_FALSE(Run("idle"));
    EXPECT_EQ(O.Result, DID_ERROR);
}

TEST_F(DialogTest, MnemonicsOfALabelAndARadioButton) {
    const SLDCDATA scale{sizeof(SLDCDATA), 5, 20, 0, 0};
    const DLGTITEM items[] = {
        {WC_FRAME, "Keys", WS_VISIBLE | FS_DLGBORDER, FCF_TITLEBAR, 10, 10, 150, 80, 90, nullptr,
         0},
        {WC_BUTTON, "~One", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 5, 60, 60,
         11, 91, nullptr, 0},
        {WC_BUTTON, "T~wo", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 70, 60, 60, 11, 92, nullptr, 0},
        {WC_STATIC, "~Level", WS_VISIBLE | WS_GROUP | SS_TEXT | DT_MNEMONIC, 0, 5, 45, 60, 10, 93,
         nullptr, 0},
        {WC_SLIDER, "", WS_VISIBLE | WS_TABSTOP | SLS_BOTTOM, 0, 5, 15, 140, 30, 94, &scale,
         sizeof scale},
    };
    ASSERT_TRUE(PmAddDialogResource(90, items, ULONG(std::size(items))));
    HWND dlg = WinLoadDlg(HWND_DESKTOP, Client, WinDefDlgProc, 0, 90, nullptr);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(FocusId(), 91);
    Run("key Alt+l"); // a label hands the focus to what follows it
    EXPECT_EQ(FocusId(), 94);
    Run("key w"); // a radio button takes the focus and is checked
    EXPECT_EQ(FocusId(), 92);
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(dlg, 92, BM_QUERYCHECK, nullptr, nullptr)), 1);
    Run("key Ctrl+o"); // not a mnemonic
    EXPECT_EQ(FocusId(), 92);
    WinDestroyWindow(dlg);
}
