// Regression run of the libFuzzer harnesses: every seed and every input that once crashed, through
// the same entry the fuzzer calls. Each folder's test program registers a table of its harnesses.
#pragma once
#include <cstddef>
#include <cstdint>

struct FuzzHarness {
    const char* suite;  // the tests <suite>.SeedCorpus and <suite>.Crashers
    int (*entry)(const uint8_t* data, size_t size);
    const char* corpus;
    const char* crashers;
};

bool FuzzReplayRegister(const FuzzHarness* harnesses, size_t count);
