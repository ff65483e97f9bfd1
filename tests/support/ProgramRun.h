#pragma once
// Runs a program with arguments, its standard output and error into files,
// and gives back its exit code, what it wrote and its peak resident size.
#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace qel::test {

struct Outcome {
    int code = -1; // the exit status, or 128 + the signal
    std::string out, err;
    // The largest resident size the program reached; never below the caller's
    // own peak at the spawn, which the child's count starts from.
    long peakKiB = 0;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// outFile and errFile receive the program's standard output and error.
inline Outcome RunProgram(std::vector<std::string> args, const std::string& outFile,
                          const std::string& errFile) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    Outcome r;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage use{};
        wait4(pid, &status, 0, &use);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.peakKiB = use.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = Slurp(outFile);
    r.err = Slurp(errFile);
    return r;
}

inline size_t Lines(const std::string& s) {
    return size_t(std::count(s.begin(), s.end(), '\n'));
}

} // namespace qel::test
