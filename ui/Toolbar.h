#pragma once
// The dockable toolbar: a small frame with a grip and a row or column of
// bitmap buttons and separators, docked to an edge of a cell frame or floating
// on the desktop. Buttons post WM_COMMAND to the toolbar's owner and show a
// bubble with their text when the pointer rests on them.
#include "platform/pm/pm.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace qel::ui {

// Toolbar flags.
constexpr ULONG TBF_VERTICAL = 0x02;
constexpr ULONG TBF_FLOATED = 0x04; // no effect here; the shell marks a re-created toolbar
constexpr ULONG TBF_LEFT = 0x10;
constexpr ULONG TBF_TOP = 0x20;
constexpr ULONG TBF_RIGHT = 0x40;
constexpr ULONG TBF_BOTTOM = 0x80;
constexpr ULONG TBF_DOCKMASK = 0xF8; // none set: floating

constexpr ULONG SeparatorId = 28673; // 0x7001 in an item table makes a separator
constexpr ULONG BubbleId = 28674;    // 0x7002
constexpr ULONG BubbleDelay = 700;   // ms the pointer rests before the bubble shows
constexpr ULONG BubbleTimerOffset = 256;
constexpr LONG GripThickness = 8;
constexpr size_t ToolbarTextMax = 32;

inline constexpr PCSZ ToolbarGripClass = "Vel.Tb.Client";
inline constexpr PCSZ ToolbarSeparatorClass = "Vel.Tb.Separator";

struct ToolbarItem {
    ULONG CommandId; // SeparatorId: a separator; 0 ends the table
    char Text[ToolbarTextMax + 1];
};

struct ToolbarDef {
    ULONG Flags; // bits 0-7
    ULONG Id;
    const ToolbarItem* Items;
};

// Window word 0 of a toolbar frame.
struct ToolbarRecord {
    PFNWP PreviousProc;
    HWND ParentFrame; // the cell it docks to
    ULONG Flags;
    ULONG ItemCount;
    HWND Bubble;                         // the bubble shown for one of its buttons, or 0
    std::unique_ptr<HWND[]> ItemWindows; // ItemCount windows in table order
};

struct ToolbarSize {
    LONG cx = 0, cy = 0;
};

// One bitmap button; its window's word 0 points back to it.
class NuTBClass {
  public:
    NuTBClass() = default;
    NuTBClass(const NuTBClass&) = delete;
    NuTBClass& operator=(const NuTBClass&) = delete;

    virtual HWND CreateButton(HWND owner, HWND parent, const ToolbarItem& item);
    virtual void DrawButtonEdge(HPS hps, const RECTL& rect, bool raised);
    virtual MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    virtual HBITMAP QueryButtonBitmap(HWND button);
    virtual ~NuTBClass() = default;

    ULONG CommandId = 0;
    HWND ButtonWindow = 0;
    char Text[ToolbarTextMax + 1] = {};
    BOOL Hover = FALSE;
    BOOL Captured = FALSE;
    BOOL TimerRunning = FALSE;
    BOOL Pressed = FALSE; // drawn pressed: its command's state is on
    PFNWP PreviousProc = nullptr;

  private:
    void PaintPressed(HWND hwnd);
    void StartBubbleTimer();
    void RemoveBubble();
    void ShowBubble();
    ToolbarRecord* Toolbar() const;
};

// Every live button object of the process.
class NuTBListClass {
  public:
    void Add(NuTBClass* button);
    void Remove(NuTBClass* button);
    size_t Count() const { return Buttons.size(); }
    bool Contains(const NuTBClass* button) const;
    // A command whose state is on (a running slide show) has its buttons drawn
    // pressed, also those of a toolbar made later; a change repaints them.
    void SetPressed(ULONG commandId, bool pressed);
    bool IsPressed(ULONG commandId) const;

  private:
    std::vector<NuTBClass*> Buttons;
    std::vector<ULONG> PressedCommands;
};
NuTBListClass& ButtonRegistry();

// Shared by every toolbar: a separator's length along the bar and its extent
// across it (the last created button's height in a row, its width in a column).
struct SeparatorExtent {
    LONG Along = 7, Across = 7;
};
extern SeparatorExtent SeparatorSize;

HWND AttachToolbar(ToolbarDef def, HWND frame);
HWND CreateToolbarWindow(HWND owner, HWND parent, const ToolbarDef& def);
// With size null the toolbar frame is resized to its natural size.
void ComputeToolbarSize(ToolbarSize* size, HWND toolbar);
void SetToolbarFlags(ULONG flags, HWND toolbar);

// Where a toolbar stands: its flags (the edge it docks to, its orientation)
// and, floating, its lower-left corner on the desktop.
struct ToolbarPlace {
    ULONG Flags = 0;
    POINTL At{};
    bool operator==(const ToolbarPlace& o) const {
        return Flags == o.Flags && At.x == o.At.x && At.y == o.At.y;
    }
};
ToolbarPlace QueryToolbarPlace(HWND toolbar);
// Puts back a toolbar of frame (built from def) as place says; returns the
// toolbar then attached, which is a new one unless it stood there already.
HWND RestoreToolbarPlace(HWND toolbar, ToolbarDef def, HWND frame, const ToolbarPlace& place);

MRESULT ToolbarFrameProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT GripProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT SeparatorProc(HWND, ULONG, MPARAM, MPARAM);

ToolbarRecord* QueryToolbarRecord(HWND toolbar);

// The edge a toolbar dragged to `dragged` docks to at a frame whose usable
// rectangle is `frame` (desktop coordinates), or 0; later tests win.
ULONG DockSideFor(const RECTL& dragged, const RECTL& frame, LONG dx, LONG dy);

} // namespace qel::ui
