// Opening a configuration file: parse, one read by path, serialise. What is
// written must parse again to the same document.
#include "XMLConfig.h"
#include "XmlTree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Tab, line feed and carriage return are written as they are, and the parser
// turns them into blanks, as XML does for attribute values.
void Normalise(qel::xml::Element& e) {
    for (auto& [name, value] : e.Attributes) {
        std::string out;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
            out += value[i] == '\t' || value[i] == '\n' || value[i] == '\r' ? ' ' : value[i];
        }
        value = out;
    }
    for (auto& child : e.Children)
        Normalise(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = qel::xml::ParseDocument(bytes, "fuzz.xml");
    if (!parsed.Doc) {
        if (parsed.Error.rfind("In fuzz.xml (line ", 0) != 0) std::abort();
        return 0;
    }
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
    Normalise(parsed.Doc->Root);
    if (qel::xml::WriteDocument(*again.Doc) != qel::xml::WriteDocument(*parsed.Doc)) {
        std::fprintf(stderr, "written text parses to another document\n");
        std::abort();
    }
    return 0;
}
