// SDL input as the window system's raw input: pointer events in desktop
// coordinates, keys as virtual keys or characters, drops at the pointer.
#include "platform/host/sdl/SdlInternal.h"

#include "platform/pm/DragHost.h"

namespace qel::sdl {

namespace {

// The desktop point of a position inside an SDL window; also outside it while
// the pointer is captured. The X server's own display point where it gave one.
POINTL At(HostWindow& w, int x, int y) {
    const State& s = St();
    POINTL p =
        s.XPointKnown ? ToDesktop(s.XPointX, s.XPointY) : ToDesktop(w.Frame.x + x, w.Frame.y + y);
    w.Pointer = p;
    w.PointerKnown = true;
    return p;
}

int ButtonOf(uint8_t sdl) {
    switch (sdl) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 3;
    default:
        return 0;
    }
}

USHORT Modifiers(uint16_t mod) {
    USHORT m = 0;
    if (mod & KMOD_SHIFT) m |= KC_SHIFT;
    if (mod & KMOD_CTRL) m |= KC_CTRL;
    if (mod & KMOD_ALT) m |= KC_ALT;
    return m;
}

struct VirtualKey {
    SDL_Keycode Sym;
    USHORT VKey, Char;
};

// Keys that are not text; those with a character carry it as the headless
// script's keys do.
constexpr VirtualKey VirtualKeys[] = {
    {SDLK_PAGEDOWN, VK_PAGEDOWN, 0},
    {SDLK_PAGEUP, VK_PAGEUP, 0},
    {SDLK_SPACE, VK_SPACE, ' '},
    {SDLK_ESCAPE, VK_ESC, 27},
    {SDLK_TAB, VK_TAB, 9},
    {SDLK_RETURN, VK_NEWLINE, 13},
    {SDLK_KP_ENTER, VK_ENTER, 13},
    {SDLK_BACKSPACE, VK_BACKSPACE, 8},
    {SDLK_LEFT, VK_LEFT, 0},
    {SDLK_RIGHT, VK_RIGHT, 0},
    {SDLK_UP, VK_UP, 0},
    {SDLK_DOWN, VK_DOWN, 0},
    {SDLK_HOME, VK_HOME, 0},
    {SDLK_END, VK_END, 0},
    {SDLK_INSERT, VK_INSERT, 0},
    {SDLK_DELETE, VK_DELETE, 0},
};

const VirtualKey* FindVirtual(SDL_Keycode sym) {
    for (const VirtualKey& k : VirtualKeys)
        if (k.Sym == sym) return &k;
    return nullptr;
}

// The character a key with Ctrl or Alt stands for: the layout's own when it is
// plain ASCII, else the key's place on a US keyboard, so that Ctrl+letter
// commands work on every layout.
USHORT CommandChar(const SDL_Keysym& k) {
    if (k.sym >= 0x21 && k.sym < 0x7F) return USHORT(k.sym);
    if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z)
        return USHORT('a' + (k.scancode - SDL_SCANCODE_A));
    if (k.scancode >= SDL_SCANCODE_1 && k.scancode <= SDL_SCANCODE_9)
        return USHORT('1' + (k.scancode - SDL_SCANCODE_1));
    if (k.scancode == SDL_SCANCODE_0) return '0';
    return 0;
}

// Code points of UTF-8 text; malformed bytes are skipped.
std::vector<uint32_t> CodePoints(const char* text) {
    std::vector<uint32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0) {
            ++p;
            continue;
        }
        c = n == 0 ? c : c & (0x3F >> n);
        int k = 1;
        for (; k <= n && (p[k] & 0xC0) == 0x80; ++k)
            c = c << 6 | (p[k] & 0x3F);
        if (k <= n) { // cut short
            p += k;
            continue;
        }
        p += n + 1;
        out.push_back(c);
    }
    return out;
}

bool ParseColour(const char* text, uint32_t& rgb) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' '))
        t.pop_back();
    size_t start = t.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    t = t.substr(start);
    if (t.size() != 7 || t[0] != '#' || t.find_first_not_of("0123456789abcdefABCDEF", 1) != t.npos)
        return false;
    rgb = uint32_t(std::stoul(t.substr(1), nullptr, 16));
    return true;
}

// Where a drop lands: the pointer's last place over the window dropped on,
// else the middle of that window or of the main frame.
POINTL DropPoint(uint32_t windowId) {
    HostWindow* w = ById(windowId);
    if (w && w->PointerKnown) return w->Pointer;
    HWND target = w ? w->Top : pm::MainFrame();
    SWP pos{};
    WinQueryWindowPos(target, &pos);
    return POINTL{pos.x + pos.cx / 2, pos.y + pos.cy / 2};
}

} // namespace

void MouseMotion(const SDL_MouseMotionEvent& e) {
    HostWindow* w = ById(e.windowID);
    if (!w || e.which == SDL_TOUCH_MOUSEID) return;
    POINTL p = At(*w, e.x, e.y);
    pm::HostMouse(pm::MouseAction::Move, 1, p.x, p.y, false);
}

void MouseButton(const SDL_MouseButtonEvent& e) {
    HostWindow* w = ById(e.windowID);
    int button = ButtonOf(e.button);
    if (!w || !button || e.which == SDL_TOUCH_MOUSEID) return;
    POINTL p = At(*w, e.x, e.y);
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    // SDL counts clicks with the desktop's interval: a first click never pairs.
    pm::HostMouse(down ? pm::MouseAction::Press : pm::MouseAction::Release, button, p.x, p.y,
                  down && e.clicks <= 1);
}

void MouseWheel(const SDL_MouseWheelEvent& e) {
    HostWindow* w = ById(e.windowID);
    if (!w || e.which == SDL_TOUCH_MOUSEID) return;
    int flip = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    POINTL p = At(*w, e.mouseX, e.mouseY);
    pm::HostWheel(p.x, p.y, e.y * flip, e.x * flip, Modifiers(SDL_GetModState()));
}

void Key(const SDL_KeyboardEvent& e) {
    State& s = St();
    bool up = e.type == SDL_KEYUP;
    USHORT mods = Modifiers(e.keysym.mod);
    SDL_Scancode sc = e.keysym.scancode;
    if (!up) s.TextTaken = false;
    if (e.keysym.sym >= SDLK_F1 && e.keysym.sym <= SDLK_F12) {
        pm::HostKey(USHORT(VK_F1 + (e.keysym.sym - SDLK_F1)), 0, mods, up);
        return;
    }
    if (const VirtualKey* k = FindVirtual(e.keysym.sym)) {
        pm::HostKey(k->VKey, k->Char, mods, up);
        if (!up && k->Char) s.TextTaken = true; // Space's text event follows
        return;
    }
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
    if (up) {
        // The character the press gave, if any.
        if (USHORT ch = s.KeyChar[size_t(sc)]) {
            s.KeyChar[size_t(sc)] = 0;
            pm::HostKey(0, ch, mods, true);
        }
        return;
    }
    if (mods & (KC_CTRL | KC_ALT)) {
        if (USHORT ch = CommandChar(e.keysym)) {
            s.KeyChar[size_t(sc)] = ch;
            pm::HostKey(0, ch, mods, false);
            s.TextTaken = true; // Alt+letter still sends its text
        }
        return;
    }
    // A plain character key: its character comes with the text event.
    s.KeyChar[size_t(sc)] = 0;
    s.LastTextKey = sc;
}

void Text(const SDL_TextInputEvent& e) {
    State& s = St();
    if (s.TextTaken) {
        s.TextTaken = false;
        return;
    }
    USHORT mods = Modifiers(SDL_GetModState()) & KC_SHIFT;
    std::vector<uint32_t> chars = CodePoints(e.text);
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] > 0xFFFF) continue;
        USHORT ch = USHORT(chars[i]);
        pm::HostKey(0, ch, mods, false);
        // One character for one key: its release comes with the key's release.
        if (chars.size() == 1 && s.LastTextKey != SDL_SCANCODE_UNKNOWN)
            s.KeyChar[size_t(s.LastTextKey)] = ch;
        else
            pm::HostKey(0, ch, mods, true);
    }
    s.LastTextKey = SDL_SCANCODE_UNKNOWN;
}

void Drop(const SDL_DropEvent& e) {
    State& s = St();
    switch (e.type) {
    case SDL_DROPBEGIN:
        s.DropWindow = e.windowID;
        s.DropFiles.clear();
        return;
    case SDL_DROPFILE:
        if (e.file) s.DropFiles.push_back(e.file);
        if (!s.DropWindow) s.DropWindow = e.windowID;
        return;
    case SDL_DROPTEXT: {
        uint32_t rgb = 0;
        if (e.file && ParseColour(e.file, rgb)) {
            POINTL p = DropPoint(e.windowID);
            pm::HostDropColour(p.x, p.y, rgb);
        }
        return;
    }
    case SDL_DROPCOMPLETE: {
        POINTL p = DropPoint(s.DropWindow ? s.DropWindow : e.windowID);
        if (!s.DropFiles.empty()) pm::HostDropFiles(p.x, p.y, s.DropFiles, 0);
        s.DropFiles.clear();
        s.DropWindow = 0;
        return;
    }
    default:
        return;
    }
}

} // namespace qel::sdl
