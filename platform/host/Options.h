#pragma once
// What the command line says about the host: which one, the desktop's size and
// a script. Read by ReadHostOption (Hosts.h) and handed to the host's start.
#include <cstdint>
#include <string>

namespace qel::host {

struct Options {
    std::string Backend;           // a name from the host table; empty: the default host
    int32_t Width = 0, Height = 0; // --desktop=WxH; 0: the host's own size
    std::string ScriptPath;        // --script=FILE
};

} // namespace qel::host
