#pragma once
// What the viewer's benchmarks share: the photographs of get-photos.sh
// (QEL_PHOTOS, as PhotoFolder says), a settings file whose window holds a 1280 x 960 pane, the
// headless window system started in the benchmark's own process, and runs in
// a child process (a fresh start, or a peak of its own).
#include "FormatPictures.h"
#include "app/GraphScreen.h"
#include "app/SavedSettings.h"
#include "app/Viewer.h"
#include "platform/host/Hosts.h"
#include "platform/host/headless/Headless.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace qel::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

inline std::vector<std::string> Photos() {
    std::vector<std::string> photos;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(PhotoFolder(), ec))
        if (e.path().extension() == ".jpg") photos.push_back(e.path().string());
    std::sort(photos.begin(), photos.end());
    return photos;
}

// "nuthatch" of nuthatch-6028x3391-baseline.jpg.
inline std::string Short(const std::string& path) {
    const std::string name = std::filesystem::path(path).stem().string();
    return name.substr(0, name.find('-'));
}

// A name in memory-backed storage of this process's own: prefix + pid + what.
inline std::string Scratch(const std::string& prefix, const std::string& what) {
    return "/dev/shm/" + prefix + std::to_string(getpid()) + what;
}

// The photographs in a folder of their own in memory-backed storage.
inline std::string PhotoCopies(const std::string& folder) {
    std::filesystem::create_directories(folder);
    for (const std::string& p : Photos())
        std::filesystem::copy_file(p, folder + "/" + std::filesystem::path(p).filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    return folder;
}

// A settings file whose window holds a 1280 x 960 pane (the frame adds 48 x 44).
inline std::string PaneSettings(const std::string& file) {
    std::ofstream(file) << "<?xml version=\"1.0\"?>\r\n<CONFIG>\r\n  <qel>\r\n"
                           "    <window x=\"0\" y=\"0\" width=\"1328\" height=\"1004\"/>\r\n"
                           "  </qel>\r\n</CONFIG>\r\n";
    return file;
}

inline void Run(const std::string& script) {
    std::string error;
    if (!headless::RunScript(script, &error)) std::cerr << "script: " << error << "\n";
}

// The headless window system on a 1600 x 1200 desktop, with that settings file.
inline bool Start(const std::string& settings) {
    LongOptions options;
    options.Host.Backend = "headless";
    std::string error;
    host::ReadHostOption("--desktop=1600x1200", options.Host, error);
    if (StartWindowSystem(options, std::cerr) != 0) return false;
    SetConfigFile(settings);
    return true;
}

// The paint that a step or the start asked for: the pane, then the title bar
// whose text the pane's paint set.
inline void FinishPaint() {
    WinUpdateWindow(MainFrame);
    WinUpdateWindow(MainFrame);
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// body() in a forked child (no exec, no linking: a start from nothing but the
// process), its result sent back through a pipe; {} when that fails.
template <class Result, class Body> Result InChild(Body body) {
    static_assert(std::is_trivially_copyable_v<Result>);
    int fd[2];
    if (pipe(fd) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const Result r = body();
        const bool told = write(fd[1], &r, sizeof r) == ssize_t(sizeof r);
        _exit(told ? 0 : 1);
    }
    close(fd[1]);
    Result r{};
    if (pid < 0 || read(fd[0], &r, sizeof r) != ssize_t(sizeof r)) r = {};
    close(fd[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return r;
}

} // namespace qel::bench
