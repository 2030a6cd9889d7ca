// Shared pieces of the libFuzzer harnesses (tests/fuzz/*.cpp of every folder).
// A harness defines LLVMFuzzerTestOneInput; the fuzz build links it with libFuzzer, the test builds
// with fuzz_replay.cpp, which feeds it every file of its corpus and crashers folders.
//
// Adding one for a new parser: <folder>/tests/fuzz/<name>.cpp, a few small seeds made by our tools
// in tests/fuzz/corpus/<name>/. The harness copies the input where the game keeps loaded data
// (fuzz::ArenaBlock of library/tests/fuzz/fuzz_arena.h: a heap block, poisoned past the data),
// calls the parser inside fuzz::run (a fatal stop of the game refuses the input, it is no crash),
// then uses what was accepted the way the game does. An input that crashed goes to
// tests/fuzz/crashers/<name>/ with the fix.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "platform/host/options.h"
#include "platform/os/os.h"
#include "platform/os/os_host.h"

namespace fuzz {

// Marks memory unusable for the address sanitizer, and usable again (platform/testing/fuzz_poison.cpp:
// nothing in a build without it).
void poison(const void* p, size_t n);
void unpoison(const void* p, size_t n);

// A fatal stop of the game (sys_err_prt, OSPanic: exit 70) or a refused command line (exit 2).
struct Refused {
    OSHostExitKind kind;
};

[[noreturn]] inline void onExit(OSHostExitKind kind) {
    // Any other exit from a parser is a fault of its own: let the fuzzer see it.
    if (kind != OS_EXIT_FATAL && kind != OS_EXIT_BAD_COMMAND_LINE) std::abort();
    throw Refused{kind};
}

// Once per process: the scheduler's main thread, no window, exits caught.
inline void start() {
    static bool done = false;
    if (done) return;
    done = true;
    OSInit();
    hostOptions().headless = true;
    OSHostSetExitHandler(onExit);
}

// A temporary folder of this process, made at the first call and removed at exit (a disc root or a
// save root the harness writes its input into).
inline const std::string& tempDir(const char* name) {
    static std::string dir;
    if (!dir.empty()) return dir;
    std::string tmpl = std::string("/tmp/game-fuzz-") + name + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    return dir;
}

// Runs fn; true when it returned, false when the game refused the input with a fatal stop.
template <class F>
bool run(F&& fn) {
    try {
        fn();
        return true;
    } catch (const Refused&) {
        return false;
    }
}

// Reads the input as a sequence of fields; past the end every read gives zeros.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    uint8_t u8() { return n_ ? (n_--, *p_++) : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    uint32_t u32() { return uint32_t(u16() | uint32_t(u16()) << 16); }
    const uint8_t* rest() const { return p_; }
    size_t left() const { return n_; }

private:
    const uint8_t* p_;
    size_t n_;
};

} // namespace fuzz
