// The test programs' fork server (see testing/test_launcher.cpp, the client that ctest runs).
// A test program started as a server has done its loading and static start-up once; each request
// runs in a child forked from it, a process as fresh as a new one, with the client's argv and its
// standard streams. The server's working directory and environment are the client's: a client of
// another directory or environment has a server of its own.
#pragma once

#include <cstdint>

namespace gametest {

// The protocol (a SOCK_SEQPACKET connection): the client sends kForkRequest followed by its argv,
// each argument ended by a NUL, with its stdin, stdout and stderr attached (SCM_RIGHTS); the server
// answers a ForkReply kForkStarted (value: the child's pid), then kForkStatus (its wait status).
// A client whose connection closes before the child ends has the child and its process group
// killed.
inline constexpr char kForkRequest[] = "GTFS1";
inline constexpr int32_t kForkStarted = 1;
inline constexpr int32_t kForkStatus = 2;
struct ForkReply {
    int32_t kind;
    int32_t value;
};
// The server's environment: its socket's path, the descriptor it reports ready on.
inline constexpr char kForkServerEnv[] = "GAME_TEST_SERVER";
inline constexpr char kForkReadyEnv[] = "GAME_TEST_SERVER_READY";

// First thing in main: returns at once in a program not started as a server. In a server, returns
// only in a forked child, with *argc/*argv set to the client's; the server itself ends here.
void forkServeIfAsked(int* argc, char*** argv);

// True in a child of the fork server.
bool forkServed();

// Called by main with its status once the tests have run. A served child then runs the exit
// handlers of what the program made (its statics' destructors, the tests' cleanups) as any
// process does, and ends with that status before the teardown of the program's modules and
// libraries.
void servedEnding(int status);

} // namespace gametest
