/*
 * Keeps the window's place, the background colour and the colour management switch between runs.
 * LoadSettings puts defaults into the shared variables, lays the stored values over them and then
 * fits the window to the desktop; SaveSettings takes the frame's present place and writes
 * everything back. Both ask ConfigFile for the name, so SetConfigFile has to be called before
 * LoadSettings to have effect on it. An I/O error is reported on the error stream and the program
 * goes on.
 */
#include "app/SavedSettings.h"

#include "app/GraphScreen.h"
#include "config/IntegerText.h"
#include "config/XMLConfig.h"
#include "platform/os/File.h"
#include "platform/os/Names.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sys/stat.h>

namespace qel {

namespace {

// Loading and saving share these keys; a renamed one leaves the values in existing files unread.
constexpr const char* KeyColourDefined = "qel/BkColor/isDefine";
constexpr const char* KeyColourValue = "qel/BkColor/Value";
constexpr const char* KeyColourManaged = "qel/ColourManagement/Value";
constexpr const char* KeyX = "qel/window/x";
constexpr const char* KeyY = "qel/window/y";
constexpr const char* KeyWidth = "qel/window/width";
constexpr const char* KeyHeight = "qel/window/height";

// Empty means that no file was given and the default one is used.
std::string GivenFile; // --config=FILE

// The default file may live in a folder of the user's that is not there yet.
void MakeFolderFor(const std::string& file) {
    // Folders are made only for the default file, not for one the user named.
    if (!GivenFile.empty()) return;
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    // Makes the folders from the top down, since mkdir makes one level at a time. The search
    // starts at 1 to pass over the root's slash: for "/a/b/c.xml" it makes "/a", then "/a/b". A
    // folder that exists already is no error; another failure ends the loop silently.
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        if (::mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return;
}

void Complain(const std::exception& e) {
    std::cerr << "qel: " << e.what() << "; going on without the settings file\n";
}

// A window key that is no integer keeps its default, as the colour does.
int32_t WindowKey(const TXMLConfig& store, const char* key, int32_t fallback) {
    try {
        return store.GetInteger(key, fallback);
    } catch (const ConvertError&) {
        // Caught for each key, so one bad number does not cost the others. LoadSettings catches
        // only IoError, and a ConvertError would pass it by.
        return fallback;
    }
}

// The main frame's own place: in full screen the one it had before, minimised
// the one it is restored to.
bool QueryOwnPlace(SWP& pos) {
    if (!WinQueryWindowPos(MainFrame, &pos)) return false;
    // Replaced before the minimised test, so that the flags tested belong to the place from before
    // full screen.
    if (TheViewer && TheViewer->FullScreen) pos = TheViewer->SavedFramePos;
    if (pos.fl & SWP_MINIMIZE) {
        // The restore values are read as unsigned 16-bit numbers, but a position may be negative:
        // 65526 has to become -10. Sizes need no such cast.
        pos.x = SHORT(WinQueryWindowUShort(MainFrame, QWS_XRESTORE));
        pos.y = SHORT(WinQueryWindowUShort(MainFrame, QWS_YRESTORE));
        pos.cx = WinQueryWindowUShort(MainFrame, QWS_CXRESTORE);
        pos.cy = WinQueryWindowUShort(MainFrame, QWS_CYRESTORE);
    }
    return true;
}

} // namespace

std::string ConfigFile() {
    return GivenFile.empty() ? DefaultConfigFile() : GivenFile;
}

void SetConfigFile(const std::string& name) {
    GivenFile = name;
}

// A settings file beside the program wins, but only if it exists already; otherwise the name is in
// the configuration folder. The environment's values come as arguments and may be null when a
// variable is not set.
std::string DefaultConfigFileFor(const std::string& programFolder, const char* xdgConfigHome,
                                 const char* home) {
    const std::string beside = os::JoinPath(programFolder, ConfigFileName);
    if (!programFolder.empty() && os::FileExists(beside)) return beside;
    // Joined without a separator, so the folder has to end in a slash.
    return os::ConfigFolderFor(programFolder, xdgConfigHome, home) + ConfigFileName;
}

std::string DefaultConfigFile() {
    return DefaultConfigFileFor(os::ProgramFolder(), std::getenv("XDG_CONFIG_HOME"),
                                std::getenv("HOME"));
}

SWP KeepSizeUsable(SWP frame, const SWP& desktop) {
    const auto usable = [](LONG size, LONG smallest, LONG desk) {
        // The lower bound may not exceed the upper one in std::clamp. On a desktop smaller than
        // the smallest size, say 150 against 200, both bounds become 150 and the frame fills it.
        return std::clamp(size, std::min(smallest, desk), desk);
    };
    frame.cx = usable(frame.cx, SmallestWindowWidth, desktop.cx);
    frame.cy = usable(frame.cy, SmallestWindowHeight, desktop.cy);
    return frame;
}

// Moves a frame only when no part of its title bar strip is on the desktop. The y axis points up,
// so the strip hangs from y + cy.
SWP KeepTitleBarReachable(SWP frame, const SWP& desktop) {
    const LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
    const LONG strip = std::min(frame.cy, border + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR));
    // Sums are made in 64 bits because stored positions can be near the limits of 32.
    const int64_t top = int64_t(frame.y) + frame.cy, titleBottom = top - strip;
    const int64_t right = int64_t(frame.x) + frame.cx;
    const int64_t deskRight = int64_t(desktop.x) + desktop.cx,
                  deskTop = int64_t(desktop.y) + desktop.cy;
    const bool onDesktop =
        frame.x < deskRight && right > desktop.x && titleBottom < deskTop && top > desktop.y;
    if (onDesktop) return frame;
    // The least move that puts the whole title bar on the desktop; a frame
    // wider than the desktop ends up covering it from side to side.
    const int64_t leftEnd = deskRight - frame.cx;
    // On a desktop from 0 to 1000 a frame 400 wide at 1200 moves to 600. One 1200 wide has leftEnd
    // -200, below the desktop's left edge, so min and max put the bounds in order and it lands at
    // 0.
    frame.x = LONG(std::clamp<int64_t>(frame.x, std::min<int64_t>(desktop.x, leftEnd),
                                       std::max<int64_t>(desktop.x, leftEnd)));
    // With a desktop 800 high from 0, a strip of 30 and a frame 300 high whose top is at -100, the
    // top becomes 30 and y -270: just the strip shows.
    const int64_t newTop =
        std::clamp<int64_t>(top, std::min(int64_t(desktop.y) + strip, deskTop), deskTop);
    frame.y = LONG(newTop - frame.cy);
    return frame;
}

void LoadSettings() {
    SWP desktop;
    WinQueryWindowPos(HWND_DESKTOP, &desktop);
    // The defaults are set before the file is opened, so they hold if that fails. A desktop 1920
    // wide gives x 240 and width 1440, centred.
    WindowX = desktop.x + desktop.cx / 8;
    WindowY = desktop.y + desktop.cy / 8;
    WindowWidth = (desktop.cx / 4) * 3;
    WindowHeight = (desktop.cy / 4) * 3;
    StartColourDefined = false;
    BkColor = CLR_WHITE;
    ColourManaged = true;
    try {
        const std::string file = ConfigFile();
        MakeFolderFor(file);
        TXMLConfig store(file);
        StartColourDefined = store.GetBoolean(KeyColourDefined, false);
        if (StartColourDefined) {
            const std::optional<int32_t> colour = ParseInteger(
                store.GetString(KeyColourValue, std::to_string(CLR_WHITE)), StoreBlanks);
            // A colour that does not parse counts as not defined, and white is used.
            StartColourDefined = colour.has_value();
            BkColor = colour.value_or(CLR_WHITE);
        }
        ColourManaged = store.GetBoolean(KeyColourManaged, true);
        WindowX = WindowKey(store, KeyX, WindowX);
        WindowY = WindowKey(store, KeyY, WindowY);
        WindowWidth = WindowKey(store, KeyWidth, WindowWidth);
        WindowHeight = WindowKey(store, KeyHeight, WindowHeight);
        // The file is rewritten at every start, in the form the store writes.
        store.CloseConfig();
    } catch (const os::IoError& e) {
        // Values read before the error stay in force; the rest keep their defaults.
        Complain(e);
    }
    SWP saved;
    saved.x = WindowX;
    saved.y = WindowY;
    saved.cx = WindowWidth;
    saved.cy = WindowHeight;
    // Size first: the title bar check works out the frame's edges from the final width and height.
    saved = KeepTitleBarReachable(KeepSizeUsable(saved, desktop), desktop);
    WindowX = saved.x;
    WindowY = saved.y;
    WindowWidth = saved.cx;
    WindowHeight = saved.cy;
}

void SaveSettings() {
    SWP pos;
    // If the place cannot be had, the values already in the variables are written.
    if (QueryOwnPlace(pos)) {
        WindowX = pos.x;
        WindowY = pos.y;
        WindowWidth = pos.cx;
        WindowHeight = pos.cy;
    }
    char colour[16];
    // The cast gives negative colours eight digits too: 255 becomes "$000000FF", -2 "$FFFFFFFE".
    std::snprintf(colour, sizeof colour, "$%08" PRIX32, uint32_t(BkColor));
    try {
        const std::string file = ConfigFile();
        MakeFolderFor(file);
        TXMLConfig store(file);
        store.SetBoolean(KeyColourDefined, TheViewer->BkColorDefined);
        store.SetString(KeyColourValue, colour);
        // Only a file that says otherwise has the key: the default adds no line.
        if (!ColourManaged || !store.GetString(KeyColourManaged, "").empty())
            store.SetBoolean(KeyColourManaged, ColourManaged);
        store.SetInteger(KeyX, WindowX);
        store.SetInteger(KeyY, WindowY);
        store.SetInteger(KeyWidth, WindowWidth);
        store.SetInteger(KeyHeight, WindowHeight);
        store.CloseConfig();
    } catch (const os::IoError& e) {
        Complain(e);
    }
}

} // namespace qel
