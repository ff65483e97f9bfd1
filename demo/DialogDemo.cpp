// The demo dialog: one of every standard control, from a template, with the
// slider showing its value in the label under it.
#include "demo/Extras.h"
#include "resources/ProgramResources.h"

#include <cstdio>

namespace demo {

namespace {

constexpr ULONG DialogId = 200;
constexpr USHORT IdLabel = 203, IdSlider = 210, IdValue = 211;
constexpr USHORT IdFirstCycle = 204;                             // 204 … 207
// One is the arm's pixel offset at increment 5: 5 × 26 = 130.
constexpr LONG Increments = 12, Spacing = 26, One = 5 * Spacing; // the arm on increment 5 is 1.00

const SLDCDATA Scale{sizeof(SLDCDATA), USHORT(Increments), USHORT(Spacing), 0, 0};

// The first item is the frame and the rest are its children, with y counted up from the bottom.
// WS_GROUP on the first radio button and on the group box after the last one bounds the set 204 to
// 207, within which checking one button clears the others.
const DLGTITEM Items[] = {
    {WC_FRAME, "pm-demo dialog", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
     FCF_TITLEBAR | FCF_SYSMENU, 40, 40, 210, 112, DialogId, nullptr, 0},
    {WC_STATIC, "#12012", WS_VISIBLE | SS_BITMAP, 0, 8, 96, -1, -1, 202, nullptr, 0},
    {WC_STATIC, "Every ~kind of control, from one template.",
     WS_VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC, 0, 24, 96, 180, 11, IdLabel,
     nullptr, 0},
    {WC_BUTTON, "1 sec", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 14, 67, 44, 11,
     204, nullptr, 0},
    {WC_BUTTON, "2 sec", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 60, 67, 44, 11, 205, nullptr, 0},
    {WC_BUTTON, "5 sec", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 106, 67, 44, 11, 206, nullptr, 0},
    {WC_BUTTON, "10 sec", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 152, 67, 44, 11, 207, nullptr, 0},
    {WC_STATIC, "Slide-show cycle", WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 0, 6, 62, 198, 28, 208,
     nullptr, 0},
    {WC_SLIDER, "", WS_VISIBLE | WS_GROUP | WS_TABSTOP | SLS_HORIZONTAL | SLS_BOTTOM, 0, 22, 30,
     165, 30, IdSlider, &Scale, sizeof Scale},
    {WC_STATIC, "", WS_VISIBLE | SS_TEXT | DT_CENTER | DT_VCENTER, 0, 6, 20, 198, 10, IdValue,
     nullptr, 0},
    {WC_BUTTON, "~Ok", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 0, 30, 3,
     64, 14, DID_OK, nullptr, 0},
    {WC_BUTTON, "~Cancel", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 0, 116, 3, 64, 14,
     DID_CANCEL, nullptr, 0},
};

// Asks for pixels rather than an increment number, so arm positions between two ticks count too.
// The low word of the reply is the arm's offset.
MRESULT ArmPosition(HWND dlg) {
    return WinSendDlgItemMsg(dlg, IdSlider, SLM_QUERYSLIDERINFO,
                             MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), nullptr);
}

// Divides the pixel offset by One: 130 reads 1.00, 26 reads 0.20 and 195 reads 1.50.
void ShowValue(HWND dlg) {
    char text[32];
    std::snprintf(text, sizeof text, "Gamma %.2f", double(SHORT1FROMMR(ArmPosition(dlg))) / One);
    WinSetWindowText(WinWindowFromID(dlg, IdValue), text);
}

MRESULT DialogProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        WinSendDlgItemMsg(dlg, IdFirstCycle + 1, BM_SETCHECK, MPFROMSHORT(1), nullptr);
        HWND slider = WinWindowFromID(dlg, IdSlider);
        WinSendMsg(slider, SLM_SETTICKSIZE, MPFROM2SHORT(SMA_SETALLTICKS, 7), nullptr);
        // Labels increments 0, 2, 5, 8 and 11 as 0, 0.4, 1, 1.6 and 2.2. The step of 0.2 per
        // increment has to agree with One, or the scale and the label below would differ.
        for (int i = 0; i < Increments; ++i)
            if (i == 0 || i % 3 == 2) {
                char text[16];
                std::snprintf(text, sizeof text, "%g", i * 0.2);
                WinSendMsg(slider, SLM_SETSCALETEXT, MPFROMSHORT(USHORT(i)), text);
            }
        WinSendMsg(slider, SLM_SETSLIDERINFO,
                   MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMSHORT(5));
        // Has to come after the arm is set, because it reads the position back from the slider.
        ShowValue(dlg);
        return MRFROMLONG(FALSE);
    }
    case WM_CONTROL:
        // Refreshes on every notification from the slider, whatever its code in the high word.
        if (SHORT1FROMMP(mp1) == IdSlider) ShowValue(dlg);
        return nullptr;
    default:
        return WinDefDlgProc(dlg, msg, mp1, mp2);
    }
}

} // namespace

// Must succeed before RunDialogDemo, which names the template only by its ID. If the program's
// resources fail to register, the template is not added.
bool RegisterDialogResources() {
    return qel::res::RegisterProgramResources() &&
           PmAddDialogResource(DialogId, Items, ULONG(std::size(Items)));
}

// Blocks until the dialog is dismissed; the default dialog procedure does that on a button's
// WM_COMMAND, with the button's ID as result. The flush makes the line appear at once even when
// stdout is a pipe.
ULONG RunDialogDemo(HWND owner) {
    ULONG r = WinDlgBox(HWND_DESKTOP, owner, DialogProc, 0, DialogId, nullptr);
    std::printf("dialog: %lu\n", static_cast<unsigned long>(r));
    std::fflush(stdout);
    return r;
}

} // namespace demo
