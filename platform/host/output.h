// The outputs a command line asks for (screenshots, --state-hash, --audio-out, the load-cache
// recording): one that cannot be written is a failed run. Found before the first frame it is a bad
// command line (exit 2); found while the run writes or closes it, the run ends with
// OS_EXIT_OUTPUT (74).
#pragma once
#include <cstdio>
#include <string>

// Opens an output file for writing (mode "w" or "wb"), null with the reason in *why when it cannot
// be. A named pipe that nobody reads is refused at once rather than waited on.
FILE* hostOpenOutput(const std::string& path, const char* mode, std::string* why);

// Says "game: WHAT" on standard error and ends the run with OS_EXIT_OUTPUT.
[[noreturn]] void hostOutputFailed(const std::string& what);

// An output of the game's own side (the match's state hash) closed at the end of every run: the
// function closes it and returns false, after saying why, when it could not be written whole.
typedef bool (*HostOutputCloseFn)();
void hostOutputOnClose(HostOutputCloseFn close);

// A run asked for a result it cannot give (an online match's, when the partner or the service went
// away): its exit (74) says so rather than naming a failed output.
void hostOutputNoResult();
bool hostOutputResultMissing();

// The end of a run: closes every output still open (the WAV gets its sizes) and checks that every
// requested screenshot was taken. False when one could not be written or taken (said on stderr).
bool hostOutputsClose();
