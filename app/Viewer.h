#pragma once
// The viewer with its window: the host, the window system, the settings, the
// command line, the main window and the message loop, on a window thread.
#include "app/Shell.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace qel {

// Runs the viewer until it quits; the exit code: 0 after a normal run, -1 when
// the host or the window system cannot start, -2 when the message queue cannot
// be created. The caller's thread waits for the window thread.
int RunViewer(const std::vector<std::string>& words, const LongOptions& options, std::ostream& err);

// The entry's steps, for RunViewer and for tests that drive the viewer on their
// own thread. StartWindowSystem: the host, the window system, the message queue,
// the window classes and the program's resources; 0 or the exit code.
int StartWindowSystem(const LongOptions& options, std::ostream& err);
// The viewer, the saved settings, the command line, then the main window placed
// with its toolbar; false when the layout could not create the main frame.
bool OpenViewer(const std::vector<std::string>& words);
void RunMessageLoop();
// A background load ended, the main frame destroyed, the window system and the host down.
void CloseViewer();

} // namespace qel
