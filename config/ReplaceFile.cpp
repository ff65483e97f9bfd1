/*
 * Replaces a file by way of a temporary one. ReplaceFile resolves symbolic links, checks the file
 * found there, has CreateBeside open a new file in the same folder, fills and flushes it, and only
 * then renames it over the target. The order matters: a rename before the flush could leave a name
 * that points at incomplete data after a crash. The first errno met is carried to the end, where
 * the temporary file is removed and Fail throws.
 */
#include "config/ReplaceFile.h"

#include "platform/os/File.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::config {

namespace {

[[noreturn]] void Fail(const std::string& name, int error) {
    throw os::IoError(error, "Cannot write file " + name + ": " + std::strerror(error));
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at (it need not exist yet).
std::string FollowLinks(const std::string& name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t got = ::readlink(path.c_str(), target, sizeof target);
        if (got < 0) Fail(name, errno);
        // readlink cuts a long target without an error and adds no terminator, so a completely
        // filled buffer has to count as too long.
        if (static_cast<size_t>(got) >= sizeof target) Fail(name, ENAMETOOLONG);
        std::string next(target, static_cast<size_t>(got));
        if (next.empty()) Fail(name, ENOENT);
        // A relative target counts from the folder of the link, not from the working directory:
        // "/etc/a.xml" pointing to "b.xml" gives "/etc/b.xml".
        path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
    }
    Fail(name, ELOOP);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take only part of the bytes, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(done));
    }
    return true;
}

// Created with O_EXCL under a name nobody else uses, so the umask applies as
// for any new file.
int CreateBeside(const std::string& target, std::string& tempName) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which takes the whole name.
    const std::string base = target.substr(target.rfind('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        tempName = folder + "/." + base + "." + std::to_string(::getpid()) + "." +
                   std::to_string(counter++) + "." + std::to_string(stamp % 1000000) + ".tmp";
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name collision is worth another attempt; other errors go to the caller in errno.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

void ReplaceFile(const std::string& name, std::string_view bytes, std::optional<unsigned> mode) {
    const std::string target = FollowLinks(name);
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) Fail(name, errno);
    if (exists && !S_ISREG(old.st_mode)) Fail(name, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    // rename asks for write permission on the folder, not on the file, so without this test a
    // read-only file would be replaced.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(name, errno);

    std::string tempName;
    const int fd = CreateBeside(target, tempName);
    if (fd < 0) Fail(name, errno);
    int error = 0;
    if (exists) {
        // Keeping the owner only works for a privileged writer; a plain user's
        // new file is theirs anyway. The mode comes after, as chown clears set-id bits.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
        if (!mode) mode = old.st_mode & 07777;
    }
    if (mode && ::fchmod(fd, *mode & 07777) != 0) error = errno;
    if (!error && !WriteAll(fd, bytes)) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    // A failing close can report a lost write, so it also stops the rename; an earlier error takes
    // precedence.
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(tempName.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(tempName.c_str());
        Fail(name, error);
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures are ignored from here on: the new file is already in place, and throwing would tell
    // the caller that the old one was kept.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace qel::config
