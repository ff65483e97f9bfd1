// Parsing the headless script: one table row per verb (its name, its kind and
// the shape of its arguments); every number is range-checked, every line is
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

namespace {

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

// One script line: its words without the comment (the verb first) and the
// text as written, for arguments that may hold blanks.
struct Line {
    std::string_view Raw;  // without the line end
    std::string_view Code; // without the comment
    std::vector<std::string_view> Words;

    // Everything after the verb in text, blanks around it trimmed.
    std::string_view After(std::string_view text) const {
        std::string_view r = text.substr(text.find(Words[0]) + Words[0].size());
        while (!r.empty() && (r.front() == ' ' || r.front() == '\t'))
            r.remove_prefix(1);
        while (!r.empty() && (r.back() == ' ' || r.back() == '\t'))
            r.remove_suffix(1);
        return r;
    }
};

struct Verb;
// Reads a line's arguments into c (c.What is the verb's already): "" when they
// fit, else why not.
using Shape = std::string (*)(const Verb& verb, const Line& line, Command& c);

struct Verb {
    const char* Name;
    Command::Kind What;
    Shape Arguments;
    bool HashIsArgument = false; // its first "#" belongs to the arguments, not a comment
};

std::string Nothing(const Verb& verb, const Line& line, Command&) {
    return line.Words.size() == 1 ? "" : std::string(verb.Name) + " takes nothing";
}

std::string KeyName(const Verb&, const Line& line, Command& c) {
    KeyStroke k;
    if (line.Words.size() != 2 || !ParseKey(line.Words[1], k)) return "unknown key";
    c.Keys.push_back(k);
    return "";
}

// The rest of the line as written, "#" and all, one stroke per character.
std::string Text(const Verb&, const Line& line, Command& c) {
    for (char ch : line.After(line.Raw)) {
        const uint8_t u = uint8_t(ch);
        if (u < 0x20) return "control character in text";
        KeyStroke k;
        k.Char = u;
        if (std::isupper(u)) k.Mods = KC_SHIFT;
        if (u == ' ') k.VKey = VK_SPACE;
        c.Keys.push_back(k);
    }
    return "";
}

// "X Y", then "right" when the verb takes a button.
std::string Point(const Verb& verb, const Line& line, Command& c, bool button) {
    const auto& w = line.Words;
    int64_t x, y;
    if (w.size() < 3 || !Number(w[1], -32768, 32767, x) || !Number(w[2], -32768, 32767, y))
        return "expected X Y";
    c.X = int32_t(x);
    c.Y = int32_t(y);
    if (w.size() == 4 && Lower(w[3]) == "right") {
        if (!button) return std::string(verb.Name) + " takes no button";
        c.Button = 2;
        return "";
    }
    return w.size() == 3 ? "" : "unexpected words after X Y";
}

std::string Place(const Verb& verb, const Line& line, Command& c) {
    return Point(verb, line, c, false);
}

std::string PlaceAndButton(const Verb& verb, const Line& line, Command& c) {
    return Point(verb, line, c, true);
}

// "DX DY [Ctrl+Shift…]": steps right and up at the pointer, the modifiers held.
std::string Steps(const Verb&, const Line& line, Command& c) {
    const auto& w = line.Words;
    int64_t right, up;
    if (w.size() < 3 || w.size() > 4 || !Number(w[1], -1000, 1000, right) ||
        !Number(w[2], -1000, 1000, up))
        return "expected wheel DX DY and the modifiers held, if any";
    KeyStroke held;
    if (w.size() == 4) {
        // Names joined by "+", none of them empty.
        const std::string_view mods = w[3];
        for (size_t from = 0; from <= mods.size();) {
            const size_t plus = std::min(mods.find('+', from), mods.size());
            const uint16_t mod = Modifier(mods.substr(from, plus - from));
            if (!mod) return "unknown modifier in \"" + std::string(mods) + "\"";
            held.Mods |= mod;
            from = plus + 1;
        }
    }
    c.Right = int32_t(right);
    c.Up = int32_t(up);
    c.Keys.push_back(held);
    return "";
}

std::string Milliseconds(const Verb&, const Line& line, Command& c) {
    int64_t ms;
    if (line.Words.size() != 2 || !Number(line.Words[1], 0, 86'400'000, ms))
        return "expected milliseconds";
    c.Ms = uint32_t(ms);
    return "";
}

// The rest of the line as written: a file name may hold blanks and "#".
std::string FileName(const Verb&, const Line& line, Command& c) {
    c.Text = line.After(line.Raw);
    return c.Text.empty() ? "expected a file name" : "";
}

std::string TitleOrTree(const Verb&, const Line& line, Command& c) {
    const std::string what = line.Words.size() == 2 ? Lower(line.Words[1]) : "";
    if (what == "title")
        c.What = Command::PrintTitle;
    else if (what == "tree")
        c.What = Command::PrintTree;
    else
        return "print title or print tree";
    return "";
}

std::string Paths(const Verb&, const Line& line, Command& c) {
    const std::string_view code = line.Code;
    if (!DropPaths(code.substr(code.find(line.Words[0]) + line.Words[0].size()), c.Paths))
        return "expected paths, a path with blanks in double quotes";
    return "";
}

std::string Colour(const Verb&, const Line& line, Command& c) {
    const std::string_view v = line.Words.size() == 2 ? line.Words[1] : std::string_view();
    if (v.size() != 7 || v[0] != '#' ||
        !std::all_of(v.begin() + 1, v.end(), [](char ch) { return std::isxdigit(uint8_t(ch)); }))
        return "expected #RRGGBB";
    c.Colour = uint32_t(std::stoul(std::string(v.substr(1)), nullptr, 16));
    return "";
}

// Every verb, matched without regard to case. What a command does when it runs
// is Headless.cpp's Execute, one case per kind.
const Verb Verbs[] = {
    {"key", Command::Key, KeyName},
    {"type", Command::Type, Text},
    {"move", Command::Move, Place},
    {"click", Command::Click, PlaceAndButton},
    {"dblclick", Command::DblClick, PlaceAndButton},
    {"press", Command::Press, PlaceAndButton},
    {"release", Command::Release, PlaceAndButton},
    {"wheel", Command::Wheel, Steps},
    {"wait", Command::Wait, Milliseconds},
    {"idle", Command::Idle, Nothing},
    {"screenshot", Command::Screenshot, FileName},
    {"print", Command::PrintTitle, TitleOrTree}, // or PrintTree, as its word says
    {"drop", Command::Drop, Paths},
    {"dropcolor", Command::DropColor, Colour, true},
    {"displayprofile", Command::DisplayProfile, FileName}, // an ICC file, or "none"
};

const Verb* FindVerb(std::string_view word) {
    const std::string name = Lower(word);
    for (const Verb& v : Verbs)
        if (name == v.Name) return &v;
    return nullptr;
}

// Splits raw into its words, the comment dropped; the verb decides where that starts.
Line Split(std::string_view raw) {
    Line line{raw, raw, {}};
    const auto first = Words(raw);
    const Verb* verb = first.empty() ? nullptr : FindVerb(first[0]);
    const size_t skip = verb && verb->HashIsArgument ? raw.find('#') + 1 : 0;
    const size_t hash = skip ? raw.find('#', skip) : raw.find('#');
    if (hash != std::string_view::npos) line.Code = raw.substr(0, hash);
    line.Words = Words(line.Code);
    return line;
}

} // namespace

bool ParseScript(std::string_view text, std::vector<Command>& out, std::string& error) {
    out.clear();
    int lineNo = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const Line line = Split(raw);
        if (line.Words.empty()) continue;
        const Verb* verb = FindVerb(line.Words[0]);
        Command c;
        c.Line = lineNo;
        if (verb) c.What = verb->What;
        const std::string why = verb ? verb->Arguments(*verb, line, c)
                                     : "unknown command \"" + std::string(line.Words[0]) + "\"";
        if (!why.empty()) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        out.push_back(std::move(c));
    }
    return true;
}

} // namespace qel::headless
