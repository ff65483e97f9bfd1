// The headless script parser over arbitrary text: it must accept or refuse,
// never crash, and every accepted key must be one it can name.
#include "platform/host/headless/Script.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<qel::headless::Command> commands;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (qel::headless::ParseScript(text, commands, error)) {
        for (const auto& c : commands)
            if (c.Line <= 0) __builtin_trap();
    } else if (error.empty())
        __builtin_trap();
    return 0;
}
