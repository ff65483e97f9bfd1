#include "config/XMLConfig.h"

#include "config/ReplaceFile.h"
#include "platform/os/File.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace qel {

int32_t TextToInteger(const std::string& text) {
    const auto fail = [&]() -> int32_t {
        throw ConvertError("'" + text + "' is not a valid integer value");
    };
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return fail();
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    if (i == text.size()) return fail();
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return fail();
        magnitude = magnitude * (hex ? 16 : 10) + uint64_t(digit);
        if (magnitude > 0xFFFFFFFFu) return fail();
    }
    // Hexadecimal digits give the 32-bit pattern; decimal ones the value itself.
    const int64_t value = hex ? int64_t(int32_t(uint32_t(magnitude))) : int64_t(magnitude);
    const int64_t result = negative ? -value : value;
    if (result < INT32_MIN || result > INT32_MAX) return fail();
    return int32_t(result);
}

TXMLConfig::TXMLConfig(const std::string& fileName) : Name(fileName) {
    Doc.Root.Name = "CONFIG";
    os::BinaryFile file;
    try {
        file.Open(fileName);
    } catch (const os::FileOpenError&) {
        return; // a missing file is the usual first start
    }
    const int64_t size = file.Size();
    if (size == 0) return;
    if (size > MaxFileSize) throw os::IoError(8, "Configuration file too large: " + fileName);
    std::string bytes(static_cast<size_t>(size), '\0');
    file.ReadExact(bytes.data(), bytes.size());
    file.Close();
    xml::ParseOutcome parsed = xml::ParseDocument(bytes, fileName);
    if (parsed.Doc)
        Doc = std::move(*parsed.Doc);
    else
        std::cout << "Warning: XML config parsing error: " << parsed.Error << std::endl;
}

TXMLConfig::~TXMLConfig() {
    if (Closed) return;
    try {
        WriteConfigFile();
    } catch (const std::exception&) {
        // Unreportable here; the old file is intact.
    }
}

std::string TXMLConfig::GetString(const std::string& path, const std::string& defaultValue) const {
    const std::string* value = xml::FindValue(Doc.Root, path);
    return value ? *value : defaultValue;
}

int32_t TXMLConfig::GetInteger(const std::string& path, int32_t defaultValue) const {
    return TextToInteger(GetString(path, std::to_string(defaultValue)));
}

bool TXMLConfig::GetBoolean(const std::string& path, bool defaultValue) const {
    std::string text = GetString(path, defaultValue ? "True" : "False");
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    if (text == "TRUE") return true;
    if (text == "FALSE") return false;
    return defaultValue;
}

void TXMLConfig::SetString(const std::string& path, const std::string& value) {
    std::vector<std::string_view> segments;
    const bool fits = xml::SplitPath(path, segments) && segments.size() <= size_t(xml::MaxDepth) &&
                      std::all_of(segments.begin(), segments.end(), xml::IsValidName);
    if (!fits) throw std::invalid_argument("Invalid configuration path '" + path + "'");
    // XML has no way to carry the other control characters.
    if (std::any_of(value.begin(), value.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
        }))
        throw std::invalid_argument("Invalid configuration value for '" + path + "'");
    xml::Element* at = &Doc.Root;
    for (size_t i = 0; i + 1 < segments.size(); ++i)
        at = &at->ChildOrAppend(segments[i]);
    at->SetAttribute(segments.back(), value);
}

void TXMLConfig::SetInteger(const std::string& path, int32_t value) {
    SetString(path, std::to_string(value));
}

void TXMLConfig::SetBoolean(const std::string& path, bool value) {
    SetString(path, value ? "True" : "False");
}

void TXMLConfig::WriteConfigFile() const {
    config::ReplaceFile(Name, ConfigText());
}

void TXMLConfig::CloseConfig() {
    if (Closed) return;
    Closed = true;
    WriteConfigFile();
}

} // namespace qel
