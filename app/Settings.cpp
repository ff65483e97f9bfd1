#include "app/Settings.h"

#include "app/GraphScreen.h"
#include "platform/pm/pmctl.h"
#include "resources/ProgramIds.h"

#include <algorithm>
#include <charconv>

namespace qel {

namespace {

constexpr USHORT Increments = 12;
constexpr USHORT ReferenceIncrement = 5; // where the gamma is 1.0
constexpr USHORT TickLength = 7;

// The reply packs two 16-bit numbers; callers take the low one, the arm's distance from its home
// position.
MRESULT ArmPixels(HWND slider) {
    return WinSendMsg(slider, SLM_QUERYSLIDERINFO,
                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), nullptr);
}

void InitDialog(HWND dialog) {
    GraphScreenClass& viewer = *TheViewer;
    WinSendDlgItemMsg(dialog, ids::CycleRadio0 + ULONG(viewer.CycleIndex), BM_SETCHECK,
                      MPFROMSHORT(1), nullptr);
    const HWND slider = WinWindowFromID(dialog, ids::GammaSlider);
    WinSendMsg(slider, SLM_SETTICKSIZE, MPFROM2SHORT(SMA_SETALLTICKS, TickLength), nullptr);
    for (int i = 0; i < Increments; ++i) {
        const std::string text = GammaScaleText(i);
        if (!text.empty())
            WinSendMsg(slider, SLM_SETSCALETEXT, MPFROMSHORT(USHORT(i)), MPFROMP(text.c_str()));
    }
    // The arm goes to the reference increment only to have its pixels read. If that is 100, gamma
    // 1.5 puts the arm at 150, and TakeValues gets 150 / 100 = 1.5 back.
    WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
               MPFROMSHORT(ReferenceIncrement));
    SliderReference = SHORT1FROMMR(ArmPixels(slider));
    // Truncated toward zero; a gamma beyond what a 16-bit arm position can
    // hold (the option -g takes any number) puts the arm at the end.
    const long double pos = SliderReference * viewer.Gamma;
    // Limited before the conversion, which is undefined for a value outside LONG's range. Zero or
    // less gives 0.
    const LONG arm = pos > 0 ? LONG(std::min(pos, 65535.0L)) : 0;
    WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
               MPFROMLONG(ULONG(arm)));
}

void TakeValues(HWND dialog) {
    GraphScreenClass& viewer = *TheViewer;
    // With none of these buttons checked, CycleIndex keeps its value.
    for (int32_t i = 1; i <= CycleCount; ++i)
        if (SHORT1FROMMR(WinSendDlgItemMsg(dialog, ids::CycleRadio0 + ULONG(i), BM_QUERYCHECK,
                                           nullptr, nullptr)) == 1)
            viewer.CycleIndex = i;
    const USHORT arm = SHORT1FROMMR(ArmPixels(WinWindowFromID(dialog, ids::GammaSlider)));
    // A slider without room for its increments measures 0: the gamma stays.
    if (SliderReference != 0) viewer.Gamma = static_cast<long double>(arm) / SliderReference;
}

} // namespace

std::string GammaScaleText(int increment) {
    if (increment != 0 && increment % 3 != 2) return "";
    // The gamma the tick stands for: 1.0 at the reference increment.
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, double(increment) / ReferenceIncrement).ptr;
    return std::string(text, end);
}

MRESULT SettingsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        InitDialog(dialog);
        return nullptr; // the dialog manager gives the focus
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            // The controls are queried before the dialog is dismissed.
            TakeValues(dialog);
            WinDismissDlg(dialog, DID_OK);
            break;
        case DID_CANCEL:
            WinDismissDlg(dialog, 0);
            break;
        default:
            break;
        }
        return nullptr;
    default:
        return WinDefDlgProc(dialog, msg, mp1, mp2);
    }
}

} // namespace qel
