/*
 * Turns the bytes of an XML file into an Element tree through expat, and a tree back into bytes.
 * ParseDocument has Prepare rewrite the input into a text expat accepts, then Builder's handlers
 * fill the tree while XML_Parse runs. The rewriting is undone on the way out: ToBytes narrows
 * expat's UTF-8, a hidden version is put back, and OriginalIndex maps error positions to the
 * caller's bytes. The lookup and editing methods work on the tree alone, without a parser.
 * WriteDocument relies on the leniencies of Prepare, so the two must be changed together.
 */
#include "config/XmlTree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <expat.h>
#include <limits>
#include <new>

namespace qel::xml {

const std::string* Element::FindAttribute(std::string_view name) const {
    for (const auto& [key, value] : Attributes)
        if (key == name) return &value;
    return nullptr;
}

const Element* Element::FindChild(std::string_view name) const {
    for (const Element& child : Children)
        if (child.Name == name) return &child;
    return nullptr;
}

// The reference points into Children. A later append to the same parent may reallocate the vector
// and leave it dangling, so finish with one child before adding its sibling.
Element& Element::ChildOrAppend(std::string_view name) {
    for (Element& child : Children)
        if (child.Name == name) return child;
    Element& added = Children.emplace_back();
    added.Name = name;
    return added;
}

void Element::SetAttribute(std::string_view name, std::string_view value) {
    for (auto& [key, old] : Attributes)
        if (key == name) {
            old = value;
            return;
        }
    Attributes.emplace_back(name, value);
}

// The segments are views into the caller's characters, which must outlive them. An empty path, a
// leading or trailing slash and a doubled one all give false; "a//b" fails with "a" already in the
// list, so the list means something only after true.
bool SplitPath(std::string_view path, std::vector<std::string_view>& segments) {
    segments.clear();
    for (;;) {
        const size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (segment.empty()) return false;
        segments.push_back(segment);
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

// The pointer leads into the tree and lasts only until the attribute's element is changed or
// moved.
const std::string* FindValue(const Element& root, std::string_view path) {
    std::vector<std::string_view> segments;
    if (!SplitPath(path, segments)) return nullptr;
    const Element* at = &root;
    // The last segment names an attribute, so the walk stops one short of it. A path of one
    // segment skips the loop and reads an attribute of root itself.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        at = at->FindChild(segments[i]);
        if (!at) return nullptr;
    }
    return at->FindAttribute(segments.back());
}

static bool IsNameStart(unsigned char c) {
    // Latin-1 letters count, except the multiplication and division signs.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool IsValidName(std::string_view name) {
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
    // The first character has been checked above, which also makes begin() + 1 valid. Digits, "-",
    // "." and the middle dot 0xB7 may follow but not lead.
    return std::all_of(name.begin() + 1, name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
    });
}

namespace {

// Expat hands out UTF-8; the document was read as ISO-8859-1, so every code
// point below 256 goes back to its byte. A character reference beyond that has
// no byte of its own and keeps its UTF-8 form.
std::string ToBytes(const char* utf8) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        // Lead bytes C2 and C3 cover exactly U+0080 to U+00FF. For C3 A9 the result is (3 << 6) |
        // 0x29 = E9. Looking at p[1] is within bounds even at the end, because the terminating
        // zero fails the continuation test.
        if (p[0] >= 0xC2 && p[0] <= 0xC3 && (p[1] & 0xC0) == 0x80) {
            out += static_cast<char>(((p[0] & 0x03) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            out += static_cast<char>(*p++);
        }
    }
    return out;
}

// The bytes handed to expat, with the leniencies the file's own form needs:
// byte 26 in character data is whitespace (expat would refuse it); "<" is
// written unescaped inside attribute values, and tabs and line ends there
// would reach us as blanks, so each of them becomes a five-byte character
// reference. Insertions records where each reference starts, to map error
// positions back.
struct Prepared {
    static constexpr size_t Extra = 4; // "&#60;" stands for one byte

    std::string Text;
    std::vector<size_t> Insertions;
    std::string Version; // the declaration's version when it holds ":"

    // Each reference wholly before the position takes off four bytes; a position inside one falls
    // back to the byte it replaced. With an insertion at 10, positions 11 to 14 give 10 and
    // position 15 gives 11. Stopping early needs Insertions in ascending order, which Prepare's
    // single forward pass ensures.
    size_t OriginalIndex(size_t at) const {
        size_t before = 0;
        for (size_t p : Insertions) {
            if (p >= at) break;
            before += std::min(Extra, at - p);
        }
        return at - before;
    }
};

// The reference for a byte of an attribute value, or null to copy it as is.
const char* ValueReference(char c) {
    switch (c) {
    case '<':
        return "&#60;";
    case '\t':
        // The leading zero keeps this reference at five bytes like the others; Extra depends on
        // that equal length.
        return "&#09;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

// Expat refuses ":" in the declaration's version, which XML allows there; it
// is hidden from the parser as "_" and the version given back afterwards.
std::string HideVersionColons(std::string& decl) {
    constexpr std::string_view blanks = " \t\r\n";
    if (!decl.starts_with("<?xml") || !decl.ends_with("?>")) return {};
    size_t at = decl.find_first_not_of(blanks, 5);
    // A position of 5 means that no blank follows "<?xml", so this is an instruction with a longer
    // name, such as "<?xml-stylesheet".
    if (at == 5 || at == std::string::npos || decl.compare(at, 7, "version") != 0) return {};
    at = decl.find_first_not_of(blanks, at + 7);
    if (at == std::string::npos || decl[at] != '=') return {};
    at = decl.find_first_not_of(blanks, at + 1);
    if (at == std::string::npos || (decl[at] != '"' && decl[at] != '\'')) return {};
    const size_t end = decl.find(decl[at], at + 1);
    if (end == std::string::npos) return {};
    const std::string version = decl.substr(at + 1, end - at - 1);
    const bool plain = std::all_of(version.begin(), version.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == ':' || c == '-';
    });
    if (!plain || version.find(':') == std::string::npos) return {};
    // One byte replaces one byte, so positions need no entry in Insertions.
    std::replace(decl.begin() + long(at) + 1, decl.begin() + long(end), ':', '_');
    return version;
}

Prepared Prepare(std::string_view in) {
    Prepared out;
    out.Text.reserve(in.size());
    size_t i = 0;
    const size_t n = in.size();
    // Copies from i through the end mark, or all the rest when the mark is missing, which leaves
    // the complaint to expat. The search starts after the opening mark so that "<!-->" is not
    // closed by its own dashes.
    auto copyUntil = [&](std::string_view end, size_t from) {
        const size_t found = in.find(end, from);
        const size_t stop = found == std::string_view::npos ? n : found + end.size();
        out.Text.append(in.substr(i, stop - i));
        i = stop;
    };
    while (i < n) {
        const char c = in[i];
        if (c != '<') {
            out.Text += c == '\x1A' ? ' ' : c;
            ++i;
            continue;
        }
        const std::string_view rest = in.substr(i);
        if (rest.starts_with("<!--")) {
            copyUntil("-->", i + 4);
        } else if (rest.starts_with("<![CDATA[")) {
            copyUntil("]]>", i + 9);
        } else if (rest.starts_with("<?")) {
            // Must be read before the copy fills Text. Only an instruction at the very start can
            // be the declaration, and then Text holds nothing else when HideVersionColons gets it.
            const bool first = out.Text.empty();
            copyUntil("?>", i + 2);
            if (first) out.Version = HideVersionColons(out.Text);
        } else if (rest.starts_with("<!")) {
            // Document type declaration: up to the ">" outside quotes and the internal subset.
            int depth = 0;
            char quote = 0;
            size_t j = i + 2;
            for (; j < n; ++j) {
                const char d = in[j];
                if (quote) {
                    if (d == quote) quote = 0;
                } else if (d == '"' || d == '\'') {
                    quote = d;
                } else if (d == '[') {
                    ++depth;
                } else if (d == ']') {
                    --depth;
                } else if (d == '>' && depth <= 0) {
                    break;
                }
            }
            // Includes the closing ">"; without one, j is already n and the minimum keeps the
            // range inside the input.
            const size_t stop = std::min(n, j + 1);
            out.Text.append(in.substr(i, stop - i));
            i = stop;
        } else {
            // A tag: attribute values are the quoted runs before its ">".
            char quote = 0;
            out.Text += '<';
            for (++i; i < n; ++i) {
                const char d = in[i];
                if (quote) {
                    if (d == quote) {
                        quote = 0;
                    } else if (const char* reference = ValueReference(d)) {
                        // Recorded before the append, so the entry is the index of the "&" in
                        // Text.
                        out.Insertions.push_back(out.Text.size());
                        out.Text += reference;
                        continue;
                    }
                } else if (d == '"' || d == '\'') {
                    quote = d;
                } else if (d == '>') {
                    out.Text += d;
                    ++i;
                    break;
                }
                out.Text += d;
            }
        }
    }
    return out;
}

struct Builder {
    XML_Parser Parser = nullptr;
    Document Doc;
    // The pointers stay valid although Children vectors reallocate: a child is added only to the
    // element at the back, whose earlier children are closed and no longer listed here.
    std::vector<Element*> Open; // the element being filled is at the back
    bool HasRoot = false;
    std::string_view RootName; // empty: any
    std::string AbortReason;
    XML_Index AbortIndex = 0;

    void Abort(std::string reason) {
        AbortReason = std::move(reason);
        // Taken inside the handler, while expat still stands at the offending event.
        AbortIndex = XML_GetCurrentByteIndex(Parser);
        XML_StopParser(Parser, XML_FALSE);
    }

    static void OnDeclaration(void* self, const XML_Char* version, const XML_Char*, int) {
        if (version) static_cast<Builder*>(self)->Doc.Version = ToBytes(version);
    }

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto& b = *static_cast<Builder*>(self);
        // Open holds the ancestors of the new element, so 256 levels are accepted and the 257th is
        // refused.
        if (b.Open.size() >= static_cast<size_t>(MaxDepth)) {
            b.Abort("Elements nested too deeply");
            return;
        }
        Element* element;
        if (b.Open.empty()) {
            if (!b.RootName.empty() && ToBytes(name) != b.RootName) {
                b.Abort("Document element is not " + std::string(b.RootName));
                return;
            }
            element = &b.Doc.Root; // expat allows only one document element
            b.HasRoot = true;
        } else {
            element = &b.Open.back()->Children.emplace_back();
        }
        element->Name = ToBytes(name);
        // Expat passes names and values alternately, ended by a null name.
        for (const XML_Char** a = attributes; a[0]; a += 2)
            element->Attributes.emplace_back(ToBytes(a[0]), ToBytes(a[1]));
        b.Open.push_back(element);
    }

    static void OnEnd(void* self, const XML_Char*) {
        auto& b = *static_cast<Builder*>(self);
        // Expat may still report the end of an empty element after its start handler stopped the
        // parser. A refused root was never pushed, so the list can be empty here.
        if (!b.Open.empty()) b.Open.pop_back();
    }

    // Entity declarations would let a small file expand into a huge one.
    static void OnEntity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                         const XML_Char*, const XML_Char*, const XML_Char*) {
        static_cast<Builder*>(self)->Abort("Entity declarations are not supported");
    }
};

} // namespace

ParseOutcome ParseDocument(std::string_view bytes, const std::string& fileName,
                           std::string_view rootName) {
    bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
    const Prepared text = Prepare(bytes);

    ParseOutcome outcome;
    Builder b;
    std::string reason;
    XML_Index index = 0;
    // XML_Parse takes an int length, and the references can make the text longer than the file.
    if (text.Text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        reason = "Document too large";
    } else {
        // An encoding named here overrides the one in the document's declaration.
        XML_Parser parser = XML_ParserCreate("ISO-8859-1");
        if (!parser) throw std::bad_alloc();
        b.Parser = parser;
        b.RootName = rootName;
        XML_SetUserData(parser, &b);
        XML_SetXmlDeclHandler(parser, &Builder::OnDeclaration);
        // No handler takes character data or comments, so they are dropped from the tree and a
        // rewritten file lacks them.
        XML_SetElementHandler(parser, &Builder::OnStart, &Builder::OnEnd);
        XML_SetEntityDeclHandler(parser, &Builder::OnEntity);
        const auto status =
            XML_Parse(parser, text.Text.data(), static_cast<int>(text.Text.size()), XML_TRUE);
        if (status != XML_STATUS_OK || !b.HasRoot) {
            const XML_Error code = XML_GetErrorCode(parser);
            if (code == XML_ERROR_ABORTED && !b.AbortReason.empty()) {
                reason = b.AbortReason;
                index = b.AbortIndex;
            } else {
                reason = XML_ErrorString(code);
                index = XML_GetCurrentByteIndex(parser);
            }
        }
        // The reason and index are copied out before this, since the position can be asked only of
        // a live parser.
        XML_ParserFree(parser);
        if (reason.empty()) {
            // Replaces the "_" form that OnDeclaration stored.
            if (!text.Version.empty()) b.Doc.Version = text.Version;
            outcome.Doc = std::move(b.Doc);
            return outcome;
        }
    }

    // Expat gives a negative index when it has no position; that counts as the start.
    const size_t at = std::min(bytes.size(), text.OriginalIndex(index < 0 ? 0 : size_t(index)));
    const std::string_view before = bytes.substr(0, at);
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t lastFeed = before.rfind('\n');
    const size_t column = 1 + (lastFeed == std::string_view::npos ? at : at - lastFeed - 1);
    outcome.Error = "In " + fileName + " (line " + std::to_string(line) + " pos " +
                    std::to_string(column) + "): " + reason;
    return outcome;
}

namespace {

void WriteElement(std::string& out, const Element& element, int level) {
    const std::string indent(static_cast<size_t>(level) * 2, ' ');
    out += indent;
    out += '<';
    out += element.Name;
    for (const auto& [name, value] : element.Attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        // "<", tabs and line ends go out raw; Prepare turns them into references on the next read,
        // so they survive the round trip.
        for (char c : value) {
            if (c == '"')
                out += "&quot;";
            else if (c == '&')
                out += "&amp;";
            else
                out += c;
        }
        out += '"';
    }
    if (element.Children.empty()) {
        out += "/>\r\n";
        return;
    }
    out += ">\r\n";
    for (const Element& child : element.Children)
        WriteElement(out, child, level + 1);
    out += indent;
    out += "</";
    out += element.Name;
    out += ">\r\n";
}

} // namespace

std::string WriteDocument(const Document& doc) {
    // No encoding is declared, as ParseDocument names it to expat itself.
    std::string out = "<?xml version=\"" + doc.Version + "\"?>\r\n";
    WriteElement(out, doc.Root, 0);
    return out;
}

} // namespace qel::xml
