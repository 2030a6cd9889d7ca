// Host controls of the DVD stand-in, for the program's start-up and for tests.
#pragma once
#include <string>
#include "platform/types.h"

// Sets the disc root (a directory) and forgets every entry number; an empty path selects the
// sample disc next to the executable ("disc").
void DVDHostSetRoot(const std::string& dir);
const std::string& DVDHostGetRoot();
// Virtual microseconds from queuing a read to its completion (0: the next scheduling point).
void DVDHostSetLatency(s64 us);
// Number of reads completed so far (tests count disc accesses with it).
u64 DVDHostReadCount();
// Called with the host file, offset and length of every completed read (benchmarks replay the
// same reads with plain file reads); null stops it.
typedef void (*DVDHostReadHook)(int fd, u64 offset, u32 length);
void DVDHostSetReadHook(DVDHostReadHook hook);
