#pragma once
// The overview: the main window's pane as a grid of the list's pictures in
// list order, each a square cell with its thumbnail centred and the file's
// name below. The thumbnails come from a ThumbnailMaker whose loader threads
// post ThumbnailReady to the pane; only that cell is painted again.
//
// The pane's procedures hand their messages here while OverviewOn(); the
// picture view keeps the shown picture meanwhile, so Escape returns to it at
// once, and Enter or a double click shows the selected one through
// ShowCurrentPicture.
#include "platform/pm/pm.h"

#include <cstdint>
#include <string>

namespace qel {

// What the overview's thumbnails are made with (the command line's options).
struct OverviewSettings {
    bool Cache = true; // false: the desktop's thumbnail cache is neither read nor written
    int64_t MemoryBytes = int64_t(256) << 20;
    int Threads = 0; // 0: the cores less one
};
void SetOverviewSettings(const OverviewSettings& settings);

bool OverviewOn();
void EnterOverview();
// Enter and a double click: the selected picture is shown; Escape: the one shown before.
void LeaveOverview(bool showSelected);
// Before the window goes: the loaders end.
void CloseOverview();

// The pane's messages while the overview is on.
void PaintOverview(HWND pane);
// A command of a key (key) or the toolbar; false leaves it to the picture view.
bool OverviewCommand(ULONG id, bool key);
MRESULT OverviewMouse(HWND pane, ULONG msg, MPARAM mp1, MPARAM mp2);
void OverviewScroll(MPARAM mp2); // WM_VSCROLL of the pane frame
void OverviewSized();            // after the pane's WM_SIZE
void OverviewListChanged();      // a drop replaced the list
void OverviewDisplayChanged();   // the thumbnails are made again for the new display
void OverviewThumbnailReady(MPARAM mp1, MPARAM mp2);
void OverviewBubbleDue(); // the pointer rested on a failed picture

// "QEL:NAME   3/11 overview".
std::string OverviewTitle();

// For tests and benchmarks.
struct OverviewState {
    int32_t Selected = -1;
    int32_t CellSize = 0;
    int32_t Columns = 0;
    int32_t Top = 0; // pixels scrolled from the top of the grid
    int64_t HeldBytes = 0;
    int32_t FirstVisible = 0, LastVisible = -1;
    int32_t Ready = 0; // visible cells whose thumbnail (or failure) is there
};
OverviewState QueryOverview();
// Blocks until the maker has made every thumbnail it will make for now.
void WaitForOverviewThumbnails();

} // namespace qel
