// Parsing the headless script; every number is range-checked, every line is
// either a known command or an error naming the line.
#include "platform/host/headless/Script.h"

#include "platform/pm/pm.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace qel::headless {

namespace {

std::string Lower(std::string_view s) {
    // Words that are compared are lowered first, so verbs, key names and modifiers may be written
    // in any case.
    std::string r(s);
    for (char& c : r)
        c = char(std::tolower(uint8_t(c)));
    return r;
}

// The words are views into line, so the text must outlive them. Runs of blanks count as one, and a
// blank line gives an empty list.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        if (j > i) w.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

// Takes decimal digits with an optional minus; from_chars accepts neither a plus sign nor leading
// blanks. The limits are inclusive, and out is left alone on failure.
bool Number(std::string_view s, int64_t lo, int64_t hi, int64_t& out) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole word has to be used up, so "12x" is refused. Too many digits for 64 bits are
    // reported in ec.
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Char is 0 for keys that give no character.
struct NamedKey {
    const char* Name;
    uint16_t VKey;
    uint16_t Char;
};

// Names are in lower case because ParseKey compares them with a lowered word. A one-character name
// would never be found here, as ParseKey handles those before it looks at the table.
const NamedKey Named[] = {
    {"pagedown", VK_PAGEDOWN, 0},
    {"pageup", VK_PAGEUP, 0},
    {"space", VK_SPACE, ' '},
    {"escape", VK_ESC, 27},
    {"esc", VK_ESC, 27},
    {"tab", VK_TAB, 9},
    {"enter", VK_NEWLINE, 13},
    {"return", VK_NEWLINE, 13},
    {"left", VK_LEFT, 0},
    {"right", VK_RIGHT, 0},
    {"up", VK_UP, 0},
    {"down", VK_DOWN, 0},
    {"home", VK_HOME, 0},
    {"end", VK_END, 0},
    {"insert", VK_INSERT, 0},
    {"delete", VK_DELETE, 0},
    {"backspace", VK_BACKSPACE, 8},
};

// KC_CTRL, KC_ALT or KC_SHIFT for a modifier's name, else 0.
uint16_t Modifier(std::string_view name) {
    const std::string mod = Lower(name);
    if (mod == "ctrl" || mod == "control") return KC_CTRL;
    if (mod == "alt") return KC_ALT;
    if (mod == "shift") return KC_SHIFT;
    return 0;
}

} // namespace

bool ParseKey(std::string_view name, KeyStroke& out) {
    // Cleared first, but on failure out may hold modifiers already read, so use it only after
    // true.
    out = KeyStroke{};
    // Modifier prefixes: "Ctrl+", "Alt+", "Shift+" (a lone "+" is the key itself).
    while (true) {
        size_t plus = name.find('+');
        // A plus at the start or the end is not a separator. "Ctrl++" loses "Ctrl+" and leaves
        // "+", which is the key; "Ctrl+" stays whole and is refused further down as an unknown
        // name.
        if (plus == std::string_view::npos || plus == 0 || plus + 1 >= name.size()) break;
        const uint16_t mod = Modifier(name.substr(0, plus));
        if (!mod) return false;
        out.Mods |= mod;
        name.remove_prefix(plus + 1);
    }
    if (name.empty()) return false;
    if (name.size() == 1) {
        uint8_t c = uint8_t(name[0]);
        if (c < 0x20 || c > 0x7E) return false;
        // "Shift+a" gives the character A. Digits and punctuation keep the character as written,
        // since what Shift makes of them depends on the keyboard.
        if ((out.Mods & KC_SHIFT) && std::isalpha(c)) c = uint8_t(std::toupper(c));
        out.Char = c;
        if (c == ' ') out.VKey = VK_SPACE;
        return true;
    }
    std::string n = Lower(name);
    for (const NamedKey& k : Named)
        if (n == k.Name) {
            out.VKey = k.VKey;
            out.Char = k.Char;
            return true;
        }
    if (n.size() >= 2 && n[0] == 'f') {
        int64_t f;
        // The words "f1" to "f12" are taken. The sum relies on consecutive key codes: "f5" is
        // VK_F1 + 4. A lone "f" was already taken as a letter above.
        if (Number(std::string_view(n).substr(1), 1, 12, f)) {
            out.VKey = uint16_t(VK_F1 + f - 1);
            return true;
        }
    }
    return false;
}

// "drop" paths: blank-separated, or in double quotes when they hold blanks.
bool DropPaths(std::string_view rest, std::vector<std::string>& out) {
    constexpr size_t MaxPaths = 256;
    out.clear();
    size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == ' ' || rest[i] == '\t') {
            ++i;
            continue;
        }
        size_t end;
        if (rest[i] == '"') {
            end = rest.find('"', i + 1);
            // Refuses a quote that is not closed, and an empty pair.
            if (end == std::string_view::npos || end == i + 1) return false;
            out.emplace_back(rest.substr(i + 1, end - i - 1));
            ++end;
            // A closing quote must be followed by a blank or the end, so "a"b is an error rather
            // than two paths.
            if (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') return false;
        } else {
            // A quote inside an unquoted word is an ordinary character of the path.
            end = rest.find_first_of(" \t", i);
            if (end == std::string_view::npos) end = rest.size();
            out.emplace_back(rest.substr(i, end - i));
        }
        // Tested after each path, so the 257th fails the line.
        if (out.size() > MaxPaths) return false;
        i = end;
    }
    return !out.empty();
}

// Stops at the first bad line; out then holds the commands before it, so the caller must not run
// them after false.
bool ParseScript(std::string_view text, std::vector<Command>& out, std::string& error) {
    out.clear();
    int lineNo = 0;
    size_t start = 0;
    // An end at the text's size still runs the loop once, so an empty text or one ending in a
    // newline gives a last, empty line, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // Lines that end in CR LF are read like those ending in LF.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // "#" starts a comment, except in "dropcolor #RRGGBB".
        std::string_view line = raw;
        auto words0 = Words(line);
        bool colourLine = !words0.empty() && Lower(words0[0]) == "dropcolor";
        // In a dropcolor line the second "#" starts the comment: "dropcolor #FF8000 # orange"
        // keeps the colour. Without any "#", npos + 1 wraps to 0 and the search again finds
        // nothing.
        size_t hash = colourLine ? line.find('#', line.find('#') + 1) : line.find('#');
        // Only line is cut; raw keeps the rest, so "type a # b" types the "#" too.
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        auto w = Words(line);
        if (w.empty()) {
            if (end == text.size()) break;
            continue;
        }
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        Command c;
        c.Line = lineNo;
        std::string verb = Lower(w[0]);
        // Reads X and Y from words at and at + 1. The count is tested first, so a short line fails
        // instead of reading past the list.
        auto point = [&](size_t at) {
            int64_t x, y;
            if (w.size() <= at + 1 || !Number(w[at], -32768, 32767, x) ||
                !Number(w[at + 1], -32768, 32767, y))
                return false;
            c.X = int32_t(x);
            c.Y = int32_t(y);
            return true;
        };
        auto rest = [&]() {
            // Everything after the verb, as written (a path or text may hold blanks).
            size_t p = raw.find(w[0]) + w[0].size();
            std::string_view r = raw.substr(p);
            while (!r.empty() && (r.front() == ' ' || r.front() == '\t'))
                r.remove_prefix(1);
            while (!r.empty() && (r.back() == ' ' || r.back() == '\t'))
                r.remove_suffix(1);
            return std::string(r);
        };
        if (verb == "key") {
            KeyStroke k;
            if (w.size() != 2 || !ParseKey(w[1], k)) return fail("unknown key");
            c.What = Command::Key;
            c.Keys.push_back(k);
        } else if (verb == "type") {
            c.What = Command::Type;
            std::string t = rest();
            for (char ch : t) {
                uint8_t u = uint8_t(ch);
                // This refuses tabs as well. Bytes from 0x80 up pass and become one keystroke
                // each.
                if (u < 0x20) return fail("control character in text");
                KeyStroke k;
                k.Char = u;
                // Capitals carry Shift as they would from a keyboard; other characters get no
                // modifier.
                if (std::isupper(u)) k.Mods = KC_SHIFT;
                if (u == ' ') k.VKey = VK_SPACE;
                c.Keys.push_back(k);
            }
        } else if (verb == "move" || verb == "click" || verb == "dblclick" || verb == "press" ||
                   verb == "release") {
            if (!point(1)) return fail("expected X Y");
            // Counts the words the line may have: three, or four when the last is "right". Any
            // other fourth word fails the test below.
            size_t extra = 3;
            if (w.size() == 4 && Lower(w[3]) == "right") {
                c.Button = 2;
                extra = 4;
            }
            if (w.size() != extra) return fail("unexpected words after X Y");
            c.What = verb == "move"       ? Command::Move
                     : verb == "click"    ? Command::Click
                     : verb == "dblclick" ? Command::DblClick
                     : verb == "press"    ? Command::Press
                                          : Command::Release;
            if (c.What == Command::Move && c.Button == 2) return fail("move takes no button");
        } else if (verb == "wheel") {
            // "wheel DX DY [Ctrl+Shift…]": steps right and up at the pointer.
            int64_t right, up;
            if (w.size() < 3 || w.size() > 4 || !Number(w[1], -1000, 1000, right) ||
                !Number(w[2], -1000, 1000, up))
                return fail("expected wheel DX DY and the modifiers held, if any");
            KeyStroke held;
            if (w.size() == 4) {
                // Names joined by "+", none of them empty.
                std::string_view mods = w[3];
                // The loop also runs with from equal to the size, so a trailing "+" yields an
                // empty name and is refused. For "Ctrl+Shift" it reads 0 to 4, then 5 to 10, and
                // ends with from at 11.
                for (size_t from = 0; from <= mods.size();) {
                    const size_t plus = std::min(mods.find('+', from), mods.size());
                    const uint16_t mod = Modifier(mods.substr(from, plus - from));
                    if (!mod) return fail("unknown modifier in \"" + std::string(mods) + "\"");
                    held.Mods |= mod;
                    from = plus + 1;
                }
            }
            c.What = Command::Wheel;
            c.Right = int32_t(right);
            c.Up = int32_t(up);
            // Pushed even when no modifier is held, because Execute reads Keys[0] without a test.
            c.Keys.push_back(held);
        } else if (verb == "wait") {
            int64_t ms;
            // The upper limit fits the uint32_t that Ms is cast to.
            if (w.size() != 2 || !Number(w[1], 0, 86'400'000, ms))
                return fail("expected milliseconds");
            c.What = Command::Wait;
            c.Ms = uint32_t(ms);
        } else if (verb == "idle") {
            if (w.size() != 1) return fail("idle takes nothing");
            c.What = Command::Idle;
        } else if (verb == "screenshot") {
            c.Text = rest();
            if (c.Text.empty()) return fail("expected a file name");
            c.What = Command::Screenshot;
        } else if (verb == "print") {
            std::string what = w.size() == 2 ? Lower(w[1]) : "";
            if (what == "title")
                c.What = Command::PrintTitle;
            else if (what == "tree")
                c.What = Command::PrintTree;
            else
                return fail("print title or print tree");
        } else if (verb == "drop") {
            // Taken from line, not raw, so a comment after the paths is not read as more paths.
            if (!DropPaths(line.substr(line.find(w[0]) + w[0].size()), c.Paths))
                return fail("expected paths, a path with blanks in double quotes");
            c.What = Command::Drop;
        } else if (verb == "dropcolor") {
            std::string_view v = w.size() == 2 ? w[1] : std::string_view();
            if (v.size() != 7 || v[0] != '#' || !std::all_of(v.begin() + 1, v.end(), [](char ch) {
                    return std::isxdigit(uint8_t(ch));
                }))
                return fail("expected #RRGGBB");
            c.What = Command::DropColor;
            // Six hex digits are certain by now, so stoul can't throw: "#FF8000" gives 0xFF8000.
            c.Colour = uint32_t(std::stoul(std::string(v.substr(1)), nullptr, 16));
        } else
            return fail("unknown command \"" + std::string(w[0]) + "\"");
        out.push_back(std::move(c));
        if (end == text.size()) break;
    }
    return true;
}

} // namespace qel::headless
