// Temporary folders for test fixtures. A death test runs the test again in a child process that
// ends inside the statement, before TearDown, so a folder the child's SetUp made would stay behind;
// every folder carries the pid of the test program that started the run, and that program removes
// all of them, its children's included, when it ends.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testdir {

// The pid of the test program that started the run; its death-test children inherit it.
inline long runPid() {
    static const long pid = [] {
        const char* e = std::getenv("GAME_TEST_RUN_PID");
        if (e != nullptr && *e != 0) return std::atol(e);
        const long p = long(getpid());
        setenv("GAME_TEST_RUN_PID", std::to_string(p).c_str(), 1);
        return p;
    }();
    return pid;
}

struct Made {
    std::vector<std::string> stems;  // "/tmp/PREFIX_PID_"
    ~Made() {
        if (long(getpid()) != runPid()) return;
        std::error_code ec;
        for (const std::string& stem : stems) {
            const std::filesystem::path dir = std::filesystem::path(stem).parent_path();
            const std::string name = std::filesystem::path(stem).filename().string();
            for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
                if (e.path().filename().string().rfind(name, 0) == 0) std::filesystem::remove_all(e.path(), ec);
            }
        }
    }
};

// A new empty folder /tmp/PREFIX_PID_XXXXXX ("" when it cannot be made).
inline std::string make(const std::string& prefix) {
    static Made made;
    const std::string stem = "/tmp/" + prefix + "_" + std::to_string(runPid()) + "_";
    bool known = false;
    for (const std::string& s : made.stems) known = known || s == stem;
    if (!known) made.stems.push_back(stem);
    std::string tmpl = stem + "XXXXXX";
    return mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
}

}  // namespace testdir
