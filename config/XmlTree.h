#pragma once
// The configuration document: elements with ordered attributes and ordered
// children, and the declaration's version. Texts are 8-bit, byte for byte.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel::xml {

// Deeper nesting is refused when parsing and when a path is set, so that the
// recursive serialiser stays far from the end of the stack.
constexpr int MaxDepth = 256;

struct Element {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes; // in creation order
    std::vector<Element> Children;                               // in document order

    const std::string* FindAttribute(std::string_view name) const;
    const Element* FindChild(std::string_view name) const; // first match
    Element& ChildOrAppend(std::string_view name);
    void SetAttribute(std::string_view name, std::string_view value); // keeps its place
};

struct Document {
    std::string Version = "1.0";
    Element Root; // the document element
};

struct ParseOutcome {
    std::optional<Document> Doc; // set when the bytes were well-formed
    std::string Error;           // otherwise "In NAME (line L pos C): reason"
};

// Parses a file's bytes (up to the first zero byte) as ISO-8859-1. With a
// `rootName`, a document element of another name is an error at its start tag.
ParseOutcome ParseDocument(std::string_view bytes, const std::string& fileName,
                           std::string_view rootName = {});

// The on-disk form: CR LF line ends, two blanks per level, `"` and `&` escaped.
std::string WriteDocument(const Document& doc);

// True for a name the parser would read back as the same name.
bool IsValidName(std::string_view name);

// Splits "a/b/x" into its segments; false when a segment is empty.
bool SplitPath(std::string_view path, std::vector<std::string_view>& segments);

// The value at "a/b/x" below `root`: attribute x of the first child b of the
// first child a. Null when something on the way is missing or a segment is empty.
const std::string* FindValue(const Element& root, std::string_view path);

} // namespace qel::xml
