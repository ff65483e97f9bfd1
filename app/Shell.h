#pragma once
// The viewer's creation and the command line.
#include "app/GraphScreen.h"
#include "platform/host/Options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qel {

// Our own long options ("--name" or "--name=value" among the option words).
struct LongOptions {
    bool Help = false;
    bool Version = false;
    std::string DumpBuffer;                // --dump-buffer=FILE.bmp
    std::string DumpPicture;               // --dump-picture=FILE.bmp
    std::string Config;                    // --config=FILE: the configuration file to use
    std::optional<int64_t> PreloadBytes;   // --preload-megabytes=N, in bytes
    bool NoThumbnailCache = false;         // --no-thumbnail-cache
    std::optional<int64_t> ThumbnailBytes; // --thumbnail-megabytes=N, in bytes
    host::Options Host;                    // --backend, --desktop, --script
    std::vector<std::string> Errors;       // usage errors, one line each
};

void CreateViewer();
// The display's profile from the host into TheViewer's requests, or none
// while colour management is off.
void TakeDisplayProfile();

// Reads the options of words (words[0] is the program) into TheViewer and the
// program-wide state, then hands every picture argument to the list.
void ReadCommandLine(const std::vector<std::string>& words, LongOptions& longOptions);
// Only the long options among the option words, before anything else is read
// (the host and the configuration file come first); --max-megapixels goes to TheViewer.
LongOptions ReadLongOptions(const std::vector<std::string>& words);

// The conversions of the option values: nullopt when the text is no number.
// Integers: the grammar of IntegerText.h, blanks and tabs before the sign.
std::optional<int32_t> TextToInt(const std::string& text);
// Numbers: blanks, sign, digits with an optional "." part, an optional exponent, blanks.
std::optional<long double> TextToFloat(const std::string& text);

} // namespace qel
