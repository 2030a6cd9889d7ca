// Regression run of one libFuzzer harness: every seed and every input that once crashed, through
// the same LLVMFuzzerTestOneInput the fuzzer calls.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> inputs(const char* dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

int replay(const char* dir) {
    int n = 0;
    for (const auto& path : inputs(dir)) {
        std::ifstream f(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Named first: a crash below ends the program, and this line says which input did it.
        std::fprintf(stderr, "replay %s (%zu bytes)\n", path.c_str(), bytes.size());
        // An exact-size copy, so that a read past the input is seen by the sanitizer build.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        EXPECT_EQ(LLVMFuzzerTestOneInput(exact.data(), exact.size()), 0) << path;
        n++;
    }
    return n;
}

} // namespace

TEST(FuzzReplay, SeedCorpus) { EXPECT_GT(replay(FUZZ_CORPUS_DIR), 0) << "no seed in " << FUZZ_CORPUS_DIR; }

TEST(FuzzReplay, Crashers) { replay(FUZZ_CRASHERS_DIR); }
