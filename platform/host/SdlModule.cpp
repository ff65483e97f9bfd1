// The SDL host's functions in the program. SDL and X11 are linked only into the
// host's module: the first start of the SDL host loads it, so that programs
// and runs that never open a window do not load the display libraries.
#include "platform/host/sdl/Module.h"
#include "platform/host/sdl/Sdl.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace qel::sdl {

namespace {

const ModuleOps* Module = nullptr;

// The window system's calls the module makes, handed to it at load: named
// here, they are linked into every program that may load it, also into those
// that make none of them.
#define QEL_SDL_WINDOW_CALL(name) .name = &::name,
#define QEL_SDL_HOST_CALL(name) .name = &::pm::name,
const ProgramOps Program = {QEL_SDL_WINDOW_CALLS(QEL_SDL_WINDOW_CALL)
                                QEL_SDL_HOST_CALLS(QEL_SDL_HOST_CALL)};
#undef QEL_SDL_WINDOW_CALL
#undef QEL_SDL_HOST_CALL

// The module's place relative to the program's own folder, the same in the
// build tree as installed (never a search path: a name with a slash).
std::string ModulePath(std::string& error) {
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        error = "cannot find the SDL host module: /proc/self/exe: " + failed.message();
        return {};
    }
    return (self.parent_path() / QEL_SDL_MODULE).lexically_normal().string();
}

bool Load(std::string& error) {
    if (Module) return true;
    const std::string path = ModulePath(error);
    if (path.empty()) return false;
    // Kept to the end of the process: SDL leaves handlers and threads behind.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = "cannot load the SDL host " + path + " (" + dlerror() + ")";
        return false;
    }
    auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, ModuleEntryName));
    const ModuleOps* ops = entry ? entry(Program) : nullptr;
    if (!ops || ops->Version != ModuleVersion) {
        error = "the SDL host " + path + " is not this qel's (" +
                (entry ? "interface " + std::to_string(ops ? ops->Version : 0) + ", not " +
                             std::to_string(ModuleVersion)
                       : std::string("no ") + ModuleEntryName) +
                ")";
        dlclose(handle);
        return false;
    }
    Module = ops;
    return true;
}

} // namespace

bool Start(const host::Options& options, std::string& error) {
    if (!Load(error)) {
        error += "; --backend=headless runs without one";
        return false;
    }
    return Module->Start(options, error);
}

void Stop() {
    if (Module) Module->Stop();
}

Counters Stats() {
    return Module ? Module->Stats() : Counters{};
}

void ResetStats() {
    if (Module) Module->ResetStats();
}

void PumpEvents() {
    if (Module) Module->PumpEvents();
}

uint32_t WindowIdOf(HWND top) {
    return Module ? Module->WindowIdOf(top) : 0;
}

} // namespace qel::sdl
