// The option words and the number conversions of their values, on any bytes.
// Picture arguments are not added: random names must not scan real folders.
#include "app/GetOpt.h"
#include "app/Shell.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"qel"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    words.push_back(word);

    for (const std::string& w : words) {
        if (const auto v = qel::TextToInt(w); v && w.find('$') == std::string::npos) {
            // A decimal conversion must agree with the C library's.
            if (std::strtoll(w.c_str(), nullptr, 10) != *v) std::abort();
        }
        if (const auto g = qel::TextToFloat(w); g && !std::isfinite(*g)) std::abort();
    }
    qel::GetOptClass opts(words, "rpcgsq", "x");
    int steps = 0;
    while (!opts.OptionsEnded()) {
        opts.NextOption();
        if (++steps > int(words.size())) std::abort(); // every call moves on
    }
    return 0;
}
