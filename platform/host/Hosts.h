#pragma once
// The host table: every host built in, by name, each with one start function,
// and the one reader of the host options that qel and pm-demo share.
#include "platform/host/Options.h"

#include <span>
#include <string>

namespace qel::host {

struct HostEntry {
    const char* Name;
    // Installs the host for WinInitialize; false with a reason.
    bool (*Start)(const Options& options, std::string& error);
    void (*Stop)();
    // Optional: true when the host's own input failed as it ran (a headless
    // script stopped short), the reason on standard error.
    bool (*Failed)();
};

// The hosts built in; the first is the default.
std::span<const HostEntry> Hosts();

// Reads "--backend=NAME", "--desktop=WxH" and "--script=FILE". False when word
// is none of them; true when it is, with error set when its value is bad.
bool ReadHostOption(const std::string& word, Options& options, std::string& error);
// The lines that describe those options in a program's --help.
std::string HostOptionsHelp();

// Starts the host the options name (the default when none); false with a reason.
bool StartHost(const Options& options, std::string& error);
// Stops the host StartHost started, if any.
void StopHost();
// True when the host StartHost started says its input failed: the program then
// ends with an error.
bool HostFailed();

} // namespace qel::host
