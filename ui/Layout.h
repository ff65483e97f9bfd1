#pragma once
// Cell layout frames: a tree of constant definitions becomes frame windows
// ("cells") that lay out their docked toolbars and up to two children, side by
// side or stacked, with an optional splitter bar.
#include "platform/pm/pm.h"

namespace qel::ui {

// Private messages of the layout layer (mp2 is always 0).
constexpr ULONG LM_FINDWINDOW = 0x2000;        // mp1 = id; answer: the window or 0
constexpr ULONG LM_QUERYTOOLBARFLAGS = 0x2001; // answer: the toolbar's flags word

// Definition flags.
constexpr ULONG LF_KINDMASK = 0x03;
constexpr ULONG LF_PLAIN = 0;
constexpr ULONG LF_SIDEBYSIDE = 1; // the width is split, first child on the left
constexpr ULONG LF_STACKED = 2;    // the height is split, first child at the bottom
constexpr ULONG LF_NONE = 3;
constexpr ULONG LF_BAR = 0x04;
constexpr ULONG LF_FIXED = 0x08;
constexpr ULONG LF_FIRSTFIXED = 0x10; // also: the bar's pixels come from the first child
constexpr ULONG LF_SECONDFIXED = 0x20;
constexpr ULONG LF_FIRSTHIDDEN = 0x40;
constexpr ULONG LF_SECONDHIDDEN = 0x80;
constexpr ULONG LayoutShare(ULONG tens) {
    return (tens & 0xF) << 8;
} // bits 8-11

constexpr LONG SplitterThickness = 2;

struct LayoutDef {
    ULONG Flags;
    PCSZ ClassName; // plain windows only
    PCSZ Text;      // a cell's title
    ULONG Style;    // plain window: window style; cell: FCF_ creation flags
    ULONG Id;
    const LayoutDef* FirstChild;
    const LayoutDef* SecondChild;
    PFNWP WindowProc; // plain window: its subclass; cell: replaces CellFrameProc
    PFNWP ClientProc; // cells only: subclass of the cell's client
    LONG FixedSize;   // cells only, with LF_FIXED
};

struct ToolbarNode {
    HWND Toolbar;
    ToolbarNode* Next;
};

// Window word 0 of a cell frame.
struct CellRecord {
    PFNWP PreviousProc;
    RECTL Area; // client area left by the docked toolbars, frame coordinates
    ULONG Flags;
    LONG Percent;
    LONG FixedSize;
    HWND Client;
    HWND FirstChild, SecondChild;
    ToolbarNode* Toolbars; // newest first
    // The definition's own frame procedure, called in place of the cell's.
    PFNWP FrameProc;
    // False while the children are being created: messages go straight on.
    bool Attached;
};

// Window word 0 of a window that a definition subclassed: the procedure it replaced.
struct ProcBlock {
    PFNWP PreviousProc;
    PFNWP Procedure; // the installed one; the block is freed with the window
};

void RegisterLayoutClasses(HAB hab);
HAB QueryAnchorBlock();

HWND CreateCell(HWND owner, HWND parent, const LayoutDef* def);
HWND FindLayoutWindow(ULONG id, HWND hwnd);
// 1 when the rectangle was moved (it then holds the new place in desktop
// coordinates), -1 when it ended where it started, 0 when cancelled.
LONG TrackFixedRect(const RECTL* boundary, RECTL* rect, HWND hwnd);

MRESULT CellFrameProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT CellClientProc(HWND, ULONG, MPARAM, MPARAM);

// The cell record of a frame, or null.
CellRecord* QueryCellRecord(HWND frame);

// The first child's share in percent from bits 8-11 of the flags.
LONG SharePercent(ULONG flags);

// Sizes along the split direction of two visible children.
struct SplitSizes {
    LONG First, Second, Bar;
};
SplitSizes SplitArea(ULONG flags, LONG percent, LONG fixedSize, LONG total);

// The flags and child order after one turn with mouse button 2.
void TurnSplit(CellRecord& rec);

} // namespace qel::ui
