// Opening a configuration file: parse, one read by path, serialise. What is
// written must parse again to the same document.
#include "config/XMLConfig.h"
#include "config/XmlTree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = qel::xml::ParseDocument(bytes, "fuzz.xml");
    if (!parsed.Doc) {
        // A refusal has to begin with the file name and a line number; any other message counts as
        // a finding.
        if (parsed.Error.rfind("In fuzz.xml (line ", 0) != 0) std::abort();
        return 0;
    }
    // ConvertError is an accepted outcome for text that is no integer; an exception of another
    // type would escape and end the run.
    if (const std::string* x = qel::xml::FindValue(parsed.Doc->Root, "qel/window/x")) try {
            qel::TextToInteger(*x);
        } catch (const qel::ConvertError&) {
        }

    const std::string written = qel::xml::WriteDocument(*parsed.Doc);
    auto again = qel::xml::ParseDocument(written, "fuzz.xml");
    if (!again.Doc) {
        std::fprintf(stderr, "written text does not parse: %s\n", again.Error.c_str());
        std::abort();
    }
    // Compares the two written forms, not the input, whose bytes may differ from the writer's
    // output for the same document.
    if (qel::xml::WriteDocument(*again.Doc) != qel::xml::WriteDocument(*parsed.Doc)) {
        std::fprintf(stderr, "written text parses to another document\n");
        std::abort();
    }
    return 0;
}
