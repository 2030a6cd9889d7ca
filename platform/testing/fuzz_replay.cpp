// Regression run of the libFuzzer harnesses: every seed and every input that once crashed, through
// the same entry the fuzzer calls.
#include "platform/testing/fuzz_replay.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> inputs(const char* dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

int replay(const FuzzHarness& h, const char* dir) {
    int n = 0;
    for (const auto& path : inputs(dir)) {
        std::ifstream f(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Named first: a crash below ends the program, and this line says which input did it.
        std::fprintf(stderr, "replay %s (%zu bytes)\n", path.c_str(), bytes.size());
        // An exact-size copy, so that a read past the input is seen by the sanitizer build.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        EXPECT_EQ(h.entry(exact.data(), exact.size()), 0) << path;
        n++;
    }
    return n;
}

class SeedCorpus : public testing::Test {
public:
    explicit SeedCorpus(const FuzzHarness& h) : h_(h) {}
    void TestBody() override { EXPECT_GT(replay(h_, h_.corpus), 0) << "no seed in " << h_.corpus; }

private:
    const FuzzHarness& h_;
};

class Crashers : public testing::Test {
public:
    explicit Crashers(const FuzzHarness& h) : h_(h) {}
    void TestBody() override { replay(h_, h_.crashers); }

private:
    const FuzzHarness& h_;
};

}  // namespace

bool FuzzReplayRegister(const FuzzHarness* harnesses, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const FuzzHarness& h = harnesses[i];
        testing::RegisterTest(h.suite, "SeedCorpus", nullptr, nullptr, __FILE__, __LINE__,
                              [&h]() -> testing::Test* { return new SeedCorpus(h); });
        testing::RegisterTest(h.suite, "Crashers", nullptr, nullptr, __FILE__, __LINE__,
                              [&h]() -> testing::Test* { return new Crashers(h); });
    }
    return true;
}
