#pragma once
// The settings dialog (template 13000): the slide-show cycle and the display
// gamma. Run by the settings command with WinDlgBox; after DID_OK the new
// CycleIndex and Gamma are in the viewer object already.
#include "platform/pm/pm.h"

#include <string>

namespace qel {

MRESULT SettingsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// The gamma slider's scale: labels on increments 0, 2, 5, 8 and 11, each the
// gamma the increment stands for (0, 0.4, 1, 1.6, 2.2) in its shortest decimal
// form ("" for the others).
std::string GammaScaleText(int increment);

} // namespace qel
