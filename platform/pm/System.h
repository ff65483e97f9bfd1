#pragma once
// The window system's state, with one owner. WinInitialize opens the desktop
// on it; WinTerminate destroys the windows left (their procedures still find
// everything else) and then resets the rest as a whole. The window thread
// owns it; the posted messages, the count of background work and the fonts are
// reached from other threads too and keep their own locks. Outside it stay the
// program's resources, which are the program's and not a session's, and the
// host's link, which the host sets before WinInitialize.
#include "platform/pm/Font.h"
#include "platform/pm/PmInternal.h"
#include "platform/pm/pmctl.h"

#include <deque>
#include <mutex>
#include <unordered_set>

namespace pm {

// ---- window thread ----

struct TreeState {
    bool Initialized = false;
    // Before the windows, so that a reset frees the windows before the classes they point to.
    std::map<std::string, std::unique_ptr<WindowClass>> Classes;
    std::vector<std::unique_ptr<Window>> Windows; // index = handle - FirstHandle
    std::unique_ptr<Window> Desktop, Object;
};

struct Timer {
    HWND Window;
    ULONG Id;
    ULONG Period;
    uint64_t Due;
};

struct InputState {
    std::deque<RawInput> Queue;
    HWND Capture = 0;
    POINTL PointerPos;
    LONG PointerShape = SPTR_ARROW;
    USHORT Mods = 0; // the modifiers of the last key or wheel input
    // Double-click detection.
    uint64_t LastDownTime = 0;
    POINTL LastDownPos;
    HWND LastDownWindow = 0;
    int LastDownButton = 0;
    bool LastWasDouble = false;
};

struct FocusState {
    HWND Active = 0, Focus = 0;
};

struct SpaceTable {
    std::map<HPS, std::unique_ptr<PresSpace>> Live;
    HPS Next = 1;
};

struct AccelTables {
    std::map<HACCEL, std::vector<ACCEL>> Live;
    HACCEL Next = 1;
};

struct Tracking {
    bool Active = false;
    HWND Window = 0; // the top level a frame moves or sizes
    // The outline's XOR pixels over LayerRect (desktop coordinates).
    RECTL LayerRect{};
    std::vector<uint32_t> Pixels;
};

struct BitmapObject {
    std::vector<uint8_t> Info;
    const uint8_t* Bits = nullptr;
    size_t BitsBytes = 0;
    int32_t Width = 0, Height = 0;
};

struct BitmapTable {
    std::map<HBITMAP, BitmapObject> Live;
    HBITMAP Next = 0x20000;
};

struct DragBlock {
    DRAGINFO Info{};
    std::vector<DRAGITEM> Items;
    std::vector<HSTR> OwnStrings; // made for a host drop, deleted with it
    bool InDrop = false;
    bool Freed = false; // the target is done with it
};

struct PendingDrop {
    bool Colour = false;
    int32_t X = 0, Y = 0;
    std::vector<std::string> Paths;
    HWND Source = 0;
    uint32_t Rgb = 0;
};

struct DragState {
    std::map<HSTR, std::string> Strings;
    HSTR NextString = 1;
    std::map<const DRAGINFO*, std::unique_ptr<DragBlock>> Blocks;
    std::deque<PendingDrop> Pending;
    HWND SourceWindow = 0; // stands in for the file manager a drop comes from
};

struct DialogState {
    PFNWP Proc = nullptr;      // the dialog procedure
    PFNWP FrameProc = nullptr; // the frame's own, behind WinDefDlgProc
    ULONG Result = DID_ERROR;
    bool Dismissed = false;
    HWND LastFocus = 0;
};

// What one WinInitialize ... WinTerminate holds, freed in reverse order.
struct Session {
    TreeState Tree;
    HWND MainFrame = 0; // the first frame with a task-list entry
    bool QueueCreated = false;
    std::vector<Timer> Timers;
    InputState Input;
    FocusState Focus;
    std::deque<std::pair<HWND, RECTL>> PaintBatch; // due for WM_PAINT, top-level coordinates
    SpaceTable Spaces;
    AccelTables Accels;
    Tracking Track;
    BitmapTable Bitmaps;
    DragState Drag;
    std::map<HWND, DialogState> Dialogs;
};

// ---- any thread ----

// Posted messages and the windows they may reach.
struct PostQueue {
    std::mutex Lock;
    std::deque<QMSG> Posted;
    std::unordered_set<HWND> Live;
};

// Work on other threads the idle host waits for; it may outlast a session.
struct BackgroundCount {
    std::mutex Lock;
    int Count = 0;
};

// The faces made so far, by (bold, pixels); made on any thread (Font.cpp).
struct FontCache {
    std::mutex Lock;
    void* Library = nullptr; // FreeType's, made with the first face
    std::map<std::pair<bool, int>, std::unique_ptr<Font>> Faces;
    void Clear();
};

struct System {
    PostQueue Posts;
    BackgroundCount Background;
    Session Current;
    FontCache Fonts;
};

System& Sys();
inline Session& State() {
    return Sys().Current;
}
// After the windows are gone: the queue, the session and the fonts, in that order.
void ResetSystem();

} // namespace pm
