#pragma once
// Between the program and the SDL host module: one C function, looked up by
// name, takes the program's table of calls and returns the module's table of
// operations. The module is built with the program from the same sources; the
// version catches a module left over from another build.
#include "platform/host/Options.h"
#include "platform/host/sdl/Sdl.h"
#include "platform/pm/DragHost.h"
#include "platform/pm/Host.h"
#include "platform/pm/pm.h"

#include <string>

// The window system's calls the module makes, one line each: the global ones,
// then those in namespace pm.
#define QEL_SDL_WINDOW_CALLS(CALL)                                                                 \
    CALL(PmFindResource)                                                                           \
    CALL(WinIntersectRect)                                                                         \
    CALL(WinIsWindow)                                                                              \
    CALL(WinPostMsg)                                                                               \
    CALL(WinQueryActiveWindow)                                                                     \
    CALL(WinQueryCapture)                                                                          \
    CALL(WinQueryWindowPos)                                                                        \
    CALL(WinQueryWindowText)                                                                       \
    CALL(WinQueryWindowUShort)                                                                     \
    CALL(WinSetWindowPos)                                                                          \
    CALL(WinWindowFromID)
#define QEL_SDL_HOST_CALLS(CALL)                                                                   \
    CALL(ForEachTopLevel)                                                                          \
    CALL(HostDisplayProfile)                                                                       \
    CALL(HostDropColour)                                                                           \
    CALL(HostDropFiles)                                                                            \
    CALL(HostIconified)                                                                            \
    CALL(HostKey)                                                                                  \
    CALL(HostMouse)                                                                                \
    CALL(HostQuit)                                                                                 \
    CALL(HostWheel)                                                                                \
    CALL(MainFrame)                                                                                \
    CALL(QueryTopLevel)                                                                            \
    CALL(SetHost)                                                                                  \
    CALL(TrackingLayer)

namespace qel::sdl {

constexpr int ModuleVersion = 3;
constexpr const char* ModuleEntryName = "qel_sdl_host";

// The program's side, handed to the module at load: the program exports no
// symbol to it, and a call left out of the lists above does not link the module.
#define QEL_SDL_WINDOW_MEMBER(name) decltype(&::name) name;
#define QEL_SDL_HOST_MEMBER(name) decltype(&::pm::name) name;
struct ProgramOps {
    QEL_SDL_WINDOW_CALLS(QEL_SDL_WINDOW_MEMBER)
    QEL_SDL_HOST_CALLS(QEL_SDL_HOST_MEMBER)
};
#undef QEL_SDL_WINDOW_MEMBER
#undef QEL_SDL_HOST_MEMBER

struct ModuleOps {
    int Version = ModuleVersion;
    bool (*Start)(const host::Options& options, std::string& error);
    void (*Stop)();
    Counters (*Stats)();
    void (*ResetStats)();
    void (*PumpEvents)();
    uint32_t (*WindowIdOf)(HWND top);
};

using ModuleEntry = const ModuleOps* (*)(const ProgramOps& program);

} // namespace qel::sdl
