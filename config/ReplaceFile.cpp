#include "config/ReplaceFile.h"

#include "platform/os/File.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <limits>
#include <signal.h>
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

// "." BASE "." PID "." N "." STAMP ".tmp" as CreateBeside names it: the
// writer's process id, or 0 for any other name.
pid_t TempFileWriter(std::string_view name, std::string_view base) {
    if (name.size() < base.size() + 2 || name[0] != '.' || name.substr(1, base.size()) != base ||
        name[base.size() + 1] != '.')
        return 0;
    name.remove_prefix(base.size() + 2);
    // The widest each number gets: a process id, an unsigned counter, the stamp.
    constexpr size_t widest[] = {10, 10, 6};
    uint64_t pid = 0;
    for (size_t field = 0; field < 3; ++field) {
        const size_t dot = name.find('.');
        const std::string_view digits = name.substr(0, dot);
        if (dot == std::string_view::npos || digits.empty() || digits.size() > widest[field] ||
            (digits.size() > 1 && digits[0] == '0'))
            return 0;
        uint64_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + uint64_t(c - '0');
        }
        if (field == 0) pid = value;
        name.remove_prefix(dot + 1);
    }
    if (name != "tmp" || pid == 0 || pid > uint64_t(std::numeric_limits<pid_t>::max())) return 0;
    return pid_t(pid);
}

// A process id can be in use again: a process that started after the file was
// last written is not the one that wrote it, and a zombie writes no more.
bool WriterIsGone(pid_t pid, const struct stat& temp) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    char text[1024];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    // "PID (COMMAND) STATE PPID ..." with the start time, in clock ticks after
    // boot, the 22nd field; the command may hold blanks and parentheses.
    const char* after = std::strrchr(text, ')');
    if (!after) return false;
    char state = 0;
    unsigned long long started = 0;
    if (std::sscanf(after + 1,
                    " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s "
                    "%*s %*s %*s %llu",
                    &state, &started) != 2)
        return false;
    if (state == 'Z' || state == 'X') return true;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    timespec now, sinceBoot;
    if (ticks <= 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return false;
    const double startedAt = double(now.tv_sec - sinceBoot.tv_sec) +
                             double(now.tv_nsec - sinceBoot.tv_nsec) * 1e-9 +
                             double(started) / double(ticks);
    const double written = double(temp.st_mtim.tv_sec) + double(temp.st_mtim.tv_nsec) * 1e-9;
    // The margin covers the clocks' steps and the tick's grain.
    return startedAt > written + 2.0;
}

// A writer killed between creating its temporary file and the rename leaves
// the file behind; once that writer is gone nobody else will remove it.
void RemoveLeftovers(const std::string& target) {
    const std::string base = target.substr(target.rfind('/') + 1);
    DIR* folder = ::opendir(FolderOf(target).c_str());
    if (!folder) return;
    const int fd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const pid_t writer = TempFileWriter(entry->d_name, base);
        struct stat st;
        if (writer != 0 && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && WriterIsGone(writer, st))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(folder);
}

} // namespace

void ReplaceFile(const std::string& name, std::string_view bytes, std::optional<unsigned> mode) {
    const std::string target = FollowLinks(name);
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) Fail(name, errno);
    if (exists && !S_ISREG(old.st_mode)) Fail(name, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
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
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(tempName.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(tempName.c_str());
        Fail(name, error);
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    RemoveLeftovers(target);
}

} // namespace qel::config
