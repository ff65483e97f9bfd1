#pragma once
// What the SDL host module hands the program that loads it: one C function,
// looked up by name, returns its table of operations. The module is built with
// the program from the same sources; the version catches a module left over
// from another build.
#include "platform/host/Options.h"
#include "platform/host/sdl/Sdl.h"

#include <string>

namespace qel::sdl {

constexpr int ModuleVersion = 1;
constexpr const char* ModuleEntryName = "qel_sdl_host";

struct ModuleOps {
    int Version = ModuleVersion;
    bool (*Start)(const host::Options& options, std::string& error);
    void (*Stop)();
    Counters (*Stats)();
    void (*ResetStats)();
    void (*PumpEvents)();
    uint32_t (*WindowIdOf)(HWND top);
};

using ModuleEntry = const ModuleOps* (*)();

} // namespace qel::sdl
