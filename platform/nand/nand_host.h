// Host controls of the NAND stand-in, for `game` and the tests.
#pragma once
#include <string>
#include "platform/types.h"

// The save root (a directory of the host); empty: $XDG_DATA_HOME/game/nand (~/.local/share/...).
// A new root lets go of the old one's hold (NANDHostLockRoot).
void NANDHostSetRoot(const std::string& dir);
const std::string& NANDHostGetRoot();
// Holds the save root for the life of the process: an advisory lock (flock) on a file in it, which
// the system lets go when the process ends however it ends. The file's name is longer than any
// flash name, so the game never sees it.
enum class NANDHostLock {
    HELD,    // this process holds the root (the root is made when missing)
    IN_USE,  // another process holds it: nothing was read or written
    NONE,    // the root cannot be made or its lock file made: the flash calls say why
    BLOCKED, // the lock file's place holds something else, or it cannot be locked: NANDHostLockWhy
};
NANDHostLock NANDHostLockRoot();
// What stopped the last hold that was BLOCKED (the path and the system's reason).
const std::string& NANDHostLockWhy();
// The host path of a NAND path ("" when it leaves the root). Relative paths start at the home.
std::string NANDHostPath(const char* path);
// The game's home directory (where relative paths lead).
const char* NANDHostHomeDir();
// Limits of NANDCheck: the home directory's quota and the whole flash's free space.
void NANDHostSetLimits(u32 homeBlocks, u32 homeInodes, u32 sysBlocks, u32 sysInodes);
void NANDHostResetLimits();
// Called at every step of a file change (tests kill the process there). The step names the
// change: "create", "safe-open", "safe-write", "safe-sync", "safe-rename", "safe-dirsync", "delete".
typedef void (*NANDHostStepHook)(const char* step);
void NANDHostSetStepHook(NANDHostStepHook hook);
