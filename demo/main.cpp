// pm-demo [--backend=NAME] [--desktop=WxH] [--script=FILE] [--dialog] PICTURE | --layout
// Shows PICTURE in a frame with title bar, system menu, min/max buttons, size
// border and both scroll bars; Ctrl+w quits through the accelerator table.
// --dialog opens the demo dialog over the frame; a dropped picture is shown.
#include "demo/DemoWindow.h"
#include "demo/Extras.h"
#include "demo/LayoutDemo.h"
#include "core/MkBMP.h"
#include "core/PictureBitmap.h"
#include "platform/host/Hosts.h"
#include "platform/pm/pm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Shows one picture, or the reason it can't, in a standard frame window. Viewer and Failure are
// shared by the loading and painting code: LoadPicture fills them, first from main and later on
// each accepted drop, and ClientProc reads them at every WM_PAINT. Viewer must therefore be set
// and a load tried before the window exists. The layout mode leaves main before either is touched.
constexpr ULONG DemoId = 100;
constexpr USHORT CmdExit = 1;

qel::BitmapViewClass* Viewer = nullptr;
std::string Failure; // why no picture is shown
LONG ScrollPos = 0;

// Takes s by value, so lowering its case leaves the caller's path alone; tail must already be
// lower case.
bool EndsWith(std::string s, const char* tail) {
    for (char& c : s)
        c = char(std::tolower(uint8_t(c)));
    size_t n = std::strlen(tail);
    // The length test comes first, since s.size() - n would wrap round for a name shorter than the
    // tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Picks the reader by the name's ending alone; any other ending goes to the BMP reader. Failure is
// set here but not cleared, so a caller loading another picture empties it first.
void LoadPicture(const std::string& path) {
    Viewer->FileName = path;
    qel::LoadResult r;
    try {
        if (EndsWith(path, ".png"))
            r = Viewer->LoadPng();
        else if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg"))
            r = Viewer->LoadJpeg();
        else
            r = Viewer->LoadBmp();
    } catch (const std::exception& e) {
        // An exception becomes a failed result, so the window stays open and shows the reason.
        r = qel::LoadResult::Failed(e.what());
    }
    if (r.IsFailed()) Failure = r.Reason;
}

// The picture fitted into the client, centred, keeping its proportions.
RECTL FitRect(const RECTL& client) {
    LONG pw = Viewer->Picture.PictureWidth(), ph = Viewer->Picture.PictureHeight();
    LONG cw = client.xRight, ch = client.yTop;
    // Also guards the divisions below; an empty rectangle is the answer for a picture or client
    // without area.
    if (pw <= 0 || ph <= 0 || cw <= 0 || ch <= 0) return RECTL{};
    // Tries the full width first, and falls back to the full height if that is too tall. A 400x300
    // picture in an 800x500 client gives h = 600, over 500, so h = 500, w = 666 and x = 67. The
    // products are 64-bit so that large sizes don't overflow.
    int64_t w = cw, h = int64_t(ph) * cw / pw;
    if (h > ch) {
        h = ch;
        w = int64_t(pw) * ch / ph;
    }
    LONG x = LONG((cw - w) / 2), y = LONG((ch - h) / 2);
    return RECTL{x, y, x + LONG(w), y + LONG(h)};
}

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        RECTL client;
        WinQueryWindowRect(hwnd, &client);
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinFillRect(hps, &client, CLR_DARKGRAY);
        if (Failure.empty()) {
            RECTL pic = FitRect(client);
            const uint8_t* p = Viewer->Picture.Data();
            // Built from the picture's own memory and deleted again within this paint, so a drop
            // can replace the picture without a stale handle.
            HBITMAP hbm =
                GpiCreateBitmapChecked(hps, p + qel::pic::Info, qel::pic::Bits - qel::pic::Info,
                                       p + qel::pic::Bits, size_t(Viewer->Picture.BitsLength));
            RECTL src{0, 0, Viewer->Picture.PictureWidth(), Viewer->Picture.PictureHeight()};
            // A refusal sets Failure, which the test below sees in this same paint; later paints
            // skip the bitmap until a drop clears it.
            if (!WinDrawBitmap(hps, hbm, &src, &pic, CLR_WHITE, CLR_BLACK, DBM_STRETCH))
                Failure = "the window system refused the bitmap";
            GpiDeleteBitmap(hbm);
        }
        if (!Failure.empty()) {
            std::string text = Viewer->FileName + ": " + Failure;
            WinDrawText(hps, -1, text.c_str(), &client, CLR_WHITE, 0, DT_CENTER | DT_VCENTER);
        }
        WinEndPaint(hps);
        return nullptr;
    }
    case DM_DRAGOVER:
        // Any drag is accepted here without a look at its items; DroppedPath decides at the drop
        // whether there is a name to take.
        return MRFROM2SHORT(DOR_DROP, DO_MOVE);
    case DM_DROP: {
        std::string path;
        if (demo::DroppedPath(mp1, path)) {
            Failure.clear();
            LoadPicture(path);
            WinSetWindowText(WinQueryWindow(hwnd, QW_PARENT), ("pm-demo: " + path).c_str());
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
        return nullptr;
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == CmdExit) WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    case WM_VSCROLL: {
        HWND bar = WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), FID_VERTSCROLL);
        // The high half of mp2 holds the scroll code, the low half the slider position.
        USHORT code = SHORT2FROMMP(mp2);
        if (code == SB_LINEDOWN) ScrollPos += 1;
        if (code == SB_LINEUP) ScrollPos -= 1;
        if (code == SB_PAGEDOWN) ScrollPos += 10;
        if (code == SB_PAGEUP) ScrollPos -= 10;
        if (code == SB_SLIDERTRACK || code == SB_SLIDERPOSITION) ScrollPos = SHORT1FROMMP(mp2);
        // Keeps to the range main gives the bar: a page down from 95 makes 105 and ends at 100.
        ScrollPos = std::clamp<LONG>(ScrollPos, 0, 100);
        WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT(USHORT(ScrollPos)), nullptr);
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The table goes in under DemoId, the resource id the frame is created with, so this must run
// before WinCreateStdWindow.
void RegisterAccelerators() {
    struct {
        USHORT Count, CodePage;
        ACCEL Entries[1];
    } table{1, 850, {{AF_CHAR | AF_CONTROL, 'w', CmdExit}}};
    PmAddResource(RT_ACCELTABLE, DemoId, &table, sizeof table);
}

int Usage(const std::string& why) {
    std::fprintf(stderr, "pm-demo: %s\nUsage: pm-demo [OPTIONS] [--dialog] PICTURE | --layout\n%s",
                 why.c_str(), qel::host::HostOptionsHelp().c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    qel::host::Options host;
    std::string picture;
    bool layout = false;
    bool dialog = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string error;
        // The host's options get the first look at each argument; an error text means one was
        // recognised but not usable.
        if (qel::host::ReadHostOption(a, host, error)) {
            if (!error.empty()) return Usage(error);
        } else if (a == "--layout")
            layout = true;
        else if (a == "--dialog")
            dialog = true;
        else if (a.rfind("--", 0) == 0)
            return Usage("unknown option " + a);
        else if (picture.empty())
            picture = a;
        else
            return Usage("one picture only");
    }
    if (picture.empty() && !layout) return Usage("no picture given");
    std::string error;
    if (!qel::host::StartHost(host, error)) return Usage(error);

    HAB hab = WinInitialize(0);
    if (!hab) return -1;
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!hmq) {
        WinTerminate(hab);
        return -2;
    }
    if (layout) {
        RunLayoutDemo(hab);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return qel::host::HostFailed() ? 1 : 0;
    }
    // Static, because ClientProc reaches it through the global pointer.
    static qel::BitmapViewClass viewer;
    Viewer = &viewer;
    LoadPicture(picture);
    RegisterAccelerators();
    WinRegisterClass(hab, "DemoClient", ClientProc, CS_SIZEREDRAW, 4);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SIZEBORDER |
                  FCF_VERTSCROLL | FCF_HORZSCROLL | FCF_TASKLIST | FCF_ACCELTABLE;
    HWND client = 0;
    std::string title = "pm-demo: " + picture;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "DemoClient", title.c_str(),
                                    0, 0, DemoId, &client);
    if (frame) {
        PlaceOnDesktop(frame);
        // The vertical bar scrolls an imaginary range; the horizontal one shows the disabled look.
        HWND vs = WinWindowFromID(frame, FID_VERTSCROLL),
             hs = WinWindowFromID(frame, FID_HORZSCROLL);
        WinSendMsg(vs, SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, 100));
        // 25 visible of 125 in all leaves the 0 to 100 positions set above.
        WinSendMsg(vs, SBM_SETTHUMBSIZE, MPFROM2SHORT(25, 125), nullptr);
        WinEnableWindow(hs, FALSE);
        // The dialog is modal: the main loop below starts only once it has closed.
        if (dialog && demo::RegisterDialogResources()) demo::RunDialogDemo(client);
        RunMessageLoop(hab);
        WinDestroyWindow(frame);
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    // Asked before StopHost, while the host is still running.
    const bool failed = qel::host::HostFailed(); // as a malformed script, the reason said
    qel::host::StopHost();
    return failed ? 1 : 0;
}
