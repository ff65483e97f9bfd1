#pragma once
// Internals of the window system shared by its modules. One window thread owns
// all of this; only the posted-message queue is guarded for other threads.
#include "platform/pm/Host.h"
#include "platform/pm/pm.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace pm {

class Font;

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
    // Top-level windows only: the surface (0x00RRGGBB, top row first) and the
    // invalid area in window coordinates.
    std::vector<uint32_t> Surface;
    int32_t SurfaceW = 0, SurfaceH = 0;
    std::vector<RECTL> Invalid; // a few disjoint-ish rectangles, window coordinates
    RECTL Damage{}; // top levels: drawn since the host was last told, window coordinates
    HACCEL Accel = 0;
    RECTL PaintUpdate{}; // top-level coordinates, set for the WM_PAINT being handled
};

struct PresSpace {
    HWND Window = 0;
    HWND Top = 0;
    LONG OriginX = 0, OriginY = 0; // window origin in top-level coordinates
    RECTL Clip{};                  // top-level coordinates
    LONG Colour = CLR_DEFAULT;
    LONG BackColour = CLR_DEFAULT;
    POINTL Pos;
    bool Rgb = false;
    bool Paint = false;
    std::string FontName;
};

struct Timer {
    HWND Window;
    ULONG Id;
    ULONG Period;
    uint64_t Due;
};

struct RawInput {
    enum Kind { Mouse, Key } What = Mouse;
    MouseAction Action = MouseAction::Move;
    int Button = 1;
    LONG X = 0, Y = 0;
    USHORT VKey = 0, Char = 0, Mods = 0;
    bool Up = false;
    bool Fresh = false;
};

struct System {
    const HostOps* Host = nullptr;
    bool Initialized = false;
    bool QueueCreated = false;
    std::vector<std::unique_ptr<Window>> Windows; // index = handle - FirstHandle
    std::unique_ptr<Window> Desktop, Object;
    std::map<std::string, std::unique_ptr<WindowClass>> Classes;

    // Posted messages: any thread.
    std::mutex QueueLock;
    std::deque<QMSG> Posted;
    std::unordered_set<HWND> Live; // guarded by QueueLock
    bool QuitPosted = false;

    std::deque<RawInput> Input;
    std::vector<Timer> Timers;
    std::deque<std::pair<HWND, RECTL>> PaintBatch;

    HWND Active = 0, Focus = 0, Capture = 0;
    POINTL PointerPos;
    LONG PointerShape = SPTR_ARROW;
    bool Buttons[3] = {};
    // Double-click detection.
    uint64_t LastDownTime = 0;
    POINTL LastDownPos;
    HWND LastDownWindow = 0;
    int LastDownButton = 0;
    bool LastWasDouble = false;

    bool Tracking = false;
    RECTL TrackRect{};
    HWND TrackWindow = 0; // the top level a frame is moving or sizing
    // The tracking layer: the outline's XOR pixels over TrackLayerRect (desktop coordinates).
    RECTL TrackLayerRect{};
    std::vector<uint32_t> TrackPixels;

    std::map<HPS, std::unique_ptr<PresSpace>> Spaces;
    HPS NextSpace = 1;
    std::map<HACCEL, std::vector<ACCEL>> Accels;
    HACCEL NextAccel = 1;
    std::map<std::pair<ULONG, ULONG>, std::vector<BYTE>> Resources;
    std::mutex BackgroundLock;
    int Background = 0;
    HWND FirstFrame = 0; // the first frame with a task-list entry: the main frame
};

constexpr HWND FirstHandle = 0x10000;

System& Sys();
Window* Win(HWND h);    // nullptr for invalid handles
Window* Top(Window* w); // the top-level ancestor (child of the desktop), or nullptr
bool IsShowing(const Window* w);
// The window's rectangle in desktop coordinates.
RECTL DesktopRect(const Window* w);
void WindowOrigin(const Window* w, LONG& x, LONG& y);
// Rectangle of w in its top-level's coordinates, clipped to all ancestors.
RECTL VisibleInTop(const Window* w);
uint64_t Now();
const WindowClass* FindClass(PCSZ name);
std::string ClassName(PCSZ name);
PCSZ SystemClassName(ULONG atom);

// Painting
void InvalidateTopRect(Window* top, const RECTL& r);
void ResizeSurface(Window* top);
bool BuildPaintBatch();
// Tells the host what happened to a top level (Top... flags).
void NotifyTop(HWND top, ULONG what, const RECTL& damage = {});
// Drawing reached r (top-level coordinates); the host hears of it when the drawing ends.
void AddDamage(Window* top, const RECTL& r);
void FlushDamage(Window* top);
// Whether a click or WinSetFocus may make this top level the active window.
bool TakesActivation(const Window* top);

// Colours and drawing on surfaces
uint32_t ResolveColour(const PresSpace& ps, LONG colour);
uint32_t IndexColour(LONG index);
void FillTop(Window* top, const RECTL& r, const RECTL& clip, uint32_t rgb);
PresSpace* Space(HPS hps);
HPS NewSpace(HWND hwnd, bool paint, const RECTL* update);
std::string WindowFont(HWND hwnd);

// Frames and built-in classes
void RegisterSystemClasses();
void RegisterControlClasses(); // static, button, slider
MRESULT FrameProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT TitleBarProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT FrameButtonProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT ScrollBarProc(HWND, ULONG, MPARAM, MPARAM);
void FormatFrame(HWND frame);
void FrameBorder(const Window* frame, LONG& cx, LONG& cy);
bool IsFrame(const Window* w);
void ActivateTop(HWND top);
// The active top level goes away: the next visible one that takes activation gets it.
void ActivateNext(HWND leaving);

// Input and the message pump
bool NextInput(RawInput& in);
bool TranslateInput(const RawInput& in, QMSG& q);
// One round of the pump: a message to dispatch, or false when the host was waited on.
bool FetchMessage(QMSG& q, bool waitHost, bool takeInput);
uint64_t NextTimerDue();
void KillTimers(HWND hwnd);

} // namespace pm
