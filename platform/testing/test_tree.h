// What a test asks of the build tree it runs in. The sanitizer build links the normal build's test
// objects (GAME_TEST_OBJECTS_FROM, cmake/Game.cmake), so test code decides these at run time: the
// answers come from game_test_main, which each tree compiles itself.
#pragma once

namespace gametest {

// The build tree the running test program belongs to: its game, tools, disc and shots.
const char* binaryDir();

// True when the tree builds the game with the address sanitizer (its heaps poisoned, every run about
// ten times slower).
bool sanitized();

// True when the tree builds the game with its assertions (no NDEBUG: the sanitizer build).
bool asserts();

} // namespace gametest

// The tree's folder, as the test files name it (a benchmark, which shares some of their headers, has
// it defined as its build's folder).
#ifndef GAME_BINARY_DIR
#define GAME_BINARY_DIR (::gametest::binaryDir())
#endif
