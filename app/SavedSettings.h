#pragma once
// What survives a restart: the main window's position and size and the pane's
// background colour, in the configuration file.
#include "platform/pm/pm.h"

#include <string>

namespace qel {

inline constexpr const char* ConfigFileName = "qelcfg.xml";

// The file LoadSettings and SaveSettings use: the one given to SetConfigFile
// (--config=FILE), else DefaultConfigFile().
std::string ConfigFile();
void SetConfigFile(const std::string& name); // "" goes back to the default

// qelcfg.xml in the program's folder when it is there or that folder is
// writable, else in $XDG_CONFIG_HOME/qel/, else in ~/.config/qel/.
std::string DefaultConfigFile();
std::string DefaultConfigFileFor(const std::string& programFolder, const char* xdgConfigHome,
                                 const char* home);

// Start-up: BkColor, StartColourDefined and WindowX, WindowY, WindowWidth,
// WindowHeight from the file, each with its default where the file has no
// usable value. A file that cannot be read or written costs one line on
// standard error and start-up goes on.
void LoadSettings();

// Exit: MainFrame's own position and size (the ones leaving full screen or
// restoring it from minimised would give back) and the viewer's colour into
// the file. A file that cannot be read or written costs one line on standard error.
void SaveSettings();

// The smallest saved window that still shows its title bar, toolbar and a pane.
inline constexpr int32_t SmallestWindowWidth = 320, SmallestWindowHeight = 240;

// A saved size brought into [the smallest window, the desktop's size].
SWP KeepSizeUsable(SWP frame, const SWP& desktop);
// Saved geometry whose title bar lies wholly off the desktop moves, size kept,
// the least distance that brings the whole title bar onto it.
SWP KeepTitleBarReachable(SWP frame, const SWP& desktop);

} // namespace qel
