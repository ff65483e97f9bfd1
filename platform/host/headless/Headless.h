#pragma once
// The headless host: a virtual desktop composited in memory, a virtual clock
// that moves only on "wait", and a script of input events.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel::headless {

struct Options {
    int32_t Width = 1024, Height = 768;
    std::string ScriptPath; // run by the message loop; the loop quits at its end
};

// Reads "--desktop=WxH" (false with a reason when malformed).
bool ParseDesktop(const std::string& value, int32_t& width, int32_t& height, std::string& error);

// Installs the host for WinInitialize; false with a reason (unreadable or malformed script).
bool Start(const Options& options, std::string& error);
void Stop();

// Runs script lines now, pumping messages until they are done and the system is
// idle (for tests that drive the window system in-process). False when WM_QUIT
// arrived meanwhile.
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
