// The program entry with a window, in the order the viewer's start-up needs:
// the window system, the pane class, the viewer, the saved settings, then the
// command line, so that an option overrides what was saved.
#include "app/Viewer.h"

#include "app/DecodeAhead.h"
#include "app/GraphScreen.h"
#include "app/MainWindow.h"
#include "app/Overview.h"
#include "app/SavedSettings.h"
#include "app/SlideShow.h"
#include "platform/host/Hosts.h"
#include "platform/pm/Font.h"
#include "platform/os/Thread.h"
#include "resources/ProgramResources.h"
#include "ui/Layout.h"

#include <ostream>

namespace qel {

namespace {

constexpr ULONG ShowAtPlace = SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE;

} // namespace

int StartWindowSystem(const LongOptions& options, std::ostream& err) {
    std::string why;
    if (!host::StartHost(options.Host, why)) {
        err << "qel: " << why << "\n"; // a display host names --backend=headless itself
        return -1;
    }
    AnchorBlock = WinInitialize(0);
    if (!AnchorBlock) {
        err << "qel: the window system cannot start (--backend=headless needs no display)\n";
        host::StopHost();
        return -1;
    }
    MessageQueue = WinCreateMsgQueue(AnchorBlock, 0);
    if (!MessageQueue) {
        err << "qel: the window system has no message queue\n";
        WinTerminate(AnchorBlock);
        host::StopHost();
        return -2;
    }
    ui::RegisterLayoutClasses(AnchorBlock);
    WinRegisterClass(AnchorBlock, PaneClass, PaneProc, CS_SIZEREDRAW, 4);
    if (!res::RegisterProgramResources()) err << "qel: a program resource was refused\n";
    WinQueryWindowPos(HWND_DESKTOP, &DesktopPos);
    return 0;
}

bool OpenViewer(const std::vector<std::string>& words) {
    // Finding and opening the title bar's face takes about 5 ms (fontconfig,
    // FreeType): that goes beside the first picture's load, which takes longer.
    os::Thread face;
    face.Start([] { pm::Font::Get(pm::TitleFont); }, 2 << 20);
    GiveLargeBlocksBack();
    CreateViewer();
    LoadSettings();
    LongOptions again; // the long options were read before the host started
    ReadCommandLine(words, again);
    SetPreloadBudget(again.PreloadBytes.value_or(DefaultPreloadBudget()));
    SetOverviewSettings(
        {.Cache = !again.NoThumbnailCache,
         .MemoryBytes = again.ThumbnailBytes.value_or(OverviewSettings{}.MemoryBytes)});
    TakeDisplayProfile();
    GraphScreenClass& v = *TheViewer;
    MainFrame = ui::CreateCell(0, HWND_DESKTOP, &MainLayout);
    if (!MainFrame) {
        face.Join();
        return false;
    }
    const SWP& d = DesktopPos;
    WinSetWindowPos(MainFrame, 0, d.x + d.cx / 8, d.y + d.cy / 8, (d.cx / 4) * 3, (d.cy / 4) * 3,
                    ShowAtPlace);
    ToolbarWindow = ui::AttachToolbar(ToolbarDefinition, MainFrame);
    v.PaneWindow = ui::FindLayoutWindow(ids::PaneId, MainFrame);
    v.TitleBarWindow = WinWindowFromID(MainFrame, FID_TITLEBAR);
    v.SysMenuWindow = WinWindowFromID(MainFrame, FID_SYSMENU);
    v.MinMaxWindow = WinWindowFromID(MainFrame, FID_MINMAX);
    WinSetWindowPos(MainFrame, 0, WindowX, WindowY, WindowWidth, WindowHeight, ShowAtPlace);
    ShowFirstPicture();
    face.Join();
    if (v.SlideShowOn)
        WinSendMsg(MainClient(), WM_COMMAND, MPFROMSHORT(USHORT(ids::CmdPlay)), nullptr);
    return true;
}

void RunMessageLoop() {
    QMSG msg;
    while (WinGetMsg(AnchorBlock, &msg, 0, 0, 0))
        WinDispatchMsg(AnchorBlock, &msg);
}

void CloseViewer() {
    CloseLoads(); // no loader outlives the window
    CloseOverview();
    if (MainFrame) WinDestroyWindow(MainFrame);
    MainFrame = 0;
    WinDestroyMsgQueue(MessageQueue);
    WinTerminate(AnchorBlock);
    host::StopHost();
}

int RunViewer(const std::vector<std::string>& words, const LongOptions& options,
              std::ostream& err) {
    int code = 0;
    auto run = [&] {
        code = StartWindowSystem(options, err);
        if (code != 0) return;
        SetConfigFile(options.Config);
        if (OpenViewer(words)) RunMessageLoop();
        if (host::HostFailed()) code = -1; // as for a script that cannot start
        CloseViewer();
    };
    // The window thread, and with it the host's event pump, gets the large stack.
    os::Thread windowThread;
    if (windowThread.Start(run, os::MainThreadStack) == 0)
        run(); // no thread of that size: the calling thread serves
    else
        windowThread.Join();
    return code;
}

} // namespace qel
