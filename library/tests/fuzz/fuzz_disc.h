// Harness side of the disc: a folder of its own as the disc root, with the five archives, where a
// harness writes what the game then reads through the DVD stand-in.
#pragma once
#include <stdlib.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "library/klv_disc.h"
#include "platform/dvd/dvd_host.h"
#include "tools/lib/arc_build.h"
#include "tools/lib/tool_io.h"

namespace fuzz {

inline std::string& discDir() {
    static std::string dir;
    return dir;
}

inline void removeDisc() {
    std::error_code ec;
    std::filesystem::remove_all(discDir(), ec);
}

// Writes `name` on the disc (a file of the root folder).
inline void discWrite(const char* name, const std::vector<u8>& bytes) {
    if (!toolWriteFile(discDir() + "/" + name, bytes)) std::abort();
}

// An archive of the given files, labels from 1.
inline void discArchive(const char* name, const std::vector<std::vector<u8>>& files) {
    std::vector<u8> arc;
    std::string err;
    if (!arcBuild(files, arc, &err)) std::abort();
    discWrite(name, arc);
}

// Once per process: the folder, empty archives and reads that complete at the next poll.
inline void startDisc() {
    if (!discDir().empty()) return;
    char tmpl[] = "/tmp/game-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    discDir() = tmpl;
    std::atexit(removeDisc);
    for (const char* n : klv_disc_arc_name) discArchive(n, {});
    DVDHostSetRoot(discDir());
    DVDHostSetLatency(0);
}

} // namespace fuzz
