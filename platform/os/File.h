#pragma once
// Read-only binary files: pictures are never opened for writing.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qel::os {

// An input/output error of the file services; Code 100 is a short read.
struct IoError : std::runtime_error {
    int Code;
    IoError(int code, const std::string& what) : std::runtime_error(what), Code(code) {}
};

// "Cannot open file NAME"
struct FileOpenError : IoError {
    explicit FileOpenError(const std::string& name);
};

class BinaryFile {
  public:
    BinaryFile() = default;
    explicit BinaryFile(const std::string& name) { Open(name); }
    ~BinaryFile() { Close(); }
    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    void Open(const std::string& name); // read-only; anything but a plain file is refused
    void Close();
    bool IsOpen() const { return Fd >= 0; }
    int64_t Size() const;
    int64_t Position() const { return Pos; }
    void Seek(int64_t offset);
    void ReadExact(void* to, size_t count);  // fewer bytes than asked: IoError 100
    size_t ReadSome(void* to, size_t count); // up to count bytes; 0 at the end

  private:
    int Fd = -1;
    int64_t Pos = 0;
    std::string Name;
};

} // namespace qel::os
