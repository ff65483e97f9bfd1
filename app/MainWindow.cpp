// The main window's layout, its command handler, full-screen mode, the scroll
// handler and the pane procedure.
#include "app/MainWindow.h"

#include "app/Animation.h"
#include "app/GraphScreen.h"
#include "app/Overview.h"
#include "app/SavedSettings.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "app/ShownPicture.h"
#include "app/SlideShow.h"
#include "ui/Toolbar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qel {

namespace {

constexpr ULONG MainFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                                 FCF_MAXBUTTON | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
// The top bit goes to the layout unchanged.
constexpr ULONG PaneFrameFlags = FCF_VERTSCROLL | FCF_HORZSCROLL | 0x80000000;
constexpr ULONG FullScreenStyleBits = FS_DLGBORDER | FS_BORDER | FS_SIZEBORDER;
constexpr ULONG ShowAtPlace = SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE;
constexpr LONG LineStep = 5;

const ui::LayoutDef PaneDef{ui::LF_PLAIN, PaneClass, "",      WS_VISIBLE, ids::PaneId,
                            nullptr,      nullptr,   nullptr, nullptr,    0};
const ui::LayoutDef PaneFrameDef{ui::LF_STACKED, nullptr, "pane",  PaneFrameFlags, ids::PaneFrameId,
                                 &PaneDef,       nullptr, nullptr, ScrollHandler,  0};

// Shows the picture just selected: decoded ahead, or a load on the window thread.
void ShowSelected(bool forward) {
    ShowCurrentPicture({.Towards = forward ? Heading::Forward : Heading::Backward});
}

// Previous or next picture, wrapping around.
void StepPicture(bool forward) {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty()) return;
    if (forward)
        v.SelectNext();
    else
        v.SelectPrevious();
    ShowSelected(forward);
}

// Home and End: the next decode ahead goes on into the list.
void GoToEnd(bool last) {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty() || v.CurrentIndex == (last ? v.PictureCount() - 1 : 0)) return;
    if (last)
        v.SelectLast();
    else
        v.SelectFirst();
    ShowSelected(!last);
}

enum class ScaleTo { Up, Down, Actual };

void Scale(ScaleTo to) {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty()) return;
    v.FitMode = false;
    switch (to) {
    case ScaleTo::Up:
        v.ScaleUp();
        break;
    case ScaleTo::Down:
        v.ScaleDown();
        break;
    case ScaleTo::Actual:
        v.ScalePercent = 100;
        v.SetShownSize();
        break;
    }
    v.Invalidate();
    WinSetWindowText(MainFrame, v.MakeTitle().c_str());
}

void ChangeCycle(int32_t by) {
    GraphScreenClass& v = *TheViewer;
    v.CycleIndex = std::clamp(v.CycleIndex + by, 1, CycleCount);
    WinSetWindowText(MainFrame, v.MakeTitle().c_str());
}

void RunSettings(HWND hwnd) {
    GraphScreenClass& v = *TheViewer;
    const long double old = v.Gamma;
    if (WinDlgBox(HWND_DESKTOP, hwnd, SettingsDialogProc, 0, ids::SettingsDialogId, nullptr) !=
        DID_OK)
        return;
    WinSetWindowText(MainFrame, v.MakeTitle().c_str());
    // The loader reads the tables that are rebuilt here.
    const LoadJob cancelled = CancelBackgroundLoad();
    v.BuildGammaTables();
    v.PassGammaToDecoder();
    if (v.Gamma != old) DropDecodedAhead();
    // A cancelled step had selected a picture that is not shown yet, a
    // cancelled first look has no whole picture yet: load it too.
    if ((v.Gamma != old || cancelled == LoadJob::SlideShow ||
         cancelled == LoadJob::WholeOfFirstLook) &&
        v.PictureCount() > 0)
        ShowCurrentPicture({.Refit = false, .CancelledBefore = cancelled});
    else
        v.Invalidate();
}

void Scroll(HWND bar, int32_t shown, int32_t pane, int32_t& offset, MPARAM mp2);

// An arrow key scrolls a picture larger than the pane by a line; Left and
// Right step through the list while the picture fits across.
void ArrowKey(ULONG id) {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty()) return;
    const bool across = id == ids::CmdKeyLeft || id == ids::CmdKeyRight;
    const bool back = id == ids::CmdKeyLeft || id == ids::CmdKeyUp;
    const MPARAM line = MPFROM2SHORT(0, back ? SB_LINEUP : SB_LINEDOWN);
    if (!across)
        Scroll(v.VertScroll, v.ViewHeight(), v.PaneHeight, v.ScrollY, line);
    else if (v.ViewWidth() > v.PaneWidth)
        Scroll(v.HorzScroll, v.ViewWidth(), v.PaneWidth, v.ScrollX, line);
    else
        StepPicture(!back);
}

void Command(HWND hwnd, ULONG id) {
    GraphScreenClass& v = *TheViewer;
    switch (id) {
    case ids::CmdPrevious:
        StepPicture(false);
        break;
    case ids::CmdNext:
        StepPicture(true);
        break;
    case ids::CmdScaleUp:
        Scale(ScaleTo::Up);
        break;
    case ids::CmdScaleDown:
        Scale(ScaleTo::Down);
        break;
    case ids::CmdActualSize:
        Scale(ScaleTo::Actual);
        break;
    case ids::CmdFirst:
    case ids::CmdLast:
        GoToEnd(id == ids::CmdLast);
        break;
    case ids::CmdKeyLeft:
    case ids::CmdKeyRight:
    case ids::CmdKeyUp:
    case ids::CmdKeyDown:
        ArrowKey(id);
        break;
    case ids::CmdEscape:
        if (v.FullScreen) ToggleFullScreen();
        break;
    case ids::CmdFitWindow:
        if (v.IsListEmpty()) break;
        v.FitMode = true;
        v.FitToPane();
        v.Invalidate();
        break;
    case ids::CmdPlay:
        StartSlideShow();
        break;
    case ids::CmdStop:
        StopSlideShow();
        break;
    case ids::CmdSpace:
        if (v.SlideShowOn)
            StopSlideShow();
        else
            PauseOrResumeAnimation();
        break;
    case ids::CmdExit:
        SaveSettings();
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        break;
    case ids::CmdSlower:
        ChangeCycle(+1);
        break;
    case ids::CmdFaster:
        ChangeCycle(-1);
        break;
    case ids::CmdFullScreen:
        ToggleFullScreen();
        break;
    case ids::CmdSettings:
        RunSettings(hwnd);
        break;
    case ids::CmdOverview:
        EnterOverview();
        break;
    default:
        break;
    }
}

// One scroll bar's notification: offset is ScrollY or ScrollX, shown and pane
// the sizes along the bar. Line and page codes 1 and 3 decrease the offset.
void Scroll(HWND bar, int32_t shown, int32_t pane, int32_t& offset, MPARAM mp2) {
    const int32_t range = shown - pane;
    if (range <= 0) return;
    const int k = ScrollUnitShift(shown);
    const int32_t before = offset;
    int32_t pos = 0;
    switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP:
        offset -= LineStep;
        break;
    case SB_LINEDOWN:
        offset += LineStep;
        break;
    case SB_PAGEUP:
        offset -= pane;
        break;
    case SB_PAGEDOWN:
        offset += pane;
        break;
    default:
        break;
    }
    const USHORT code = SHORT2FROMMP(mp2);
    if (code == SB_SLIDERTRACK || code == SB_SLIDERPOSITION) {
        pos = int32_t(SHORT1FROMMP(mp2)) << k;
        offset = pos - range / 2;
    } else {
        pos = range / 2 + offset;
    }
    if (pos < 0) {
        pos = 0;
        offset = (-range) / 2;
    }
    if (pos > range) {
        pos = range;
        offset = range / 2;
    }
    WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT(USHORT(pos >> k)), nullptr);
    // The end of a scroll, or a line step at the end, changes nothing on screen.
    if (offset != before) TheViewer->Invalidate();
}

void PaneCreated(HWND hwnd) {
    GraphScreenClass& v = *TheViewer;
    v.QueryScrollBars(hwnd);
    v.PaneWindow = hwnd;
}

// On the picture, outside a slide show: a click pauses or resumes an animation.
void ClickPauses(POINTL p) {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty() || v.SlideShowOn || !v.ShowsPicture()) return;
    const RECTL r = v.PictureRectInPane();
    if (p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop)
        PauseOrResumeAnimation();
}

// Ctrl+wheel: steps of Scale Up (up > 0) or Scale Down, keeping the picture
// point under the pointer (pane coordinates) where it is, as far as the scroll
// ranges allow.
void ScaleAt(POINTL at, int up) {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty() || up == 0) return;
    const RECTL before = v.PictureRectInPane();
    // The point as a share of the shown picture: the pointer pixel's centre.
    auto share = [](LONG pointer, LONG from, LONG to) {
        return to > from ? (pointer + 0.5 - from) / double(to - from) : 0.5;
    };
    const double sx = share(at.x, before.xLeft, before.xRight);
    const double sy = share(at.y, before.yBottom, before.yTop);
    for (int i = 0; i < std::min(std::abs(up), int(std::size(ScaleSteps))); ++i)
        Scale(up > 0 ? ScaleTo::Up : ScaleTo::Down);
    const RECTL after = v.PictureRectInPane();
    // Offsets grow as the picture moves left (x) and up (y).
    v.ScrollX += LONG(after.xLeft - std::lround(at.x + 0.5 - sx * (after.xRight - after.xLeft)));
    v.ScrollY += LONG(std::lround(at.y + 0.5 - sy * (after.yTop - after.yBottom)) - after.yBottom);
    v.ClampScroll();
    v.UpdateScrollBars();
}

// Dragging the picture with button 1: where it went down, the offsets then.
struct PanState {
    bool On = false;
    POINTL From{};
    int32_t ScrollX = 0, ScrollY = 0;
} Pan;

POINTL PointOf(MPARAM mp1) {
    return POINTL{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
}

// Over the picture while it is larger than the pane: it can be dragged.
bool CanPanAt(POINTL p) {
    GraphScreenClass& v = *TheViewer;
    if (v.IsListEmpty() || Shown().Result().IsFailed() || !v.CanPan()) return false;
    const RECTL r = v.PictureRectInPane();
    return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

void ShowHand() {
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_HAND, FALSE));
}

MRESULT PaneMouse(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    GraphScreenClass& v = *TheViewer;
    const POINTL p = PointOf(mp1);
    switch (msg) {
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: // the second press of a quick pair drags as well
        if (!CanPanAt(p)) {
            ClickPauses(p);
            break; // the default activates the window as before
        }
        Pan = PanState{true, p, v.ScrollX, v.ScrollY};
        WinSetCapture(HWND_DESKTOP, hwnd);
        ShowHand();
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        if (Pan.On) {
            // The picture follows the pointer: right lowers ScrollX, up raises ScrollY.
            v.ScrollX = Pan.ScrollX - (p.x - Pan.From.x);
            v.ScrollY = Pan.ScrollY + (p.y - Pan.From.y);
            v.ClampScroll();
            v.UpdateScrollBars();
            v.Invalidate();
        }
        if (!Pan.On && !CanPanAt(p)) break;
        ShowHand();
        return MRFROMLONG(TRUE);
    case WM_BUTTON1UP:
        if (!Pan.On) break;
        Pan.On = false;
        WinSetCapture(HWND_DESKTOP, 0);
        return MRFROMLONG(TRUE);
    case WM_WHEEL: {
        const int up = SHORT(SHORT1FROMMP(mp2)), right = SHORT(SHORT2FROMMP(mp2));
        if (WinGetKeyState(HWND_DESKTOP, VK_CTRL) & 0x8000) {
            ScaleAt(p, up);
            return MRFROMLONG(TRUE);
        }
        // Shift: the wheel turned towards the user goes right.
        if (WinGetKeyState(HWND_DESKTOP, VK_SHIFT) & 0x8000)
            mp2 = MPFROM2SHORT(0, USHORT(SHORT(right - up)));
        break; // the default scrolls the pane frame's bars by their line steps
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Every picture decoded for the old profile is decoded again for the new.
void DisplayProfileChanged() {
    if (!ColourManaged) return;
    const LoadJob cancelled = CancelBackgroundLoad();
    TakeDisplayProfile();
    DropDecodedAhead();
    if (!TheViewer->IsListEmpty())
        ShowCurrentPicture({.Refit = false, .CancelledBefore = cancelled});
    OverviewDisplayChanged();
}

void PresParamChanged(HWND hwnd, MPARAM mp1) {
    GraphScreenClass& v = *TheViewer;
    if (LONGFROMMP(mp1) == LONG(PP_BACKGROUNDCOLOR)) {
        ULONG found = 0;
        LONG colour = BkColor;
        if (WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, 0, &found, sizeof colour, &colour,
                              QPF_NOINHERIT))
            BkColor = colour;
        v.BkColorDefined = true;
        v.Background = uint32_t(BkColor) & 0xFFFFFF;
        DropDecodedAhead();
        // Transparency composed on the old colour is decoded again on the new.
        const PictureKinds kind = Shown().Record().Kind;
        const bool composed =
            kind != PictureKinds::Jpeg && kind != PictureKinds::Png && kind != PictureKinds::Bmp;
        if (composed && !v.IsListEmpty() && !Shown().Name().empty()) {
            const LoadJob cancelled = CancelBackgroundLoad();
            ShowCurrentPicture({.Refit = false, .CancelledBefore = cancelled});
            return;
        }
    }
    v.Invalidate();
}

} // namespace

const ui::LayoutDef MainLayout{ui::LF_STACKED, nullptr, "QEL:",  MainFrameFlags, ids::MainFrameId,
                               &PaneFrameDef,  nullptr, nullptr, CommandHandler, 0};

MRESULT CommandHandler(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_COMMAND:
        if (OverviewOn() &&
            OverviewCommand(SHORT1FROMMP(mp1), SHORT1FROMMP(mp2) == CMDSRC_ACCELERATOR))
            return nullptr;
        Command(hwnd, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_TIMER:
        SlideShowStep();
        return nullptr;
    case ids::LoadFinished:
        ShowFinishedLoad();
        return nullptr;
    case WM_SYSCOLORCHANGE:
        DisplayProfileChanged();
        return nullptr;
    case WM_CLOSE:
        SaveSettings();
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

namespace {

// The toolbar as it stood before full screen, put back when it ends.
ui::ToolbarPlace ToolbarBeforeFullScreen;

} // namespace

void ToggleFullScreen() {
    GraphScreenClass& v = *TheViewer;
    const HWND paneFrame = WinQueryWindow(v.PaneWindow, QW_PARENT);
    if (!v.FullScreen) {
        ToolbarBeforeFullScreen = ui::QueryToolbarPlace(ToolbarWindow);
        if (ToolbarBeforeFullScreen.Flags & ui::TBF_DOCKMASK) {
            // A docked toolbar would vanish with the frame's border: a floating row instead.
            ui::SetToolbarFlags(ui::TBF_FLOATED, ToolbarWindow);
            WinDestroyWindow(ToolbarWindow);
            ui::ToolbarDef floating = ToolbarDefinition;
            floating.Flags = ui::TBF_FLOATED | 0x01;
            ToolbarWindow = ui::AttachToolbar(floating, MainFrame);
        }
        WinQueryWindowPos(MainFrame, &v.SavedFramePos);
        SWP desktop;
        WinQueryWindowPos(HWND_DESKTOP, &desktop);
        WinSetWindowPos(MainFrame, 0, desktop.x, desktop.y, desktop.cx, desktop.cy, ShowAtPlace);
        for (HWND w :
             {v.MinMaxWindow, v.TitleBarWindow, v.SysMenuWindow, v.VertScroll, v.HorzScroll})
            WinSetParent(w, HWND_OBJECT, FALSE);
        const ULONG style = WinQueryWindowULong(MainFrame, QWL_STYLE);
        v.SavedFrameStyle = style;
        v.RemovedStyleBits = style & FullScreenStyleBits;
        WinSetWindowULong(MainFrame, QWL_STYLE, style - v.RemovedStyleBits);
        WinSendMsg(MainFrame, WM_UPDATEFRAME, MPFROMLONG(v.RemovedStyleBits), nullptr);
        v.FullScreen = true;
        WinSendMsg(MainFrame, WM_UPDATEFRAME, MPFROMLONG(v.RemovedStyleBits), nullptr);
    } else {
        for (HWND w : {v.TitleBarWindow, v.SysMenuWindow, v.MinMaxWindow})
            WinSetParent(w, MainFrame, FALSE);
        WinSetParent(v.VertScroll, paneFrame, FALSE);
        WinSetParent(v.HorzScroll, paneFrame, FALSE);
        v.FullScreen = false;
        WinSetWindowULong(MainFrame, QWL_STYLE, v.SavedFrameStyle);
        WinSendMsg(MainFrame, WM_UPDATEFRAME, MPFROMLONG(v.RemovedStyleBits), nullptr);
        const SWP& p = v.SavedFramePos;
        WinSetWindowPos(MainFrame, 0, p.x, p.y, p.cx, p.cy, ShowAtPlace);
        // Docked at its edge again, or floating where it floated, whatever
        // was done with it meanwhile.
        ToolbarWindow = ui::RestoreToolbarPlace(ToolbarWindow, ToolbarDefinition, MainFrame,
                                                ToolbarBeforeFullScreen);
        // The keys go to the main window, not to a toolbar or a dialog's owner clicked last.
        WinSetFocus(HWND_DESKTOP, MainFrame);
    }
}

MRESULT ScrollHandler(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    GraphScreenClass& v = *TheViewer;
    switch (msg) {
    case WM_VSCROLL:
        if (OverviewOn()) {
            OverviewScroll(mp2);
            return nullptr;
        }
        Scroll(v.VertScroll, v.ViewHeight(), v.PaneHeight, v.ScrollY, mp2);
        return nullptr;
    case WM_HSCROLL:
        if (OverviewOn()) return nullptr;
        // The horizontal offset is subtracted from the picture's x (PictureRectInPane),
        // so moving right shows more of the picture's right part.
        Scroll(v.HorzScroll, v.ViewWidth(), v.PaneWidth, v.ScrollX, mp2);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void ShowFirstPicture() {
    GraphScreenClass& v = *TheViewer;
    if (!v.IsListEmpty()) {
        // With -q the file given is already current.
        if (!v.FolderOfFile) v.SelectFirst();
        ShowCurrentPicture({.Towards = Heading::Forward});
    }
    StartAnimation(); // its timer and frames are the pane's
}

MRESULT PaneProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    GraphScreenClass& v = *TheViewer;
    switch (msg) {
    case WM_CREATE:
        PaneCreated(hwnd);
        return nullptr;
    case WM_PAINT:
        if (OverviewOn()) {
            PaintOverview(hwnd);
            return nullptr;
        }
        PaintPane(hwnd);
        v.UpdateScrollBars();
        DecodeAheadWhenIdle(); // the picture is on the screen: the next one's turn
        return nullptr;
    case WM_SIZE:
        v.SetPaneSize(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        if (!v.IsListEmpty()) {
            if (v.FitMode) v.FitToPane();
            v.UpdateScrollBars();
        }
        OverviewSized();
        return nullptr;
    case DM_DRAGOVER:
        return MRFROM2SHORT(DOR_DROP, DO_MOVE);
    case DM_DROP:
        DropOnPane(mp1);
        OverviewListChanged();
        return nullptr;
    case WM_PRESPARAMCHANGED:
        PresParamChanged(hwnd, mp1);
        return nullptr;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON1UP:
    case WM_MOUSEMOVE:
    case WM_WHEEL:
        if (OverviewOn()) return OverviewMouse(hwnd, msg, mp1, mp2);
        return PaneMouse(hwnd, msg, mp1, mp2);
    case ids::ReduceStep:
        Shown().BuildReducedCopy(hwnd);
        return nullptr;
    case ids::AnimationFrame:
        AnimationFrameReady(mp1);
        return nullptr;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == ids::AnimationTimer) AnimationTimerDue();
        if (SHORT1FROMMP(mp1) == ids::OverviewBubbleTimer) OverviewBubbleDue();
        return nullptr;
    case ids::ThumbnailReady:
        OverviewThumbnailReady(mp1, mp2);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace qel
