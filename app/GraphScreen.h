#pragma once
// The window layer of the viewer object and the program-wide state of the
// application shell: window handles, pane size, scroll offsets, slide-show
// cycle, colour mode, full-screen state.
#include "core/GraphData.h"
#include "platform/pm/pm.h"
#include "resources/ProgramIds.h"
#include "ui/Toolbar.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qel {

// Slide-show cycles in milliseconds, for CycleIndex 1 to 4.
inline constexpr int32_t CycleTable[4] = {1000, 2000, 5000, 10000};
inline constexpr int32_t CycleCount = 4;
// The period of cycle index (1 to 4; outside it the nearest end).
int32_t CycleTime(int32_t index);
// Scroll bars carry 16-bit figures: a shown size beyond 32,767 pixels is
// counted in units of 2^ScrollUnitShift(shown) pixels.
int ScrollUnitShift(int32_t shown);

class GraphScreenClass : public GraphDataClass {
  public:
    GraphScreenClass() = default;

    HWND PaneWindow = 0;
    HWND VertScroll = 0;
    HWND HorzScroll = 0;
    HWND MinMaxWindow = 0;
    HWND TitleBarWindow = 0;
    HWND SysMenuWindow = 0;
    SWP SavedFramePos{};
    ULONG SavedFrameStyle = 0;
    ULONG RemovedStyleBits = 0;
    uint32_t LoaderThread = 0;
    int32_t PaneWidth = 0;
    int32_t PaneHeight = 0;
    int32_t ScrollX = 0;
    int32_t ScrollY = 0;
    int32_t CycleIndex = 1;
    bool BkColorDefined = false;
    bool FullScreen = false;

    void SetPaneSize(int32_t width, int32_t height);
    // Fits the picture to the pane (640 x 480 before the pane exists) and centres it.
    void FitToPane();
    void QueryScrollBars(HWND pane);
    void UpdateScrollBars();
    // Where the shown picture lies in the pane.
    RECTL PictureRectInPane() const;
    // Keeps the scroll offsets within the ranges the scroll bars give.
    void ClampScroll();
    // Whether the pane shows a picture (not the hint, or why there is none).
    bool ShowsPicture() const;
    // The shown size the scroll ranges measure: 0 while no picture is shown.
    int32_t ViewWidth() const;
    int32_t ViewHeight() const;
    // Whether the shown picture is larger than the pane, so that it can be dragged.
    bool CanPan() const;
    void Invalidate();
    bool IsListEmpty() const { return PictureCount() <= 0; }
    std::string MakeTitle() const;
};

// Program-wide state of the shell.
extern HAB AnchorBlock;
extern HMQ MessageQueue;
extern std::unique_ptr<GraphScreenClass> TheViewer; // lives until the process ends
extern HWND MainFrame;                              // 0 until the layout has created it
extern HWND ToolbarWindow;
extern int32_t BkColor;         // a colour index, or 0x00RRGGBB when BkColorDefined
extern bool StartColourDefined; // start-up copy of "BkColor is an RGB value"
extern bool ColourManaged;      // pictures shown in the display's colours (kept for later runs)
extern int32_t WindowX, WindowY, WindowWidth, WindowHeight;
extern SWP DesktopPos;
extern int32_t SliderReference; // the gamma slider's pixel offset at increment 5
// The toolbar definition in force: the program's table, flags changed once the
// toolbar has been re-created floating for full screen.
extern ui::ToolbarDef ToolbarDefinition;

} // namespace qel
