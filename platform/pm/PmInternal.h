#pragma once
// What the window system's modules share: each module is one file, one
// concern, and this declares only what crosses between them. Their state has
// one owner (System.h).
#include "platform/pm/Host.h"
#include "platform/pm/pm.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pm {

struct WindowClass {
    std::string Name; // "#N" for a built-in atom
    PFNWP Proc = nullptr;
    ULONG Style = 0;
    ULONG WindowBytes = 0;
};

// State a built-in control keeps beside its window.
struct ControlData {
    virtual ~ControlData() = default;
};

struct Window {
    HWND Handle = 0;
    const WindowClass* Class = nullptr;
    PFNWP Proc = nullptr;
    ULONG Style = 0;
    USHORT Id = 0;
    HWND Parent = 0, Owner = 0;
    std::vector<HWND> Children; // back to front
    LONG X = 0, Y = 0, Cx = 0, Cy = 0;
    std::string Text;
    std::vector<uintptr_t> Words; // one pointer-sized slot per 4 bytes of window data
    std::map<ULONG, std::vector<BYTE>> PresParams;
    std::unique_ptr<ControlData> Control;
    bool Destroying = false;
    bool Created = false;
    // Top-level windows only: the surface (0x00RRGGBB, top row first), the
    // invalid area and what was drawn since the host was told, in window coordinates.
    std::vector<uint32_t> Surface;
    int32_t SurfaceW = 0, SurfaceH = 0;
    std::vector<RECTL> Invalid; // a few disjoint-ish rectangles
    RECTL Damage{};
    HACCEL Accel = 0;
    RECTL PaintUpdate{}; // top-level coordinates, set for the WM_PAINT being handled
};

struct PresSpace {
    HWND Window = 0;
    HWND Top = 0;
    LONG OriginX = 0, OriginY = 0; // window origin in top-level coordinates
    RECTL Clip{};                  // top-level coordinates
    LONG Colour = CLR_DEFAULT;
    POINTL Pos;
    bool Rgb = false;
    bool Paint = false;
    std::string FontName;
};

// ---- the host (Host.cpp) ----
uint64_t Now();
const HostOps* TheHost();
void WakeHost();
void WaitHost(uint64_t untilMs);
// Tells the host what happened to a top level (the Top... flags of Host.h).
void NotifyTop(HWND top, ULONG what, const RECTL& damage = {});
void NotifyPointer(LONG sptr);
void NotifyTracking(const TrackingChange& change);
void NotifyDropMissed(int32_t x, int32_t y);

// ---- window tree and classes (WindowTree.cpp) ----
constexpr HWND FirstHandle = 0x10000;
bool Initialized();
Window* Win(HWND h);    // nullptr for invalid handles
Window* Top(Window* w); // the top-level ancestor (child of the desktop), or nullptr
bool IsShowing(const Window* w);
void ForEachWindow(const std::function<void(Window&)>& fn);

// A built-in control's record: made as its window is created (WM_CREATE), then
// found by its type (nullptr for another window).
template <class T> T& MakeControlData(Window* w) {
    w->Control = std::make_unique<T>();
    return static_cast<T&>(*w->Control);
}
template <class T> T* ControlDataOf(HWND h) {
    Window* w = Win(h);
    return w ? dynamic_cast<T*>(w->Control.get()) : nullptr;
}
const WindowClass* FindClass(PCSZ name);
std::string ClassName(PCSZ name);

// ---- positions and z-order (WindowPos.cpp) ----
// The window's rectangle in desktop coordinates.
RECTL DesktopRect(const Window* w);
void WindowOrigin(const Window* w, LONG& x, LONG& y);
// Rectangle of w in its top-level's coordinates, clipped to all ancestors.
RECTL VisibleInTop(const Window* w);
// Sizes travel in 16 bits (WM_SIZE).
LONG ClampSize(LONG v);
void InsertChild(Window* parent, HWND child, HWND behind);
RECTL Intersect(const RECTL& a, const RECTL& b); // empty when they do not meet

// ---- focus and activation (Focus.cpp) ----
// Whether a click or WinSetFocus may make this top level the active window.
bool TakesActivation(const Window* top);
void ActivateTop(HWND top);
// The active top level goes away: the next visible one that takes activation gets it.
void ActivateNext(HWND leaving);
void ForgetFocus(HWND h);

// ---- invalid areas and the paint batch (Invalid.cpp) ----
void ResizeSurface(Window* top);
void InvalidateTopRect(Window* top, const RECTL& r);
// The area w covers, repainted by whatever is under it.
void InvalidateArea(Window* w);
// The next window due for WM_PAINT, back to front, with its update rectangle set.
bool NextPaint(HWND& hwnd);
bool PaintPending();
void ForgetPaint(HWND h);

// ---- presentation spaces (PresSpace.cpp) ----
PresSpace* Space(HPS hps);
// A space for hwnd, clipped to its visible part and, when given, to update
// (top-level coordinates).
HPS NewSpace(HWND hwnd, bool paint, const RECTL* update);
std::string WindowFont(HWND hwnd);

// ---- drawing on top-level surfaces (Draw.cpp) ----
void FillTop(Window* top, const RECTL& r, const RECTL& clip, uint32_t rgb);
// Drawing reached r (top-level coordinates); the host hears of it when the drawing ends.
void AddDamage(Window* top, const RECTL& r);
void FlushDamage(Window* top);

// ---- system colours (SysColours.cpp) ----
uint32_t IndexColour(LONG index);
uint32_t ResolveColour(const PresSpace& ps, LONG colour);

// ---- frames and built-in classes (Frame.cpp, ScrollBar.cpp, Controls.cpp) ----
void RegisterSystemClasses();
void RegisterControlClasses(); // static, button, slider
MRESULT FrameProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT TitleBarProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT FrameButtonProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT ScrollBarProc(HWND, ULONG, MPARAM, MPARAM);
void FormatFrame(HWND frame);
void FrameBorder(const Window* frame, LONG& cx, LONG& cy);
bool IsFrame(const Window* w);
// QWS_XRESTORE ... QWS_CYRESTORE of a frame; false for other windows and words.
bool FrameRestoreWord(Window* w, LONG index, USHORT& word);
// The figures DescribeTree adds for a scroll bar or a slider; "" for other windows.
std::string ScrollBarFigures(HWND hwnd);
// Line steps on the nearest scroll bars of hwnd's frames, as clicks on their
// arrows; false when no frame from hwnd up has one.
bool WheelScroll(HWND hwnd, int up, int right);
std::string SliderFigures(HWND hwnd);
// The first frame with a task-list entry: the main frame.
HWND MainFrame();
void ForgetMainFrame(HWND h);

// ---- input (Input.cpp) ----
struct RawInput {
    enum Kind { Mouse, Key, Wheel } What = Mouse;
    MouseAction Action = MouseAction::Move;
    int Button = 1;
    LONG X = 0, Y = 0;
    USHORT VKey = 0, Char = 0, Mods = 0;
    bool Up = false;
    bool Fresh = false;
    int StepsUp = 0, StepsRight = 0; // the wheel
};
bool NextInput(RawInput& in);
bool InputPending();
bool TranslateInput(const RawInput& in, QMSG& q);
// A window that is hidden, disabled or going loses the capture.
void ReleaseCapture(HWND h);
void ForgetInput(HWND h);

// ---- tracking (Track.cpp) ----
// WinTrackRect for window, the top level a frame moves or sizes (0: other tracking).
BOOL TrackRect(HWND space, PTRACKINFO pti, HWND window);

// ---- messages and timers (Message.cpp, Timer.cpp) ----
// One round of the pump: a message to dispatch, or false when the host was waited on.
bool FetchMessage(QMSG& q, bool waitHost, bool takeInput);
// A window joins or leaves the set that posted messages may reach.
void QueueAddWindow(HWND h);
void QueueRemoveWindow(HWND h);
bool DueTimer(QMSG& q);
uint64_t NextTimerDue();
void KillTimers(HWND hwnd);

} // namespace pm
