// The window layer's operations: pane size, fit, scroll bars, the picture's
// place in the pane, the title.
#include "app/GraphScreen.h"

#include "app/Overview.h"
#include "app/ShownPicture.h"
#include "resources/ProgramToolbar.h"

#include <algorithm>

namespace qel {

HAB AnchorBlock = 0;
HMQ MessageQueue = 0;
std::unique_ptr<GraphScreenClass> TheViewer;
HWND MainFrame = 0;
HWND ToolbarWindow = 0;
int32_t BkColor = CLR_WHITE;
bool StartColourDefined = false;
bool ColourManaged = true;
int32_t WindowX = 0, WindowY = 0, WindowWidth = 0, WindowHeight = 0;
SWP DesktopPos{};
int32_t SliderReference = 0;
ui::ToolbarDef ToolbarDefinition = ui::ProgramToolbar;

// index counts from 1; 0 gives the first entry and anything above CycleCount the last.
int32_t CycleTime(int32_t index) {
    return CycleTable[std::clamp(index, 1, CycleCount) - 1];
}

namespace {

constexpr int32_t FallbackPaneWidth = 640, FallbackPaneHeight = 480;

} // namespace

// The smallest shift that brings shown into the signed 16 bits a scroll bar message carries: 32767
// gives 0, 40000 gives 1 (20000), 70000 gives 2 (17500).
int ScrollUnitShift(int32_t shown) {
    int k = 0;
    while ((int64_t(shown) >> k) > 0x7FFF)
        ++k;
    return k;
}

void GraphScreenClass::SetPaneSize(int32_t width, int32_t height) {
    PaneWidth = width;
    PaneHeight = height;
}

void GraphScreenClass::FitToPane() {
    RECTL rect{0, 0, FallbackPaneWidth, FallbackPaneHeight};
    if (PaneWindow) WinQueryWindowRect(PaneWindow, &rect);
    ScrollX = 0;
    ScrollY = 0;
    FitToRect(rect);
}

// The scroll bars are looked up as children of the pane's parent, the frame, not of the pane
// itself.
void GraphScreenClass::QueryScrollBars(HWND pane) {
    const HWND frame = WinQueryWindow(pane, QW_PARENT);
    VertScroll = WinWindowFromID(frame, FID_VERTSCROLL);
    HorzScroll = WinWindowFromID(frame, FID_HORZSCROLL);
}

bool GraphScreenClass::ShowsPicture() const {
    return !IsListEmpty() && Shown().Drawable();
}

int32_t GraphScreenClass::ViewWidth() const {
    return ShowsPicture() ? Picture.ShownWidth() : 0;
}

int32_t GraphScreenClass::ViewHeight() const {
    return ShowsPicture() ? Picture.ShownHeight() : 0;
}

// Half the range either side of the centre, as the scroll handler keeps it.
static int32_t ClampOffset(int32_t offset, int32_t shown, int32_t pane) {
    const int32_t range = shown - pane;
    // A range of 400 allows -200 to 200. A picture no larger than the pane gets 0, which keeps it
    // centred.
    return range <= 0 ? 0 : std::clamp(offset, (-range) / 2, range / 2);
}

// One bar: enabled with range, thumb and position when the shown size exceeds
// the pane, its offset kept within the range; else disabled with its offset
// back to 0.
static void UpdateScrollBar(HWND bar, int32_t shown, int32_t pane, int32_t& offset) {
    if (shown > pane) {
        const int k = ScrollUnitShift(shown);
        const int32_t range = shown - pane;
        offset = ClampOffset(offset, shown, pane);
        WinEnableWindow(bar, TRUE);
        WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, SHORT(range >> k)));
        WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT(SHORT(pane >> k), SHORT(shown >> k)),
                   nullptr);
        WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT(SHORT((range / 2 + offset) >> k)), nullptr);
    } else {
        WinEnableWindow(bar, FALSE);
        offset = 0;
    }
}

void GraphScreenClass::UpdateScrollBars() {
    UpdateScrollBar(VertScroll, ViewHeight(), PaneHeight, ScrollY);
    UpdateScrollBar(HorzScroll, ViewWidth(), PaneWidth, ScrollX);
}

RECTL GraphScreenClass::PictureRectInPane() const {
    RECTL r = ScaledRect();
    // Moving the horizontal thumb right shows more of the picture's right part.
    const LONG dx = (PaneWidth - r.xRight) / 2 - ScrollX;
    // With a pane 600 wide and a picture 1000 wide, ScrollX 0 gives dx -200, and ScrollX 200 gives
    // -400, which puts the picture's right edge on the pane's.
    r.xLeft += dx;
    r.xRight += dx;
    // ScrollY is added, not subtracted, because window coordinates grow upwards: a larger offset
    // lifts the picture and shows more of its lower part.
    const LONG dy = (PaneHeight - r.yTop) / 2 + ScrollY;
    r.yBottom += dy;
    r.yTop += dy;
    return r;
}

void GraphScreenClass::ClampScroll() {
    ScrollX = ClampOffset(ScrollX, ViewWidth(), PaneWidth);
    ScrollY = ClampOffset(ScrollY, ViewHeight(), PaneHeight);
}

bool GraphScreenClass::CanPan() const {
    return ViewWidth() > PaneWidth || ViewHeight() > PaneHeight;
}

void GraphScreenClass::Invalidate() {
    WinInvalidateRect(PaneWindow, nullptr, FALSE);
}

std::string GraphScreenClass::MakeTitle() const {
    constexpr size_t TitleMax = 255;
    if (OverviewOn()) return OverviewTitle();
    // Nothing listed: no place in the list and no file that is gone from it.
    if (IsListEmpty()) return "QEL:";
    std::string title = ("QEL:" + FileName + "   ").substr(0, TitleMax);
    title += std::to_string(CurrentIndex + 1) + "/" + std::to_string(PictureCount()) + " scale(" +
             std::to_string(ScalePercent) +
             "%) Timer:" + std::to_string(CycleTime(CycleIndex) / 1000) + "sec";
    return title.substr(0, TitleMax);
}

} // namespace qel
