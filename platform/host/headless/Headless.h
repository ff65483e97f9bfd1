#pragma once
// The headless host: a virtual desktop composited in memory, a virtual clock
// that moves only on "wait", and a script of input events.
#include "platform/host/Options.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel::headless {

// Installs the host for WinInitialize: a desktop of the options' size (1024 x 768
// when none is given) and their script, which the message loop runs and quits at
// the end of. False with a reason (unreadable or malformed script).
bool Start(const host::Options& options, std::string& error);
void Stop();
// True when the script stopped short, having said why on standard error (a
// drop that landed on no window).
bool Failed();

// Runs script lines now, pumping messages until they are done and the system is
// idle (for tests that drive the window system in-process). False when WM_QUIT
// arrived meanwhile, or with error set when the script is malformed or stopped
// short as Failed says.
bool RunScript(const std::string& text, std::string* error = nullptr);

struct Image {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels; // 0x00RRGGBB, top row first
    // The pixel at desktop point (x, y), origin bottom-left.
    uint32_t At(int32_t x, int32_t y) const;
};
// The whole desktop as it would be shown, top-level windows composited in z-order.
Image Snapshot();
bool WritePng(const Image& image, const std::string& path, std::string& error);

uint64_t Clock();
// Where "print" lines go (default: standard output).
void SetOutput(std::function<void(const std::string& line)> sink);

} // namespace qel::headless
