#pragma once
// The main window: its layout definition and the three window procedures that
// make it work (the command handler of the main client, the scroll handler of
// the pane frame's client, and the pane of class "BitmapPane").
#include "core/PictureBuffer.h"
#include "platform/pm/pm.h"
#include "ui/Layout.h"

#include <string>

namespace qel {

inline constexpr PCSZ PaneClass = "BitmapPane";

// Main frame 11000 ("QEL:") holding pane frame 11001 (both scroll bars)
// holding pane 11002.
extern const ui::LayoutDef MainLayout;

MRESULT CommandHandler(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ScrollHandler(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT PaneProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Full-screen mode on or off (command 12011).
void ToggleFullScreen();
// The pane's WM_PAINT work. Below 100 % it draws the reduced copy of the
// picture once that is built; building it takes steps (ReduceStep) when large.
void PaintPane(HWND pane);
// Draws the picture stretched into dest; "" or why the window system refused
// the bitmap (the device-bitmap code's own reason).
std::string DrawPicture(const PictureBuffer& picture, HPS hps, const RECTL& dest);
// Once the frame has its size: the first picture is loaded for the pane as it
// is, so a fitted JPEG's first decode can be the one that stays.
void ShowFirstPicture();
// A drop on the pane replaces the list (DM_DROP).
void DropOnPane(MPARAM dragInfo);

} // namespace qel
