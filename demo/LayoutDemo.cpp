// pm-demo --layout: a layout like the viewer's main window (main frame 11000,
// pane frame 11001 with both scroll bars, pane 11002) with the viewer's toolbar
// docked at the left. Commands from the toolbar show in the main frame's title;
// the exit button quits.
#include "demo/LayoutDemo.h"

#include "demo/DemoWindow.h"
#include "ui/Layout.h"
#include "resources/ProgramResources.h"
#include "resources/ProgramToolbar.h"
#include "platform/pm/pm.h"

#include <string>

namespace {

using namespace qel::ui;

constexpr ULONG CmdExit = 12008;

MRESULT PaneProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    WinFillRect(hps, &r, CLR_DARKGRAY);
    WinDrawText(hps, -1, "pane 11002", &r, CLR_WHITE, 0, DT_CENTER | DT_VCENTER);
    WinEndPaint(hps);
    return nullptr;
}

MRESULT CommandProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_COMMAND) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    ULONG cmd = SHORT1FROMMP(mp1);
    if (cmd == CmdExit) {
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    }
    WinSetWindowText(WinQueryWindow(hwnd, QW_PARENT),
                     ("QEL: command " + std::to_string(cmd)).c_str());
    return nullptr;
}

const LayoutDef Pane{LF_PLAIN, "Demo.Pane", "",      WS_VISIBLE, 11002,
                     nullptr,  nullptr,     nullptr, nullptr,    0};
const LayoutDef PaneFrame{LF_STACKED, nullptr, "pane",  0x800000C0, 11001,
                          &Pane,      nullptr, nullptr, nullptr,    0};
const LayoutDef MainFrame{LF_STACKED, nullptr, "QEL:",  0xC83B,      11000,
                          &PaneFrame, nullptr, nullptr, CommandProc, 0};

} // namespace

void RunLayoutDemo(HAB hab) {
    RegisterLayoutClasses(hab);
    WinRegisterClass(hab, "Demo.Pane", PaneProc, CS_SIZEREDRAW, 4);
    qel::res::RegisterProgramResources(); // the toolbar pictures, the icon, the accelerators
    HWND frame = CreateCell(0, HWND_DESKTOP, &MainFrame);
    if (!frame) return;
    PlaceOnDesktop(frame);
    AttachToolbar(ProgramToolbar, frame);
    RunMessageLoop(hab);
    WinDestroyWindow(frame);
}
