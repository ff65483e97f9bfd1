/*
 * Reads regular files through a descriptor that one object owns at a time; moving hands it over
 * and leaves -1 behind. The read position is kept in the object, so Seek makes no system call and
 * each read passes its offset along. Failures are reported as IoError exceptions.
 */
#include "platform/os/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qel::os {

FileOpenError::FileOpenError(const std::string& name) : IoError(2, "Cannot open file " + name) {}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : Fd(std::exchange(other.Fd, -1)), Pos(other.Pos), Name(std::move(other.Name)) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        Close();
        Fd = std::exchange(other.Fd, -1);
        Pos = other.Pos;
        Name = std::move(other.Name);
    }
    return *this;
}

void BinaryFile::Open(const std::string& name) {
    // The old file is closed first, so a failed open leaves the object closed.
    Close();
    // Non-blocking, so that a named pipe is refused instead of waiting for a writer.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    // Checks the opened descriptor, not the path, so the file tested is the one read later.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) throw FileOpenError(name);
    Fd = fd;
    Pos = 0;
    Name = name;
}

void BinaryFile::Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    Pos = 0;
}

int64_t BinaryFile::Size() const {
    struct stat st;
    if (Fd < 0 || ::fstat(Fd, &st) != 0) throw IoError(6, "File not open: " + Name);
    return st.st_size;
}

void BinaryFile::Seek(int64_t offset) {
    if (Fd < 0 || offset < 0) throw IoError(6, "Seek error: " + Name);
    Pos = offset;
}

size_t BinaryFile::ReadSome(void* to, size_t count) {
    if (Fd < 0) throw IoError(6, "File not open: " + Name);
    size_t done = 0;
    auto* out = static_cast<char*>(to);
    while (done < count) {
        ssize_t got = ::pread(Fd, out + done, count - done, off_t(Pos));
        if (got < 0) {
            // A signal came before any data was read; the same read is tried again.
            if (errno == EINTR) continue;
            throw IoError(5, "Read error: " + Name);
        }
        // End of file, also when Pos was set beyond it; the caller gets the shorter count.
        if (got == 0) break;
        done += size_t(got);
        Pos += got;
    }
    return done;
}

void BinaryFile::ReadExact(void* to, size_t count) {
    // On a short read the bytes found are already in the buffer and Pos has moved past them.
    if (ReadSome(to, count) != count) throw IoError(100, "Read past end of file: " + Name);
}

} // namespace qel::os
