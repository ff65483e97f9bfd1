#pragma once
// The numbers the program's commands, windows, dialog and resources are known
// by: one list for the toolbar table, the accelerator table, the resources, the
// review sheet and the viewer. A toolbar button's bitmap has its command's id.
#include <cstdint>

namespace qel::ids {

// Commands (WM_COMMAND).
inline constexpr uint32_t CmdPrevious = 12001;
inline constexpr uint32_t CmdNext = 12002;
inline constexpr uint32_t CmdScaleUp = 12003;
inline constexpr uint32_t CmdScaleDown = 12004;
inline constexpr uint32_t CmdFitWindow = 12005;
inline constexpr uint32_t CmdPlay = 12006;
inline constexpr uint32_t CmdStop = 12007;
inline constexpr uint32_t CmdExit = 12008;
inline constexpr uint32_t CmdSlower = 12009; // the next longer slide-show cycle
inline constexpr uint32_t CmdFaster = 12010; // the next shorter one
inline constexpr uint32_t CmdFullScreen = 12011;
inline constexpr uint32_t CmdSettings = 12012;
inline constexpr uint32_t CmdOverview = 12013; // the grid of the list's thumbnails, and back
inline constexpr uint32_t FirstCommand = CmdPrevious;
inline constexpr uint32_t LastCommand = CmdOverview;
// Commands of keys alone, without a toolbar button.
inline constexpr uint32_t CmdActualSize = 12101; // 100 %
inline constexpr uint32_t CmdFirst = 12102;
inline constexpr uint32_t CmdLast = 12103;
inline constexpr uint32_t CmdKeyLeft = 12104; // scroll, or the previous picture when it fits across
inline constexpr uint32_t CmdKeyRight = 12105;
inline constexpr uint32_t CmdKeyUp = 12106; // scroll a picture taller than the pane
inline constexpr uint32_t CmdKeyDown = 12107;
inline constexpr uint32_t CmdEscape = 12108; // leaves full screen, else nothing
// Space: stops a running slide show, else pauses or resumes an animation.
inline constexpr uint32_t CmdSpace = 12109;

// Windows of the main layout and the toolbar.
inline constexpr uint32_t MainFrameId = 11000;
inline constexpr uint32_t PaneFrameId = 11001;
inline constexpr uint32_t PaneId = 11002;
inline constexpr uint32_t ToolbarId = 11003;

// Resources: the icon and the accelerator table carry the main frame's id.
inline constexpr uint32_t IconId = MainFrameId;
inline constexpr uint32_t AccelTableId = MainFrameId;

// The settings dialog and its controls; radio button CycleRadio0 + i stands for cycle i (1 to 4).
inline constexpr uint32_t SettingsDialogId = 13000;
inline constexpr uint32_t CycleRadio0 = 13000;
inline constexpr uint32_t CycleRadio1 = 13001;
inline constexpr uint32_t CycleRadio2 = 13002;
inline constexpr uint32_t CycleRadio3 = 13003;
inline constexpr uint32_t CycleRadio4 = 13004;
inline constexpr uint32_t CycleGroupBox = 13005;
inline constexpr uint32_t GammaSlider = 13006;
inline constexpr uint32_t GammaLabel = 13007;

// The loader thread's message to the main window (WM_USER + 1), and the slide show's timer.
inline constexpr uint32_t LoadFinished = 4097;
inline constexpr uint32_t SlideShowTimer = 32766;
// The pane's own message (WM_USER + 2): build on the reduced copy of the picture.
inline constexpr uint32_t ReduceStep = 4098;
// The animation's loader thread to the pane (WM_USER + 3): the next frame is
// composed; and the pane's timer that shows it.
inline constexpr uint32_t AnimationFrame = 4099;
inline constexpr uint32_t AnimationTimer = 32765;
// A thumbnail loader to the pane (WM_USER + 4; mp1 the picture, mp2 the
// maker's generation), and the pane's timer of a failed picture's bubble.
inline constexpr uint32_t ThumbnailReady = 4100;
inline constexpr uint32_t OverviewBubbleTimer = 32764;

} // namespace qel::ids
