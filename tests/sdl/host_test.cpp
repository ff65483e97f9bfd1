// The SDL host: windows placed and shown as the window system has them, pixels
// on the window surfaces, changes the desktop makes coming back, SDL input and
// drops as the window system's input.
#include "tests/sdl/SdlFixture.h"
#include "platform/pm/DragHost.h"

#include <cstdio>
#include <cstring>

namespace {

// Upper case without leading zeros: 0x00FF00 becomes "FF00". Expected log lines and colours have
// to be written the same way.
std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}

// Logs what a test looks for; the colour in window word 0 is what it paints.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // One log serves all windows of this class and entries do not name their window, so a test
    // must clear what its setup caused before it compares.
    auto& log = SdlTest::Log();
    switch (msg) {
    case WM_PAINT: {
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        // Switches the presentation space to RGB values; without it WinFillRect would take the
        // colour as an index.
        GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
        WinFillRect(hps, &r, LONG(WinQueryWindowULong(hwnd, 0)));
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1);
        // Builds the line in a fixed order, which the key tests compare as text: press or release,
        // character, virtual key, shift, ctrl. Shift+a gives "char 41 shift".
        std::string line = fs & KC_KEYUP ? "up" : "char";
        if (fs & KC_CHAR) line += " " + Hex(SHORT1FROMMP(mp2));
        if (fs & KC_VIRTUALKEY) line += " vk" + Hex(SHORT2FROMMP(mp2));
        if (fs & KC_SHIFT) line += " shift";
        if (fs & KC_CTRL) line += " ctrl";
        log.push_back(line);
        // Nonzero says the key was processed.
        return MRFROMLONG(1);
    }
    case WM_COMMAND:
        log.push_back("command " + std::to_string(SHORT1FROMMP(mp1)));
        return nullptr;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN: {
        const char* name = msg == WM_BUTTON1DOWN   ? "down1"
                           : msg == WM_BUTTON2DOWN ? "down2"
                                                   : "dbl1";
        // The halves of mp1 are unsigned; the cast to SHORT restores the sign of a point left of
        // or below the window.
        log.push_back(std::string(name) + " " + std::to_string(SHORT(SHORT1FROMMP(mp1))) + "," +
                      std::to_string(SHORT(SHORT2FROMMP(mp1))));
        return nullptr;
    }
    case WM_MOUSEMOVE: { // a hover mark under the pointer, as a toolbar button's edge
        // The mark's bottom-left corner is the pointer position and its right and top edges are
        // exclusive, so it covers 10 × 10 pixels. The upload test counts exactly this area.
        RECTL r{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)), 0, 0};
        r.xRight = r.xLeft + 10;
        r.yTop = r.yBottom + 10;
        WinInvalidateRect(hwnd, &r, FALSE);
        return MRFROMLONG(TRUE);
    }
    case WM_VSCROLL:
        log.push_back("vscroll " + std::to_string(SHORT2FROMMP(mp2)));
        return nullptr;
    case WM_SIZE:
        log.push_back("size " + std::to_string(SHORT1FROMMP(mp2)) + "x" +
                      std::to_string(SHORT2FROMMP(mp2)));
        return nullptr;
    case WM_CLOSE:
        // Ends the message here, since the default procedure would answer WM_CLOSE by posting
        // WM_QUIT, and Settle would return false.
        log.push_back("close");
        return nullptr;
    case DM_DRAGOVER:
        // The target has to agree to the drag before it is sent a drop.
        return MRFROM2SHORT(DOR_DROP, DO_COPY);
    case DM_DROP: {
        auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
        std::string line =
            "drop at " + std::to_string(info->xDrop) + "," + std::to_string(info->yDrop);
        for (ULONG i = 0; i < info->cditem; ++i) {
            PDRAGITEM item = DrgQueryDragitemPtr(info, i);
            char folder[260], name[260];
            DrgQueryStrName(item->hstrContainerName, sizeof folder, folder);
            DrgQueryStrName(item->hstrSourceName, sizeof name, name);
            // Joined without a separator, so the container name has to bring its own trailing
            // slash: "/pictures/" and "a.png" give "/pictures/a.png".
            line += std::string(" ") + folder + name;
        }
        log.push_back(line);
        return nullptr;
    }
    case WM_PRESPARAMCHANGED: {
        ULONG rgb = 0, id = 0;
        // Without inheritance only a colour set on this very window is found, not one from its
        // owner.
        WinQueryPresParam(hwnd, PP_BACKGROUNDCOLOR, 0, &id, sizeof rgb, &rgb, QPF_NOINHERIT);
        log.push_back("colour " + Hex(rgb));
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class SdlHostTest : public SdlTest {
  public:
    void SetUp() override {
        // Must run first: it starts SDL and supplies the Hab that the class registration needs.
        SdlTest::SetUp();
        // The 4 extra bytes hold the ULONG at window word 0, where ClientProc finds its colour.
        ASSERT_TRUE(WinRegisterClass(Hab, "Client", ClientProc, CS_SIZEREDRAW, 4));
        // The window system's desktop is this area, with y counted upwards from its bottom edge,
        // while SDL counts downwards from the top. Tests convert with top = Usable.h - y - height.
        SDL_GetDisplayUsableBounds(0, &Usable);
    }
    // The main frame: a bare client at desktop (100, 50), 300 × 200.
    HWND Main(HWND* client) {
        HWND f = Frame(FCF_TASKLIST, "Client", client, 100, 50, 300, 200);
        // The colour is stored before Settle dispatches the pending paint, so the window shows it
        // when Main returns. The log is then emptied of the messages that creation and sizing
        // caused.
        WinSetWindowULong(*client, 0, 0x336699);
        WinSetFocus(HWND_DESKTOP, *client);
        EXPECT_TRUE(Settle());
        Log().clear();
        return f;
    }
    // SDL_PushEvent copies the event, so callers may change and push the same variable again. A
    // failed assertion leaves only this function; the test continues.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Queues just the notification and changes nothing on the SDL window itself; tests about
    // geometry also call SDL's own setters. The meaning of a and b depends on the event: a
    // position for a move, a size for a resize, unused for focus and close.
    static void WindowEvent(HWND top, Uint8 what, int a = 0, int b = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = qel::sdl::WindowIdOf(top);
        e.window.event = what;
        e.window.data1 = a;
        e.window.data2 = b;
        Push(e);
    }
    SDL_Rect Usable{};
};

TEST_F(SdlHostTest, WindowsStandWhereTheWindowSystemHasThemWithYFromTheTop) {
    HWND client = 0;
    HWND f = Main(&client);
    SDL_Window* w = WindowOf(f);
    ASSERT_NE(w, nullptr);
    // Asks SDL for the real position and size, relative to the usable area, so the comparison does
    // not depend on where that area begins.
    auto place = [&] {
        int x, y, cx, cy;
        SDL_GetWindowPosition(w, &x, &y);
        SDL_GetWindowSize(w, &cx, &cy);
        return std::to_string(x - Usable.x) + "," + std::to_string(y - Usable.y) + " " +
               std::to_string(cx) + "x" + std::to_string(cy);
    };
    // Bottom edge 50 plus height 200 puts the top edge 250 pixels above the bottom of the desktop;
    // after the next move it is 20 + 80 = 100.
    EXPECT_EQ(place(), "100," + std::to_string(Usable.h - 250) + " 300x200");
    WinSetWindowPos(f, 0, 10, 20, 120, 80, SWP_MOVE | SWP_SIZE);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(place(), "10," + std::to_string(Usable.h - 100) + " 120x80");

    WinShowWindow(f, FALSE);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
    WinShowWindow(f, TRUE);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);

    WinSetWindowText(f, "QEL: caf\xE9"); // a single-byte text is shown as UTF-8
    ASSERT_TRUE(Settle());
    EXPECT_STREQ(SDL_GetWindowTitle(w), "QEL: caf\xC3\xA9");

    WinDestroyWindow(f);
    ASSERT_TRUE(Settle());
    // The destroyed handle serves only as a lookup key here; the host must have dropped its entry
    // for it.
    EXPECT_EQ(qel::sdl::WindowIdOf(f), 0u);
}

TEST_F(SdlHostTest, TheWindowSurfaceShowsWhatWasPainted) {
    HWND client = 0;
    HWND f = Main(&client);
    // SDL invalidates this surface when the window changes size. The test never resizes the
    // window, so the pointer can be kept across the repaint below.
    SDL_Surface* s = SDL_GetWindowSurface(WindowOf(f));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, 300);
    auto at = [&](int x, int y) {
        Uint8 r, g, b;
        auto* row = static_cast<Uint8*>(s->pixels) + size_t(y) * size_t(s->pitch);
        Uint32 p;
        // Copies one pixel as 4 bytes, which relies on a 32-bit surface; SDL_GetRGB then takes
        // care of the channel order.
        std::memcpy(&p, row + size_t(x) * s->format->BytesPerPixel, 4);
        SDL_GetRGB(p, s->format, &r, &g, &b);
        return Hex(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
    };
    // Opposite corners show that the client fills the whole 300 × 200 window.
    EXPECT_EQ(at(0, 0), "336699");
    EXPECT_EQ(at(299, 199), "336699");
    WinSetWindowULong(client, 0, 0xFF8000);
    WinInvalidateRect(client, nullptr, FALSE);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(at(150, 100), "FF8000");
}

TEST_F(SdlHostTest, APointerMoveUploadsOnlyWhatItRepainted) {
    HWND client = 0;
    HWND f = Main(&client);
    // Resets after Main, so that the first full paint of the window is not counted.
    qel::sdl::ResetStats();
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = qel::sdl::WindowIdOf(f);
    m.motion.x = 50;
    m.motion.y = 60;
    Push(m);
    ASSERT_TRUE(Settle());
    qel::sdl::Counters c = qel::sdl::Stats();
    // The pointer at (50, 60) is client point (50, 139), so the 10 × 10 mark lies wholly inside
    // the window and is not clipped. That is 400 bytes, against 240000 for the full window.
    EXPECT_EQ(c.UploadedBytes, 10u * 10u * 4u);
    EXPECT_EQ(c.UploadedRects, 1u);
    // Nothing new to show: nothing uploaded.
    qel::sdl::PumpEvents();
    EXPECT_EQ(qel::sdl::Stats().UploadedBytes, c.UploadedBytes);
}

TEST_F(SdlHostTest, MovesAndSizesByTheDesktopReachTheWindowSystem) {
    HWND client = 0;
    HWND f = Main(&client);
    SDL_Window* w = WindowOf(f);
    SDL_SetWindowPosition(w, Usable.x + 40, Usable.y + 60);
    WindowEvent(f, SDL_WINDOWEVENT_MOVED, Usable.x + 40, Usable.y + 60);
    ASSERT_TRUE(Settle());
    SWP pos;
    WinQueryWindowPos(f, &pos);
    EXPECT_EQ(pos.x, 40);
    // SDL reports the top edge at 60; with height 200 the bottom edge is Usable.h - 260.
    EXPECT_EQ(pos.y, Usable.h - 60 - 200);

    SDL_SetWindowSize(w, 350, 250);
    WindowEvent(f, SDL_WINDOWEVENT_SIZE_CHANGED, 350, 250);
    ASSERT_TRUE(Settle());
    WinQueryWindowPos(f, &pos);
    EXPECT_EQ(pos.cx, 350);
    EXPECT_EQ(pos.cy, 250);
    EXPECT_EQ(pos.y, Usable.h - 60 - 250); // the top edge stays
    // The move alone logs no size, and the resize logs exactly one.
    EXPECT_EQ(Log(), std::vector<std::string>{"size 350x250"});
}

TEST_F(SdlHostTest, AFrameCoveringTheDesktopWithoutTitleBarIsFullScreen) {
    HWND client = 0;
    HWND f = Frame(FCF_TITLEBAR | FCF_SIZEBORDER, "Client", &client, 100, 50, 300, 200);
    ASSERT_TRUE(Settle());
    SDL_Window* w = WindowOf(f);
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the bit of SDL_WINDOW_FULLSCREEN, so either kind of
    // full screen counts.
    auto full = [&] { return (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
    WinSetWindowPos(f, 0, 0, 0, Usable.w, Usable.h, SWP_MOVE | SWP_SIZE);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(full()); // a title bar: a maximised window
    HWND title = WinWindowFromID(f, FID_TITLEBAR);
    // Moving the title bar under HWND_OBJECT takes it out of the frame without destroying it, so
    // it can be put back later. Size and position stay the same; only the missing title bar makes
    // the difference.
    WinSetParent(title, HWND_OBJECT, FALSE);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(full());
    // Both the title bar and the old rectangle are restored before the host gets its turn in
    // Settle, which must lead back to an ordinary window at its old place.
    WinSetParent(title, f, FALSE);
    WinSetWindowPos(f, 0, 100, 50, 300, 200, SWP_MOVE | SWP_SIZE);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(full());
    int x, y;
    SDL_GetWindowPosition(w, &x, &y);
    EXPECT_EQ(x - Usable.x, 100);
}

TEST_F(SdlHostTest, BubblesAreTooltipsAndDialogsBelongToTheirOwner) {
    HWND client = 0;
    HWND main = Main(&client);
    HWND c1 = 0, c2 = 0;
    // The frame flags differ on purpose: a plain border without a title bar is expected to become
    // a tooltip, an owned dialog frame a utility window, and the main frame neither.
    HWND bubble = Frame(FCF_BORDER, "Client", &c1, 120, 60, 80, 20);
    HWND dialog = Frame(FCF_TITLEBAR | FCF_DLGBORDER, "Client", &c2, 150, 80, 100, 60);
    WinSetOwner(dialog, main);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SDL_GetWindowFlags(WindowOf(bubble)) & SDL_WINDOW_TOOLTIP);
    EXPECT_TRUE(SDL_GetWindowFlags(WindowOf(dialog)) & SDL_WINDOW_UTILITY);
    Uint32 flags = SDL_GetWindowFlags(WindowOf(main));
    EXPECT_FALSE(flags & (SDL_WINDOW_TOOLTIP | SDL_WINDOW_UTILITY));
}

TEST_F(SdlHostTest, TheLastFocusTheDisplayGaveIsTheActiveWindow) {
    HWND client = 0;
    HWND main = Main(&client);
    HWND c1 = 0;
    HWND toolbar = Frame(FCF_DLGBORDER, "Client", &c1, 120, 60, 80, 20);
    WinSetOwner(toolbar, main);
    // Frame activated the toolbar when it placed it, so the main window has to be made active
    // again. The zeros are ignored, because neither SWP_MOVE nor SWP_SIZE is given.
    WinSetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), main);
    // Without a window manager SDL focuses a window it shows and the host gives
    // the focus back: the window system's activation stays.
    WindowEvent(toolbar, SDL_WINDOWEVENT_FOCUS_GAINED);
    // Both focus events are queued before a single Settle, so they arrive together and only the
    // last one, for the main window, may count.
    WindowEvent(main, SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), main);
    WindowEvent(toolbar, SDL_WINDOWEVENT_FOCUS_GAINED); // a click on it
    ASSERT_TRUE(Settle());
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), toolbar);
}

TEST_F(SdlHostTest, AnUnhandledWheelScrollsTheFramesBarByLines) {
    HWND client = 0;
    HWND f = Frame(FCF_TASKLIST | FCF_VERTSCROLL, "Client", &client, 100, 50, 300, 200);
    HWND bar = WinWindowFromID(f, FID_VERTSCROLL);
    // Position 5 in a range of 0 to 10 leaves room to scroll either way.
    WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(5), MPFROM2SHORT(0, 10));
    ASSERT_TRUE(Settle());
    Log().clear();
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = qel::sdl::WindowIdOf(f);
    e.wheel.mouseX = 50;
    e.wheel.mouseY = 50;
    e.wheel.y = -2; // towards the user: down the picture
    Push(e);
    e.wheel.y = 1;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED; // "natural" scrolling: the same way
    Push(e);
    ASSERT_TRUE(Settle());
    // The -2 gives two entries of 2 and a closing 7. The flipped +1 counts as -1 and gives one 2
    // and a 7.
    EXPECT_EQ(Log(), (std::vector<std::string>{"vscroll 2", "vscroll 2", "vscroll 7", "vscroll 2",
                                               "vscroll 7"}));
    // Without a bar to scroll the wheel changes nothing.
    WinEnableWindow(bar, FALSE);
    Log().clear();
    // Repeats the flipped event that scrolled a moment ago, so the disabled bar is the only
    // difference.
    Push(e);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Log().empty());
}

// One key as SDL reports it: the key, then the text it typed (if any).
struct KeyCase {
    const char* Name;
    SDL_Keycode Sym;
    SDL_Scancode Code;
    Uint16 Mod;
    // Null when the key types no text; then no text event is pushed.
    const char* Text;
    // The log expected after the release lines with ctrl have been filtered out.
    std::vector<std::string> Log;
};

TEST_F(SdlHostTest, KeysBecomeCharactersOrCommands) {
    // The number after "command" is the one in the accelerator table below. In the Cyrillic case
    // the key symbol is not a Latin w, so the match has to come from the scancode. Where a text
    // event follows the key, the two together may produce only one entry: Space gives its command
    // and no extra character, Alt+a a single "char 61".
    const KeyCase cases[] = {
        {"Ctrl+w", SDLK_w, SDL_SCANCODE_W, KMOD_LCTRL, nullptr, {"command 1"}},
        {"Ctrl+w, Cyrillic layout", 0x446, SDL_SCANCODE_W, KMOD_LCTRL, nullptr, {"command 1"}},
        {"Space, then its text",
         SDLK_SPACE,
         SDL_SCANCODE_SPACE,
         0,
         " ",
         {"command 2", "up 20 vk10"}},
        {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, nullptr, {"command 3", "up vk12"}},
        {"a", SDLK_a, SDL_SCANCODE_A, 0, "a", {"char 61", "up 61"}},
        {"Shift+a", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, "A", {"char 41 shift", "up 41 shift"}},
        {"e acute", SDLK_e, SDL_SCANCODE_E, 0, "\xC3\xA9", {"char E9", "up E9"}},
        {"Alt+a also typing a", SDLK_a, SDL_SCANCODE_A, KMOD_LALT, "a", {"char 61", "up 61"}},
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, nullptr, {"char 1B vkF", "up 1B vkF"}},
        {"F5", SDLK_F5, SDL_SCANCODE_F5, 0, nullptr, {"char vk24", "up vk24"}},
    };
    HWND client = 0;
    HWND f = Main(&client);
    // Has the layout of ACCELTABLE, whose own array is declared with one entry, but with room for
    // three; hence the cast below.
    struct {
        USHORT Count, CodePage;
        ACCEL Entries[3];
    } table{3,
            850,
            {{AF_CHAR | AF_CONTROL, 'w', 1}, {AF_CHAR, ' ', 2}, {AF_VIRTUALKEY, VK_PAGEDOWN, 3}}};
    HACCEL accel = WinCreateAccelTable(Hab, reinterpret_cast<ACCELTABLE*>(&table));
    // The table belongs to the frame although the client has the focus.
    ASSERT_TRUE(WinSetAccelTable(Hab, accel, f));
    Uint32 id = qel::sdl::WindowIdOf(f);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Pushed events do not update SDL's own modifier state, so it is set here to agree with
        // the event's mod field.
        SDL_SetModState(SDL_Keymod(c.Mod));
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = c.Sym;
        e.key.keysym.scancode = c.Code;
        e.key.keysym.mod = c.Mod;
        Push(e);
        if (c.Text) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = id;
            std::snprintf(t.text.text, sizeof t.text.text, "%s", c.Text);
            Push(t);
        }
        // The same event is reused, so the release carries the same key and modifiers as the
        // press.
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        Push(e);
        ASSERT_TRUE(Settle());
        // The window frame sees the releases of the keys the table took.
        std::vector<std::string> log;
        // Drops lines with ctrl unless they start with "char". For Ctrl+w the release is ignored,
        // while a press that reached the client despite the accelerator would stay in the log and
        // fail the comparison.
        for (const std::string& l : Log())
            if (l.find(" ctrl") == std::string::npos || l.rfind("char", 0) == 0) log.push_back(l);
        EXPECT_EQ(log, c.Log);
        Log().clear();
    }
    // The modifier state is global to SDL and must not carry over into whatever runs next.
    SDL_SetModState(KMOD_NONE);
}

TEST_F(SdlHostTest, ButtonsArriveAtTheirDesktopPointAndPairOnlyAsSdlCounts) {
    HWND client = 0;
    HWND f = Main(&client);
    Uint32 id = qel::sdl::WindowIdOf(f);
    // Pushes a press and its release at one point. The click count is the caller's, so the test
    // and not the clock decides what is a double click.
    auto press = [&](Uint8 button, int x, int y, Uint8 clicks) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = id;
        e.button.button = button;
        e.button.state = SDL_PRESSED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        Push(e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        Push(e);
    };
    press(SDL_BUTTON_LEFT, 10, 20, 1);
    press(SDL_BUTTON_LEFT, 10, 20, 2);
    press(SDL_BUTTON_LEFT, 10, 20, 1); // SDL's interval had passed
    press(SDL_BUTTON_RIGHT, 299, 0, 1);
    ASSERT_TRUE(Settle());
    // Client (0, 0) is the window's bottom-left pixel.
    EXPECT_EQ(Log(), (std::vector<std::string>{"down1 10,179", "dbl1 10,179", "down1 10,179",
                                               "down2 299,199"}));
}

TEST_F(SdlHostTest, DropsLandAtThePointerOrTheMiddleOfTheWindow) {
    HWND client = 0;
    HWND f = Main(&client);
    Uint32 id = qel::sdl::WindowIdOf(f);
    auto drop = [&](Uint32 type, const char* text) {
        SDL_Event e{};
        e.type = type;
        e.drop.windowID = id;
        // SDL2 leaves the string to the receiver, who releases it with SDL_free, so it has to come
        // from SDL's allocator.
        e.drop.file = text ? SDL_strdup(text) : nullptr;
        Push(e);
    };
    // Before the pointer was over the window: its middle.
    drop(SDL_DROPBEGIN, nullptr);
    drop(SDL_DROPFILE, "/pictures/a.png");
    drop(SDL_DROPFILE, "/pictures/more/b.jpg");
    drop(SDL_DROPCOMPLETE, nullptr);
    ASSERT_TRUE(Settle());
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = id;
    m.motion.x = 30;
    m.motion.y = 40;
    Push(m);
    drop(SDL_DROPBEGIN, nullptr);
    // The root has no name after its folder and must still arrive as "/". The pointer at (30, 40)
    // is desktop x 100 + 30 = 130 and y 50 + 199 - 40 = 209.
    drop(SDL_DROPFILE, "/");
    drop(SDL_DROPCOMPLETE, nullptr);
    // A trailing newline is accepted. The next two texts, one without a colour and one with only
    // five digits, must leave no log entry.
    drop(SDL_DROPTEXT, "#12ab34\n");
    drop(SDL_DROPTEXT, "not a colour");
    drop(SDL_DROPTEXT, "#12ab3");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"drop at 250,150 /pictures/a.png /pictures/more/b.jpg",
                                        "drop at 130,209 /", "colour 12AB34"}));
}

TEST_F(SdlHostTest, ClosingAWindowOrTheSessionSendsWmCloseNotQuit) {
    HWND client = 0;
    HWND f = Main(&client);
    WindowEvent(f, SDL_WINDOWEVENT_CLOSE);
    ASSERT_TRUE(Settle()) << "a bare WM_QUIT came";
    // SDL_QUIT names no window, yet it too must arrive as WM_CLOSE. The client ignored the first
    // close, so the window is still there to log a second one.
    SDL_Event q{};
    q.type = SDL_QUIT;
    Push(q);
    ASSERT_TRUE(Settle()) << "a bare WM_QUIT came";
    EXPECT_EQ(Log(), (std::vector<std::string>{"close", "close"}));
}

} // namespace
