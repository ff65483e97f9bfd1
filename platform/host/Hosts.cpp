/*
 * Maps host names to start, stop and failure functions and tracks the one host that is running.
 * ReadHostOption fills an Options one word at a time; StartHost then looks up its Backend, stops
 * the previous host and sets Running once the new start succeeds. StopHost and HostFailed work
 * through that pointer, so with no host running the first does nothing and the second returns
 * false.
 */
#include "platform/host/Hosts.h"

#include "platform/host/headless/Headless.h"
#include "platform/host/sdl/Sdl.h"

#include <algorithm>
#include <array>

namespace qel::host {

namespace {

const std::array<HostEntry, 2> Table = {{
    {"sdl", sdl::Start, sdl::Stop, nullptr}, // the desktop's display
    {"headless", headless::Start, headless::Stop, headless::Failed},
}};

const HostEntry* Running = nullptr;

// An empty name yields the first entry, an unknown one null.
const HostEntry* Find(const std::string& name) {
    if (name.empty()) return &Table.front();
    for (const HostEntry& e : Table)
        if (name == e.Name) return &e;
    return nullptr;
}

std::string Names() {
    std::string out;
    // Appended piece by piece: gcc 12 at -O3 warns (-Wrestrict, falsely) about
    // a literal + a temporary string.
    for (const HostEntry& e : Table) {
        if (!out.empty()) out += '|';
        out += e.Name;
    }
    return out;
}

// Five digits at most keep stoi from overflowing. "99999" passes the text checks and is refused by
// the range, with out already overwritten.
bool ReadSize(const std::string& text, int32_t& out) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoi(text);
    return out >= 64 && out <= 16384;
}

} // namespace

std::span<const HostEntry> Hosts() {
    return Table;
}

bool ReadHostOption(const std::string& word, Options& options, std::string& error) {
    error.clear();
    auto value = [&](const char* prefix, std::string& out) {
        const std::string p = prefix;
        if (word.compare(0, p.size(), p) != 0) return false;
        out = word.substr(p.size());
        return true;
    };
    std::string v;
    if (value("--backend=", v)) {
        // Find takes an empty name as the default, so "--backend=" needs its own test to be
        // refused.
        if (!Find(v) || v.empty())
            error = "--backend wants one of " + Names();
        else
            options.Backend = v;
    } else if (value("--desktop=", v)) {
        // Splits at the first x only: "800x600x2" leaves "600x2", which fails the digit test.
        const size_t x = v.find_first_of("xX");
        int32_t w = 0, h = 0;
        if (x == std::string::npos || !ReadSize(v.substr(0, x), w) || !ReadSize(v.substr(x + 1), h))
            error = "--desktop wants WxH, each 64 to 16384";
        else
            options.Width = w, options.Height = h;
    } else if (value("--script=", v)) {
        if (v.empty())
            error = "--script wants a file";
        else
            options.ScriptPath = v;
    } else {
        return false;
    }
    return true;
}

std::string HostOptionsHelp() {
    // The same column as the programs' other options.
    auto line = [](std::string option, const std::string& text) {
        option = "  " + option;
        // Pads to 26 columns, or by one space when the option is longer.
        option.resize(std::max<size_t>(option.size() + 1, 26), ' ');
        return option + text + "\n";
    };
    return line("--backend=" + Names(),
                "the display to run on (default " + std::string(Table.front().Name) + ")") +
           line("--desktop=WxH", "the headless desktop's size (default 1024x768)") +
           line("--script=FILE", "the headless host's input script");
}

bool StartHost(const Options& options, std::string& error) {
    const HostEntry* e = Find(options.Backend);
    if (!e) {
        error = "no host named " + options.Backend + " (" + Names() + ")";
        return false;
    }
    // An unknown name leaves the current host running; a failed start leaves none.
    StopHost();
    if (!e->Start(options, error)) return false;
    Running = e;
    return true;
}

void StopHost() {
    if (Running) Running->Stop();
    Running = nullptr;
}

bool HostFailed() {
    // A host without a Failed function counts as not failed. Ask before StopHost, which clears
    // Running.
    return Running && Running->Failed && Running->Failed();
}

} // namespace qel::host
