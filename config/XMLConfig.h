#pragma once
// The configuration store: one XML file of settings, read when the store is
// opened and written back whole when it is closed. Values are addressed by
// slash-separated paths: every segment but the last names an element below
// the document element, the last one an attribute ("qel/window/x").
#include "config/XmlTree.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qel {

// "'TEXT' is not a valid integer value"
struct ConvertError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The integer grammar of IntegerText.h with blanks (no tabs) before the sign;
// a text that is no integer throws ConvertError.
int32_t TextToInteger(const std::string& text);

class TXMLConfig {
  public:
    // Larger files are not configuration files of ours; opening one throws.
    static constexpr int64_t MaxFileSize = 1 << 20;
    // A malformed file's copy: its name with this appended.
    static constexpr const char* BackupSuffix = ".bak";
    // Older copies kept besides: NAME.bak.1 (the one before) to NAME.bak.5.
    static constexpr int BackupGenerations = 5;

    // Loads `fileName` when it can be parsed; a missing or empty file starts
    // with an empty "CONFIG" element. A file that exists but cannot be read
    // (no permission, not a plain file, over MaxFileSize, a read error) throws
    // qel::os::IoError, so no store exists that would replace it. A malformed
    // file, or one whose document element is not "CONFIG", is first copied,
    // bytes and permission bits, to NAME.bak (the copies before it move to
    // NAME.bak.1 and on, the oldest beyond BackupGenerations is dropped; the
    // same bytes as NAME.bak are not copied again), then one warning line
    // naming the copy goes to standard output and the store starts empty;
    // when the copy cannot be written the warning comes without it and the
    // IoError is thrown. Never writes the file itself.
    explicit TXMLConfig(const std::string& fileName);
    static TXMLConfig OpenConfig(const std::string& fileName) { return TXMLConfig(fileName); }

    // Writes the file unless CloseConfig already ran. A destructor cannot
    // report a failure, so it is swallowed here; call CloseConfig to see it.
    ~TXMLConfig();
    TXMLConfig(const TXMLConfig&) = delete;
    TXMLConfig& operator=(const TXMLConfig&) = delete;

    // Reads never change the document. A missing element or attribute, or a
    // path with an empty segment, gives the default.
    std::string GetString(const std::string& path, const std::string& defaultValue) const;
    int32_t GetInteger(const std::string& path, int32_t defaultValue) const; // ConvertError
    bool GetBoolean(const std::string& path, bool defaultValue) const; // "True"/"False", any case

    // Creates the missing elements, then the attribute (after the existing
    // ones) or replaces its value in place. Throws std::invalid_argument, and
    // changes nothing, for what the file could not hold: a path with an empty
    // segment, a segment that is no XML name or nesting beyond xml::MaxDepth,
    // or a value with a control character other than tab, line feed and
    // carriage return.
    void SetString(const std::string& path, const std::string& value);
    void SetInteger(const std::string& path, int32_t value);
    void SetBoolean(const std::string& path, bool value);

    // Writes the whole document to the file name given when opening. The new
    // text goes to a file beside the old one and replaces it only once it is
    // complete and on the disk; a symbolic link keeps pointing at the
    // replaced file, and the file keeps its permission bits. On failure throws
    // qel::os::IoError (Code = errno, text "Cannot write file NAME: reason")
    // and the old file is left as it was.
    void WriteConfigFile() const;

    // WriteConfigFile once; failures reach the caller as there. Afterwards the
    // destructor writes nothing, whether the write succeeded or not.
    void CloseConfig();

    // The text WriteConfigFile writes.
    std::string ConfigText() const { return xml::WriteDocument(Doc); }
    const std::string& FileName() const { return Name; }

  private:
    std::string Name;
    xml::Document Doc;
    bool Closed = false;
};

} // namespace qel
