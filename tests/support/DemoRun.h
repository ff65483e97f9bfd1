#pragma once
// Runs pm-demo on the headless desktop with a script, for end-to-end tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace qel::test {

// What pm-demo writes on standard output (and standard error when asked) and its exit status.
inline std::string RunPmDemo(const std::string& demo, const std::string& script,
                             const std::string& args, int& status, bool withErrors = false) {
    // ctest runs the tests side by side: each its own script file.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path =
        ::testing::TempDir() + "/pm_demo_" + test->test_suite_name() + "_" + test->name() + ".txt";
    std::ofstream(path) << script;
    std::string cmd =
        demo + " --backend=headless --script=" + path + " " + args + (withErrors ? " 2>&1" : "");
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    status = p ? pclose(p) : -1;
    return out;
}

} // namespace qel::test
