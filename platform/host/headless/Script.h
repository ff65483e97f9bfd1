#pragma once
// The headless host's script: one command per line, "#" starts a comment,
// coordinates in desktop pixels with the origin at the bottom-left.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel::headless {

struct KeyStroke {
    uint16_t VKey = 0; // VK_ value or 0
    uint16_t Char = 0; // character or 0
    uint16_t Mods = 0; // KC_SHIFT, KC_CTRL, KC_ALT
};

struct Command {
    enum Kind {
        Key,
        Type,
        Move,
        Click,
        DblClick,
        Press,
        Release,
        Wheel,
        Wait,
        Idle,
        Screenshot,
        PrintTitle,
        PrintTree,
        Drop,
        DropColor,
        DisplayProfile
    } What = Idle;
    int Line = 0;
    int32_t X = 0, Y = 0;
    int Button = 1;
    int32_t Right = 0, Up = 0; // Wheel: the steps, turned with Keys[0].Mods held
    uint32_t Ms = 0;
    uint32_t Colour = 0;
    std::vector<KeyStroke> Keys;    // Key: one stroke; Type: one per character
    std::string Text;               // Screenshot, DisplayProfile: file
    std::vector<std::string> Paths; // Drop: one item per path
};

// False with a message naming the line when the script is malformed.
bool ParseScript(std::string_view text, std::vector<Command>& out, std::string& error);
// "PageDown", "Ctrl+w", "Shift+Tab", "a" …
bool ParseKey(std::string_view name, KeyStroke& out);

} // namespace qel::headless
