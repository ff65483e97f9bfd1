/*
 * Turns the words of the command line into viewer state and hands the picture names to the list.
 * ReadLongOptions takes the long options alone, and ReadCommandLine later walks the same words
 * again and applies short and long ones together. Both dereference TheViewer, so CreateViewer must
 * have run before either. Option values pass through TextToInt and TextToFloat, which answer
 * nullopt for bad text and leave each caller to choose between a default and an error line.
 */
#include "app/Shell.h"

#include "app/GetOpt.h"
#include "config/IntegerText.h"
#include "core/ColourProfile.h"
#include "platform/host/Hosts.h"
#include "platform/pm/Host.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace qel {

// Each call puts a new object in place of the earlier one, so a value such as MaxPixels stored
// before it is gone until ReadCommandLine reads the words again.
void CreateViewer() {
    TheViewer = std::make_unique<GraphScreenClass>();
}

void TakeDisplayProfile() {
    if (!ColourManaged) {
        TheViewer->Display = nullptr;
        return;
    }
    auto display = std::make_shared<DisplayColours>();
    const std::shared_ptr<const std::vector<uint8_t>> icc = pm::DisplayProfile();
    // An empty profile takes the first branch whatever ProfileProblem says of it, so a display
    // without one costs no message. Only a profile that has bytes and a problem is reported, and
    // its bytes are not copied.
    if (std::string why = ProfileProblem(*icc, true); icc->empty() || why.empty())
        display->Icc = *icc;
    else
        std::cerr << "qel: the display's " << why << "; showing for sRGB\n";
    // Display is set even when Icc stayed empty; a null Display is kept for colour management
    // switched off.
    TheViewer->Display = std::move(display);
}

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::optional<int32_t> TextToInt(const std::string& text) {
    return ParseInteger(text, OptionBlanks);
}

// The grammar is checked by hand before strtold sees the text, because strtold would also take
// "inf", "nan" and hexadecimal and would stop quietly at trailing junk. For " 1.5e2" the body is
// "1.5e2", two mantissa digits and one exponent digit are counted, k ends at 5, the body's size,
// and the result is 150.
std::optional<long double> TextToFloat(const std::string& text) {
    size_t i = 0, end = text.size();
    while (i < end && IsBlank(text[i]))
        ++i;
    while (end > i && IsBlank(text[end - 1]))
        --end;
    const std::string body = text.substr(i, end - i);
    size_t k = 0, digits = 0;
    auto runOfDigits = [&] {
        size_t n = 0;
        while (k < body.size() && body[k] >= '0' && body[k] <= '9')
            ++k, ++n;
        return n;
    };
    if (k < body.size() && (body[k] == '+' || body[k] == '-')) ++k;
    digits += runOfDigits();
    if (k < body.size() && body[k] == '.') {
        ++k;
        digits += runOfDigits();
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "+" do
    // not.
    if (digits == 0) return std::nullopt;
    if (k < body.size() && (body[k] == 'e' || body[k] == 'E')) {
        ++k;
        if (k < body.size() && (body[k] == '+' || body[k] == '-')) ++k;
        if (runOfDigits() == 0) return std::nullopt;
    }
    if (k != body.size()) return std::nullopt;
    // strtold never resets errno, so an old ERANGE would otherwise be taken for this call's.
    errno = 0;
    const long double value = std::strtold(body.c_str(), nullptr);
    // ERANGE can also mean a result too small to represent normally; that value is kept, and only
    // overflow to infinity is refused.
    if (errno == ERANGE && !std::isfinite(value)) return std::nullopt;
    return value;
}

// "--name=value" words; unknown names are usage errors.
static void ReadLongOption(const std::string& word, LongOptions& opts, GraphDataClass& viewer) {
    // A word the host recognises ends here even when its value was bad, so it is not reported a
    // second time as unknown.
    if (std::string error; host::ReadHostOption(word, opts.Host, error)) {
        if (!error.empty()) opts.Errors.push_back(error);
        return;
    }
    const size_t eq = word.find('=');
    // The first '=' splits the word: in "--config=a.xml" eq is 8, so six characters from index 2
    // give "config". Any later '=' belongs to the value.
    const std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const bool hasValue = eq != std::string::npos;
    const std::string value = hasValue ? word.substr(eq + 1) : std::string();
    auto needValue = [&](std::string& into) {
        if (value.empty())
            opts.Errors.push_back("option --" + name + " needs a value: --" + name + "=FILE");
        else
            into = value;
    };
    // The !hasValue test sends "--help=x" on to the unknown-option error.
    if (name == "help" && !hasValue) {
        opts.Help = true;
    } else if (name == "version" && !hasValue) {
        opts.Version = true;
    } else if (name == "dump-buffer") {
        needValue(opts.DumpBuffer);
    } else if (name == "dump-picture") {
        needValue(opts.DumpPicture);
    } else if (name == "config") {
        needValue(opts.Config);
    } else if (name == "max-megapixels") {
        const std::optional<int32_t> n = TextToInt(value);
        if (!hasValue || !n || *n <= 0 || value.find('$') != std::string::npos)
            opts.Errors.push_back("option --max-megapixels needs a positive whole number");
        else
            viewer.MaxPixels = int64_t(*n) * 1'000'000;
    } else if (name == "colour-management") {
        // Stored program-wide rather than in opts, so it must be read before TakeDisplayProfile
        // looks at it; a bad value leaves it unchanged.
        if (value == "on" || value == "off")
            ColourManaged = value == "on";
        else
            opts.Errors.push_back("option --colour-management needs on or off");
    } else if (name == "preload-megabytes") {
        const std::optional<int32_t> n = TextToInt(value);
        if (!hasValue || !n || *n < 0 || value.find('$') != std::string::npos)
            opts.Errors.push_back("option --preload-megabytes needs a whole number, 0 or more");
        else
            opts.PreloadBytes = int64_t(*n) << 20;
    } else if (name == "no-thumbnail-cache" && !hasValue) {
        opts.NoThumbnailCache = true;
    } else if (name == "thumbnail-megabytes") {
        // Widened to 64 bits before the shift: 2048 megabytes is already 2^31 bytes, one more than
        // an int32_t holds.
        const std::optional<int32_t> n = TextToInt(value);
        if (!hasValue || !n || *n <= 0 || value.find('$') != std::string::npos)
            opts.Errors.push_back("option --thumbnail-megabytes needs a positive whole number");
        else
            opts.ThumbnailBytes = int64_t(*n) << 20;
    } else {
        opts.Errors.push_back("unknown option " + word);
    }
}

void ReadCommandLine(const std::vector<std::string>& words, LongOptions& longOptions) {
    GraphScreenClass& viewer = *TheViewer;
    GetOptClass opts(words, "rpcgsq", "");
    bool r = false, p = false, s = false, q = false;
    while (!opts.OptionsEnded()) {
        const std::string& word = opts.PeekWord();
        if (word == "--") { // ends the options: the words after it are pictures
            opts.NextWord();
            break;
        }
        if (word.rfind("--", 0) == 0) {
            ReadLongOption(opts.NextWord(), longOptions, viewer);
            continue;
        }
        switch (opts.NextOption()) {
        case 'r':
            r = true;
            break;
        case 'p':
            p = true;
            break;
        case 's':
            s = true;
            break;
        case 'q':
            q = true;
            break;
        case 'c':
            // With no word after -c the colour already set stays. A word that is no number gives
            // white and marks the colour as undefined.
            if (!opts.NoMoreWords()) {
                const std::optional<int32_t> colour = TextToInt(opts.NextWord());
                StartColourDefined = colour.has_value();
                BkColor = colour.value_or(CLR_WHITE);
            }
            break;
        case 'g':
            if (!opts.NoMoreWords()) {
                // Unreadable text means gamma 1.0, not an error. The tables and the decoder are
                // brought up to date at once, before pictures are added.
                viewer.Gamma = TextToFloat(opts.NextWord()).value_or(1.0L);
                viewer.BuildGammaTables();
                viewer.PassGammaToDecoder();
            }
            break;
        default:
            break; // unknown letter: the word is skipped
        }
    }
    // These flags are assigned whether or not their letter was given, so an absent letter switches
    // its feature off.
    viewer.Recurse = r ? 1 : 0;
    viewer.SortNames = s;
    viewer.SlideShowOn = p;
    viewer.BkColorDefined = StartColourDefined;
    // What the newer formats' transparency is composed on.
    viewer.Background = StartColourDefined ? uint32_t(BkColor) & 0xFFFFFF : DefaultBackground;
    viewer.FolderOfFile = q;
    std::vector<std::string> pictures;
    while (!opts.NoMoreWords())
        pictures.push_back(opts.NextWord());
    if (!q || pictures.size() < 2) {
        viewer.AddArguments(pictures);
        return;
    }
    // Several pictures named together (a file manager's selection) are listed
    // as given, from the first; -q brings in the folder of one named alone, and
    // of a drop later on.
    viewer.FolderOfFile = false;
    viewer.AddArguments(pictures);
    viewer.FolderOfFile = true;
    viewer.SelectFirst();
}

LongOptions ReadLongOptions(const std::vector<std::string>& words) {
    LongOptions longOptions;
    // The letters must match those in ReadCommandLine, or the two passes could disagree about
    // where the options end. In "-c --help" both take --help as the colour's value, so no help is
    // requested.
    GetOptClass opts(words, "rpcgsq", "");
    while (!opts.OptionsEnded()) {
        const std::string& word = opts.PeekWord();
        if (word == "--") break;
        if (word.rfind("--", 0) == 0) {
            ReadLongOption(opts.NextWord(), longOptions, *TheViewer);
            continue;
        }
        // The value words of -c and -g are no options, whatever they hold.
        const char letter = opts.NextOption();
        if ((letter == 'c' || letter == 'g') && !opts.NoMoreWords()) opts.NextWord();
    }
    return longOptions;
}

} // namespace qel
