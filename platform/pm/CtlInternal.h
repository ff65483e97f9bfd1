#pragma once
// What the standard controls, the dialog manager and the resources share.
#include "platform/pm/PmInternal.h"
#include "platform/pm/pmctl.h"

#include <string>
#include <vector>

namespace pm {

// ---- dialog templates ----
struct DialogItem {
    std::string ClassName; // "" when Atom names the class
    ULONG Atom = 0;
    std::string Text;
    ULONG Style = 0, CreateFlags = 0;
    LONG X = 0, Y = 0, Cx = 0, Cy = 0;
    USHORT Id = 0;
    std::vector<BYTE> CtlData;
    PCSZ Class() const { return Atom ? WinClassAtom(Atom) : ClassName.c_str(); }
};
// The stored template, checked: false when it is missing or malformed.
bool LoadDialogTemplate(ULONG id, std::vector<DialogItem>& items);

// ---- controls ----
MRESULT StaticProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT ButtonProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT SliderProc(HWND, ULONG, MPARAM, MPARAM);

// The control's owner, or its parent when it has none: where notifications go.
HWND NotifyTarget(HWND control);
// Keys a control does not use go to its owner (the dialog).
MRESULT PassCharToOwner(HWND control, MPARAM mp1, MPARAM mp2);
// Siblings in dialog order (top of the z-order first), frame controls left out.
std::vector<HWND> DialogOrder(HWND parent);
// The members of hwnd's WS_GROUP group, in dialog order.
std::vector<HWND> GroupOf(HWND hwnd);
// True when text marks ch as its mnemonic ("~x", either case).
bool MatchesMnemonic(const std::string& text, USHORT ch);
bool HasFocus(HWND hwnd);
// A control of a dialog took the focus: the dialog gives it back there when reactivated.
void NoteDialogFocus(HWND control);

// Drawing shared by the controls.
void FillBackground(HPS hps, HWND hwnd, const RECTL& r);
void DrawFocusRect(HPS hps, const RECTL& r);
ULONG TextFlags(HWND hwnd); // DT_HALFTONE when the control is disabled

} // namespace pm
